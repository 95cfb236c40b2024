// Over every golden source and example: a label's value is the address its statement is listed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "context.h"
#include "passes.h"
#include "session.h"
#include "streams.h"
#include "symbols.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One source to assemble: the main file and the files beside it that it may include.
struct Program {
    std::string name;
    fs::path main;
    std::map<std::string, fs::path> others;  // name as included -> file
    int16_t wrap_jumps = 0;
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.main.string();
}

void add_tree(Program& p, const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) p.others[entry.path().lexically_relative(root).string()] = entry.path();
}

// The golden fixtures (<name>.asm, or <name>.from naming files of the tree) and the examples.
std::vector<Program> programs() {
    const fs::path root = TEVASM_SOURCE_DIR;
    std::vector<Program> found;
    for (const auto& feature : fs::directory_iterator(root / "tests/golden")) {
        if (!feature.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(feature.path())) {
            const fs::path& path = entry.path();
            if (path.extension() != ".asm" && path.extension() != ".from") continue;
            Program p;
            p.name = feature.path().filename().string() + "_" + path.stem().string();
            if (path.extension() == ".from") {
                std::istringstream lines(slurp(path));
                std::string line;
                std::getline(lines, line);
                p.main = root / line;
                while (std::getline(lines, line))
                    if (!line.empty()) p.others[fs::path(line).filename().string()] = root / line;
            } else {
                p.main = path;
            }
            fs::path extra = path;
            extra.replace_extension(".d");
            if (fs::is_directory(extra)) add_tree(p, extra);
            fs::path args = path;
            args.replace_extension(".args");
            if (fs::exists(args)) {
                std::string text = slurp(args);
                p.wrap_jumps = text.find("-w") != std::string::npos || text.find("-W") != std::string::npos;
            }
            found.push_back(p);
        }
    }
    for (const auto& entry : fs::directory_iterator(root / "examples")) {
        if (entry.path().extension() != ".asm") continue;
        Program p;
        p.name = "example_" + entry.path().stem().string();
        p.main = entry.path();
        add_tree(p, root / "examples");
        found.push_back(p);
    }
    std::sort(found.begin(), found.end(), [](const Program& a, const Program& b) { return a.name < b.name; });
    return found;
}

// A statement's label as the listing shows the source line, or empty.
std::string leading_label(const std::string& source) {
    static const std::regex label(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*:)");
    std::smatch m;
    if (!std::regex_search(source, m, label)) return "";
    std::string name = m[1].str().substr(0, 127);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

bool only_a_label(const std::string& source) {
    static const std::regex alone(R"(^\s*[A-Za-z_][A-Za-z0-9_]*\s*:\s*(;.*)?\r?$)");
    return std::regex_match(source, alone);
}

struct ListedLabel {
    std::string name;
    long address;
    int listing_line;
};

// Names a .set assigns: a .set on a label assigns it all the same, so those are not checked.
std::set<std::string> set_names(const std::string& text) {
    static const std::regex set(R"(\.[sS][eE][tT]\s+([A-Za-z_][A-Za-z0-9_]*))");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), set); it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1].str();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
    }
    return names;
}

// The first listed statement of every label: its own line when that shows an address, else
// the next addressed line when only blank or comment lines stand between.
std::vector<ListedLabel> listed_labels(const std::string& listing) {
    static const std::regex addressed(R"(^([0-9a-f]{6}) (.*)$)");
    static const std::regex words(R"(^[0-9a-f]{4} (?:[0-9a-f]{4}|    ) (.*)$)");
    static const std::regex macro_call(R"(^  \+  (.*)$)");
    static const std::regex unaddressed(R"(^ {9,11}(.*)$)");
    std::vector<ListedLabel> labels;
    std::set<std::string> seen;
    std::string waiting;  // a label alone on its line, waiting for its statement
    std::istringstream in(listing);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (std::regex_match(line, m, addressed)) {
            const long address = std::stol(m[1].str(), nullptr, 16);
            std::string rest = m[2].str(), source = rest;
            std::smatch s;
            if (std::regex_match(rest, s, words) || std::regex_match(rest, s, macro_call)) source = s[1].str();
            std::string name = leading_label(source);
            if (name.empty()) name = waiting;
            waiting.clear();
            if (!name.empty() && seen.insert(name).second) labels.push_back({name, address, number});
            continue;
        }
        if (std::regex_match(line, m, unaddressed)) {
            const std::string source = m[1].str();
            const bool blank = source.find_first_not_of(" \t\r") == std::string::npos ||
                               source[source.find_first_not_of(" \t\r")] == ';';
            if (blank) continue;
            waiting = only_a_label(source) ? leading_label(source) : "";
            continue;
        }
        // Diagnostics and result lines end nothing; the statement may still follow.
        if (line.empty() || line.rfind("error : ", 0) == 0 || line.rfind("warning : ", 0) == 0) continue;
        if (line.find(" : ") != std::string::npos) continue;
        waiting.clear();
    }
    return labels;
}

class LabelAddresses : public ::testing::TestWithParam<Program> {};

TEST_P(LabelAddresses, EveryLabelHasTheAddressItsStatementIsListedAt) {
    const Program& p = GetParam();
    tev::MemoryFileSystem files;
    const std::string input = p.main.filename().string();
    std::vector<std::string> sources{slurp(p.main)};
    files.put(input, sources[0]);
    for (const auto& [name, path] : p.others) {
        if (name == input) continue;
        sources.push_back(slurp(path));
        files.put(name, sources.back());
    }
    auto console = std::make_shared<std::string>(), messages = std::make_shared<std::string>();
    tev::MemoryStream out(console), err(messages);
    auto owned = std::make_unique<tev::asm_context>();
    tev::asm_context& ctx = *owned;
    ctx.fs = &files;
    ctx.io_channel[tev::CH_CONSOLE] = &out;
    ctx.io_channel[tev::CH_MESSAGES] = &err;
    ctx.listing_time = 0;
    tev::run_request r;
    r.input = input;
    r.listing = "p.lst";
    r.program = "p.hex";
    r.object = "p.obj";
    r.eeprom = "p.eep";
    r.wrap_jumps = p.wrap_jumps;
    ASSERT_TRUE(tev::io_open_files(ctx, r)) << *messages;
    const char* failure = nullptr;
    ASSERT_EQ(tev::io_init_tables(ctx, &failure), tev::ST_OK);
    int32_t errors = 0, code_words = 0;
    tev::asm_run(ctx, input.c_str(), 1, p.wrap_jumps, errors, code_words);

    // The symbols go with the clean-up and the listing is in place only after it, so the
    // values of every name that begins a source line are taken first.
    std::map<std::string, int32_t> values;
    std::set<std::string> reassigned;
    for (const std::string& text : sources) {
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            for (const std::string& name : set_names(line)) reassigned.insert(name);
            const std::string name = leading_label(line);
            if (name.empty()) continue;
            tev::symbol* s = ctx.symbols.sym_lookup(name.c_str(), tev::SYM_VARIABLE);
            if (s && s->info == tev::SV_LABEL) values[name] = s->value;
        }
    }
    for (const std::string& name : reassigned) values.erase(name);
    tev::io_cleanup(ctx, errors, code_words);
    if (!files.exists("p.lst")) return;  // a run without code keeps no listing

    const std::string listing = files.get("p.lst");
    int checked = 0;
    for (const ListedLabel& label : listed_labels(listing)) {
        if (!values.count(label.name)) continue;
        EXPECT_EQ(values[label.name], label.address) << label.name << " at listing line " << label.listing_line;
        ++checked;
    }
    // A listing that shows labels must have been read: a change in how it is written
    // must not leave this check with nothing to compare.
    if (!values.empty()) {
        EXPECT_GT(checked, 0) << listing;
    }
}

INSTANTIATE_TEST_SUITE_P(GoldenAndExamples, LabelAddresses, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace

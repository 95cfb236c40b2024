// The symbol file of examples/echo.asm against the sources and the listing: every name
// the sources define is there, at the line that defines it, with the value the source
// gives it or the address the listing shows, and nothing else is.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

// Checks the symbol file against a table put together from two other views of the same program.
// Regular expressions over the source text give each name its kind, segment and place, and the
// value where it is a literal; the listing then supplies the addresses of labels. The parsed
// symbol file and the expected table share one record type and are compared in both directions.
// The run must come before the listing is read, and the addresses must be filled in before the
// comparison.
struct Entry {
    std::string value, kind, segment, where;
};

// A final newline adds no empty last line, and blank lines are kept, so index i is always source
// line i + 1.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string hex8(unsigned long v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lx", v);
    return text;
}

// What the sources define, read from their text: name as written -> expected entry
// (value empty where only the listing knows it).
std::map<std::string, Entry> defined_by(const fs::path& dir, const std::vector<std::string>& files) {
    // Only a plain decimal or 0x literal matches. An .equ with an expression would fall through
    // every branch and later be reported as a name the sources do not define.
    const std::regex equ(R"(^\s*\.equ\s+(\w+)\s*=\s*(0x[0-9a-fA-F]+|[0-9]+)\s*$)");
    const std::regex def(R"(^\s*\.def\s+(\w+)\s*=\s*r([0-9]+)\s*$)");
    const std::regex macro(R"(^\s*\.macro\s+(\w+)\s*$)");
    const std::regex endm(R"(^\s*\.endm\s*$)");
    const std::regex segment(R"(^\s*\.(cseg|dseg|eseg)\s*$)");
    const std::regex label(R"(^(\w+):)");
    std::map<std::string, Entry> names;
    for (const std::string& file : files) {
        // The body variable holds the name of the macro being read and is empty outside one. Both
        // variables start afresh for each file.
        std::string body, seg = "code";
        const std::vector<std::string> lines = lines_of(slurp(dir / file));
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string text = lines[i].substr(0, lines[i].find(';'));
            const std::string where = file + ":" + std::to_string(i + 1);
            std::smatch m;
            if (std::regex_match(text, m, equ)) {
                // Base 0 lets stoul accept the 0x prefix as well as decimal: 0x1F and 31 both
                // become 0000001f.
                names[m[1]] = {hex8(std::stoul(m[2], nullptr, 0)), "equ", "-", where};
            } else if (std::regex_match(text, m, def)) {
                // The value of a .def is its register number, so r16 is expected as 00000010.
                names[m[1]] = {hex8(std::stoul(m[2])), "def", "-", where};
            } else if (std::regex_match(text, m, macro)) {
                body = m[1];
                names[body] = {"", "macro", "-", where};
            } else if (std::regex_match(text, endm)) {
                body.clear();
            } else if (std::regex_match(text, m, segment)) {
                seg = m[1] == "cseg" ? "code" : m[1] == "dseg" ? "data" : "eeprom";
            } else if (std::regex_search(text, m, label)) {
                // An instruction may follow the label, hence a search rather than a whole-line
                // match; the label must start in the first column. Inside a macro the name is
                // qualified, so label wait in macro delay becomes delay.wait.
                if (body.empty()) names[m[1]] = {"", "label", seg, where};
                else names[body + "." + m[1].str()] = {"", "local", "code", where};
            }
        }
    }
    return names;
}

// Labels on listing lines that carry an address: name -> address, first one listed.
std::map<std::string, std::string> listed_labels(const std::string& listing) {
    // Group 1 is the address and group 4 the label; between them stand up to two code words and an
    // optional plus sign.
    const std::regex line(R"(^([0-9a-f]{6})( [0-9a-f]{4}){0,2} +(\+ +)?(\w+):)");
    std::map<std::string, std::string> labels;
    for (const std::string& text : lines_of(listing)) {
        std::smatch m;
        // A macro expanded twice lists its label twice, and emplace keeps the first. Two zeros
        // widen the six digits to the eight of the symbol file: 00002a becomes 0000002a.
        if (std::regex_search(text, m, line)) labels.emplace(m[4], "00" + m[1].str());
    }
    return labels;
}

class SymbolFile : public ScratchTest {};

TEST_F(SymbolFile, EchoListsEveryNameWithTheValueTheListingShows) {
    for (const char* file : {"echo.asm", "tevdefs.inc"})
        write(file, slurp(fs::path(TEVASM_SOURCE_DIR) / "examples" / file));
    const Outcome r = run_tevasm({"--symbols", "echo.sym", "echo.asm", "echo.lst", "echo.hex"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::map<std::string, Entry> found;
    // The map sorts by its own rule, so the order of the lines is kept separately.
    std::vector<std::string> order;
    for (const std::string& line : lines_of(read("echo.sym"))) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        // The fields are value, kind, segment, name and place. The test stops here on a short line
        // because the code below indexes up to field 4.
        ASSERT_EQ(fields.size(), 5u) << line;
        EXPECT_TRUE(std::regex_match(fields[0], std::regex("[0-9a-f]{8}"))) << line;
        found[fields[3]] = {fields[0], fields[1], fields[2], fields[4]};
        order.push_back(fields[3]);
    }
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        // Case is ignored: Loop belongs between led and main, where a plain byte comparison would
        // put it before both.
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(order, sorted) << "sorted by name";

    const std::map<std::string, std::string> listed = listed_labels(read("echo.lst"));
    std::map<std::string, Entry> expected = defined_by(dir_, {"echo.asm", "tevdefs.inc"});
    for (auto& [name, e] : expected) {
        // Macros and their local labels keep an empty value, which the comparison below takes as
        // not to be checked.
        if (e.kind != "label") continue;
        ASSERT_TRUE(listed.count(name)) << name << " has no address in the listing";
        e.value = listed.at(name);
    }
    // The rest are the labels of macro bodies in their expansions: listed once, as the macro's.
    for (const auto& [name, address] : listed) {
        if (expected.count(name)) continue;
        const bool of_a_macro = std::any_of(expected.begin(), expected.end(), [&](const auto& e) {
            // A name matched by \w+ holds no dot, so the first dot is the one that joins macro and
            // label.
            return e.second.kind == "local" && e.first.substr(e.first.find('.') + 1) == name;
        });
        EXPECT_TRUE(of_a_macro) << name << " is listed but not defined by the sources";
    }

    for (const auto& [name, e] : expected) {
        ASSERT_TRUE(found.count(name)) << name << " is missing";
        const Entry& f = found.at(name);
        if (!e.value.empty()) {
            EXPECT_EQ(f.value, e.value) << name;
        }
        EXPECT_EQ(f.kind, e.kind) << name;
        EXPECT_EQ(f.segment, e.segment) << name;
        EXPECT_EQ(f.where, e.where) << name;
    }
    // The loop above catches missing names; this one catches extra ones.
    for (const auto& [name, f] : found) EXPECT_TRUE(expected.count(name)) << name << " is not defined by the sources";
}

}  // namespace

// The examples of docs/manual.md are what tevasm really does: each block marked
// "<!-- example KIND NAME: tevasm ARGS -->" is checked against a run of the real binary.
//   source NAME          the block is written as NAME
//   console: ARGS        the block is the command line, then everything the run prints
//   file NAME: ARGS      the block is the whole of the output file NAME
//   excerpt NAME: ARGS   the block is a run of whole lines of NAME
//   dump NAME: ARGS      the block is a hex dump (offset, hex words, text) of NAME
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

struct Example {
    std::string kind, name, args;
    std::string block;
    size_t line = 0;
};

std::vector<Example> manual_examples() {
    std::istringstream in(slurp(fs::path(TEVASM_SOURCE_DIR) / "docs" / "manual.md"));
    std::vector<Example> examples;
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        const std::string open = "<!-- example ";
        if (line.rfind(open, 0) != 0) continue;
        Example e;
        e.line = number;
        std::string head = line.substr(open.size(), line.rfind(" -->") - open.size());
        const size_t colon = head.find(':');
        if (colon != std::string::npos) {
            e.args = head.substr(colon + 1);
            head.resize(colon);
            e.args.erase(0, e.args.find_first_not_of(' '));
        }
        std::istringstream words(head);
        words >> e.kind >> e.name;
        std::getline(in, line);  // the opening fence
        ++number;
        while (std::getline(in, line) && line.rfind("```", 0) != 0) {
            e.block += line + "\n";
            ++number;
        }
        examples.push_back(e);
    }
    return examples;
}

// The banner's build date, the only thing that differs from build to build.
std::string mask_date(std::string text) {
    const std::string lead = "version 1.30  (";
    for (size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        const size_t close = text.find(')', at);
        if (close != std::string::npos) text.replace(at + lead.size(), close - at - lead.size(), "DATE");
    }
    return text;
}

// Bytes of a dump whose lines read "offset: hex groups  text".
std::string undump(const std::string& dump) {
    std::istringstream in(dump);
    std::string bytes, line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The hex part ends at the two spaces before the text column.
        const std::string hex = line.substr(colon + 1, line.find("  ", colon + 2) - colon - 1);
        std::string digits;
        for (char c : hex)
            if (c != ' ') digits += c;
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

class ManualExamples : public ScratchTest {
protected:
    // Runs tevasm with ARGS (the words after "tevasm") and both streams in one.
    std::string run(const std::string& args) const {
        EXPECT_EQ(args.rfind("tevasm ", 0), 0u) << args;
        return run_combined(dir_, args.substr(7));
    }
};

TEST_F(ManualExamples, ShowWhatTevasmDoes) {
    const std::vector<Example> examples = manual_examples();
    ASSERT_GE(examples.size(), 5u);
    for (const Example& e : examples) {
        SCOPED_TRACE("docs/manual.md:" + std::to_string(e.line) + " " + e.kind + " " + e.name);
        if (e.kind == "source") {
            write(e.name, e.block);
            continue;
        }
        const std::string output = run(e.args);
        if (e.kind == "console") {
            EXPECT_EQ(mask_date("$ " + e.args + "\n" + output), mask_date(e.block));
        } else if (e.kind == "file") {
            EXPECT_EQ(read(e.name), e.block);
        } else if (e.kind == "excerpt") {
            // Whole lines: the excerpt starts at a line start of the file.
            std::string file = "\n", excerpt = "\n";
            file += read(e.name);
            excerpt += e.block;
            EXPECT_NE(file.find(excerpt), std::string::npos) << file;
        } else if (e.kind == "dump") {
            EXPECT_EQ(read(e.name), undump(e.block));
        } else {
            ADD_FAILURE() << "unknown example kind";
        }
    }
}

}  // namespace

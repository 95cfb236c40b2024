// examples/boards with make: both boards' images are built, make then finds them up to
// date, a changed include rebuilds the one board that reads it, and a deleted include
// is reported by tevasm itself rather than by make.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

// Drives make through one life of a project, in a scratch copy so that the example itself is never
// built in. The steps of the long test lean on what the step before left on disk: a full build, a
// question, a touched include, a rebuild, then a deleted include. Exit status and captured output
// are the evidence at each step. The guide test needs no build and compares two texts.
struct Make {
    int status;
    std::string output;
};

class MakeProject : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::copy(fs::path(TEVASM_SOURCE_DIR) / "examples" / "boards", dir_, fs::copy_options::recursive);
    }

    // The arguments go to the shell unquoted, so several may be passed in one string. Both streams
    // land in one file that the next call overwrites, and a make that did not exit normally gives
    // -1.
    Make make(const std::string& arguments = "") const {
        const std::string command = "make -C '" + dir_.string() + "' TEVASM='" TEVASM_BINARY "' " + arguments +
                                    " >'" + (io_ / "make.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(io_ / "make.txt")};
    }

    // Every file of the project a little in the past, so that a file touched now is newer.
    void age_everything() const {
        // Everything gets the same time, and make rebuilds only what is older than a prerequisite,
        // so equal times still count as up to date. Setting the time of a link would change its
        // target instead.
        const auto then = fs::file_time_type::clock::now() - std::chrono::seconds(10);
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (!entry.is_symlink()) fs::last_write_time(entry.path(), then);
    }
};

TEST_F(MakeProject, BuildsBothBoardsAndRebuildsExactlyWhatAnIncludeChanges) {
    Make first = make();
    ASSERT_EQ(first.status, 0) << first.output;
    for (const char* board : {"board1", "board2"}) {
        for (const char* file : {"blink.hex", "blink.obj", "blink.eep", "blink.lst", "blink.sym", "blink.d"})
            EXPECT_TRUE(fs::exists(dir_ / "out" / board / file)) << board << "/" << file;
    }
    EXPECT_NE(read("out/board1/blink.hex"), read("out/board2/blink.hex"));
    EXPECT_NE(read("out/board2/blink.sym").find("00000002\tequ\t-\tBOARD\t"), std::string::npos)
        << read("out/board2/blink.sym");

    // With -q make runs no recipe and answers by status: 0 for up to date, 1 for out of date, 2
    // for an error.
    Make again = make("-q");
    EXPECT_EQ(again.status, 0) << "up to date after a build: " << again.output;

    age_everything();
    // The same text is written back, so only the newer time can cause the rebuild. Ageing has to
    // come first, or the outputs might not be older.
    write_file(dir_ / "include" / "board1.inc", read("include/board1.inc"));
    EXPECT_EQ(make("-q").status, 1) << "a changed include makes its board out of date";
    const Make rebuild = make();
    ASSERT_EQ(rebuild.status, 0) << rebuild.output;
    EXPECT_NE(rebuild.output.find("BOARD=1"), std::string::npos) << rebuild.output;
    EXPECT_EQ(rebuild.output.find("BOARD=2"), std::string::npos) << "board 2 does not read it: " << rebuild.output;
    EXPECT_EQ(make("-q").status, 0);

    fs::remove(dir_ / "include" / "timing.inc");
    const Make broken = make();
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.output.find("blink.asm(16) : error : File access error"), std::string::npos) << broken.output;
    // This is make's own complaint about a prerequisite that is gone and that no rule makes.
    EXPECT_EQ(broken.output.find("No rule to make target"), std::string::npos) << broken.output;
}

// The user's guide shows the Makefile as it is, without its comments.
TEST(MakeProjectGuide, ShowsTheExampleMakefile) {
    auto rules = [](const std::string& text) {
        std::string kept;
        for (size_t pos = 0; pos < text.size();) {
            size_t eol = text.find('\n', pos);
            if (eol == std::string::npos) eol = text.size();
            const std::string line = text.substr(pos, eol - pos);
            pos = eol + 1;
            // Only a # in the first column drops a line; an indented comment is kept and compared.
            if (!line.empty() && line[0] != '#') kept += line + "\n";
        }
        return kept;
    };
    const std::string manual = slurp(fs::path(TEVASM_SOURCE_DIR) / "docs" / "manual.md");
    const size_t from = manual.find("```make\n");
    ASSERT_NE(from, std::string::npos);
    // The opening fence is 8 characters long with its newline; the first such block of the manual
    // is the one compared.
    const size_t begin = from + 8;
    const std::string shown = manual.substr(begin, manual.find("```\n", begin) - begin);
    EXPECT_EQ(rules(shown), rules(slurp(fs::path(TEVASM_SOURCE_DIR) / "examples" / "boards" / "Makefile")));
}

}  // namespace

// Where tevasm finds an include file: as written, beside the including file, in each
// --include-dir, then in each directory of TEVASM_INCLUDE; diagnostics keep the name
// as written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

struct SearchCase {
    const char* name;
    std::map<std::string, std::string> files;  // path below the work directory -> text
    const char* search_path;                   // TEVASM_INCLUDE, or nullptr for unset
    std::vector<std::string> args;
    int status;
    std::string image;  // generic image of a successful run
    std::string err;    // standard error after the banner
    std::string table;  // expected start of the object file's name table
    std::string out_part = "";  // a piece standard output must hold
};

// The listing, image and the names derived from the input stay below the work directory.
const std::vector<std::string> kRunProj = {"-g", "proj/main.asm", "p.lst", "p.hex"};

class IncludeSearch : public ScratchTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    void TearDown() override {
        unsetenv("TEVASM_INCLUDE");
        ScratchTest::TearDown();
    }
};

// The object file's name table: from the offset in its first four bytes to the end.
std::string name_table(const std::string& obj) {
    if (obj.size() < 4) return "";
    const size_t at = (static_cast<unsigned char>(obj[0]) << 24) | (static_cast<unsigned char>(obj[1]) << 16) |
                      (static_cast<unsigned char>(obj[2]) << 8) | static_cast<unsigned char>(obj[3]);
    return at <= obj.size() ? obj.substr(at) : "";
}

TEST_P(IncludeSearch, FindsTheFileAUserMeans) {
    const SearchCase& c = GetParam();
    for (const auto& [path, text] : c.files) write(path, text);
    if (c.search_path) setenv("TEVASM_INCLUDE", c.search_path, 1);
    const Outcome r = run_tevasm(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(after_banner(r.err), c.err);
    EXPECT_NE(r.out.find(c.out_part), std::string::npos) << r.out;
    if (c.status != 0) return;
    EXPECT_EQ(read("p.hex"), c.image);
    EXPECT_EQ(name_table(read("proj/main.obj")).substr(0, c.table.size()), c.table);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Include, IncludeSearch,
    ::testing::Values(
        SearchCase{"beside_the_includer",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tldi r16, VALUE\n"},
                    {"proj/defs.inc", ".equ VALUE = 2\n"}},
                   nullptr, kRunProj, 0, "000000:e002\n", "", "proj/main.asm\0proj/defs.inc\0\0"s},
        // A name that opens as written today is found exactly as today.
        SearchCase{"as_written_wins",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tldi r16, VALUE\n"},
                    {"proj/defs.inc", ".equ VALUE = 2\n"},
                    {"defs.inc", ".equ VALUE = 1\n"}},
                   "lib", kRunProj, 0, "000000:e001\n", "", "proj/main.asm\0defs.inc\0\0"s},
        // Each file's own directory counts, not the main file's.
        SearchCase{"nested_beside_each_includer",
                   {{"proj/main.asm", ".include \"sub/a.inc\"\n\tldi r16, VALUE\n"},
                    {"proj/sub/a.inc", ".include \"b.inc\"\n"},
                    {"proj/sub/b.inc", ".equ VALUE = 3\n"},
                    {"proj/b.inc", ".equ VALUE = 4\n"}},
                   nullptr, kRunProj, 0, "000000:e003\n", "", "proj/main.asm\0proj/sub/a.inc\0proj/sub/b.inc\0\0"s},
        SearchCase{"search_path_in_order",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tldi r16, VALUE\n"},
                    {"lib2/defs.inc", ".equ VALUE = 6\n"},
                    {"lib3/defs.inc", ".equ VALUE = 7\n"}},
                   "lib1::lib2/:lib3", kRunProj, 0, "000000:e006\n", "", "proj/main.asm\0lib2/defs.inc\0\0"s},
        SearchCase{"includer_before_search_path",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tldi r16, VALUE\n"},
                    {"proj/defs.inc", ".equ VALUE = 2\n"},
                    {"lib/defs.inc", ".equ VALUE = 5\n"}},
                   "lib", kRunProj, 0, "000000:e002\n", "", "proj/main.asm\0proj/defs.inc\0\0"s},
        // --include-dir comes after the includer's directory and before TEVASM_INCLUDE, in order.
        SearchCase{"include_dirs_in_order_before_the_search_path",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tldi r16, VALUE\n"},
                    {"lib1/defs.inc", ".equ VALUE = 8\n"},
                    {"lib2/defs.inc", ".equ VALUE = 9\n"},
                    {"lib3/defs.inc", ".equ VALUE = 7\n"}},
                   "lib3",
                   {"--include-dir", "none", "-g", "--include-dir=lib2", "--include-dir", "lib1", "proj/main.asm",
                    "p.lst", "p.hex"},
                   0, "000000:e009\n", "", "proj/main.asm\0lib2/defs.inc\0\0"s},
        SearchCase{"includer_before_include_dir",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tldi r16, VALUE\n"},
                    {"proj/defs.inc", ".equ VALUE = 2\n"},
                    {"lib/defs.inc", ".equ VALUE = 5\n"}},
                   nullptr, {"--include-dir", "lib", "-g", "proj/main.asm", "p.lst", "p.hex"}, 0, "000000:e002\n", "",
                   "proj/main.asm\0proj/defs.inc\0\0"s},
        // Found by a search, the file is still named as written in its diagnostics.
        SearchCase{"diagnostics_name_it_as_written",
                   {{"proj/main.asm", ".include \"defs.inc\"\n\tnop\n"}, {"lib/defs.inc", "\n\tinc r32\n"}},
                   "lib", kRunProj, 1, "", "error : Illegal argument type or count\n", "",
                   "Including  'defs.inc'\ndefs.inc(2) : \n"},
        SearchCase{"missing_everywhere",
                   {{"proj/main.asm", "\tnop\n.include \"defs.inc\"\n"}},
                   "lib", kRunProj, 1, "",
                   "proj/main.asm(2) : error : File access error\n", ""},
        // The listing of this run, reached beside the includer, is never read back.
        SearchCase{"an_output_found_by_the_search_is_refused",
                   {{"proj/main.asm", "\tnop\n.include \"out.lst\"\n"}},
                   nullptr, {"-g", "proj/main.asm", "proj/out.lst", "p.hex"}, 1, "",
                   "proj/main.asm(2) : error : File access error\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The fatal paths a source can reach, each by its exact console line and exit status:
// the run ends there with one more error, and only a listing with code in it stays.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

struct FatalCase {
    const char* name;
    std::string source;
    std::map<std::string, std::string> others;  // files beside p.asm
    std::string err;                            // standard error after the banner
    std::string console;                        // standard output from the "Assembling" line on, up to "Deleting"
    bool listing_kept;
};
void PrintTo(const FatalCase& c, std::ostream* os) {
    *os << c.name;
}

class FatalPaths : public ScratchTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalPaths, EndTheRunWithTheirLine) {
    const FatalCase& c = GetParam();
    write("p.asm", c.source);
    for (const auto& [name, text] : c.others) write(name, text);
    const Outcome r = run_tevasm({"p.asm", "p.lst", "p.hex"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_banner(r.err), c.err);
    const size_t from = r.out.find("Assembling 'p.asm'\n");
    ASSERT_NE(from, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(from, r.out.find("Deleting") - from), c.console);
    Files left{"p.asm"};
    for (const auto& [name, text] : c.others) left.insert(name);
    if (c.listing_kept) left.insert("p.lst");
    EXPECT_EQ(files(), left);
    if (c.listing_kept) {
        // The listing shows the same line under the statement that ended the run.
        const std::string listing = read("p.lst");
        const std::string last = c.err.substr(c.err.rfind('\n', c.err.size() - 2) + 1);
        EXPECT_NE(listing.find(last), std::string::npos) << listing;
    }
}

const std::string kOneError = "\nAssembly complete with 1 error\n\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, FatalPaths,
    ::testing::Values(FatalCase{"include_without_string",
                                "\tnop\n.include i.inc\n\tnop\n",
                                {},
                                "p.asm(2) : error : String expected\n",
                                "Assembling 'p.asm'\n" + kOneError,
                                false},
                      FatalCase{"macro_without_name",
                                "\tnop\n.macro\n\tnop\n.endm\n",
                                {},
                                "p.asm(2) : error : Macro name expected\n",
                                "Assembling 'p.asm'\n" + kOneError,
                                false},
                      FatalCase{"macro_name_not_a_name",
                                "\tnop\n.macro 5\n\tnop\n.endm\n",
                                {},
                                "p.asm(2) : error : Illegal macro name\n",
                                "Assembling 'p.asm'\n" + kOneError,
                                false},
                      FatalCase{"macro_named_like_a_mnemonic",
                                "\tnop\n.macro nop\n\tnop\n.endm\n",
                                {},
                                "p.asm(2) : error : Duplicate symbol\n",
                                "Assembling 'p.asm'\n" + kOneError,
                                false},
                      // An unknown directive in a body is fatal already in pass 1, at its own line.
                      FatalCase{"unknown_directive_in_body",
                                "\tnop\n.macro m\n.frob\n.endm\n",
                                {},
                                "p.asm(3) : error : Unknown instruction opcode\n",
                                "Assembling 'p.asm'\n" + kOneError,
                                false},
                      // A read that fails before the end of its file.
                      FatalCase{"read_error_in_include",
                                "\tnop\n.include \"/proc/self/mem\"\n",
                                {},
                                "/proc/self/mem(1) : error : Error during get from input file\n",
                                "Assembling 'p.asm'\nIncluding  '/proc/self/mem'\n" + kOneError,
                                false},
                      // A call reached inside an expansion through a file the body includes: pass 2
                      // refuses the .include line of the definition, then the call ends the run. Lines
                      // of the body file are not counted; the lines of the file it includes are.
                      FatalCase{"macro_call_in_file_included_by_body",
                                ".macro inner\n\tnop\n.endm\n.macro outer\n.include \"i.inc\"\n.endm\n\tnop\n\touter\n",
                                {{"i.inc", "\tinner\n"}},
                                "error : Pseudo command in macro definition not allowed\n"
                                "i.inc(1) : error : Macro call within macro not supported\n",
                                "Assembling 'p.asm'\np.asm(5) : \nAssembly complete with 2 errors\n\n",
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

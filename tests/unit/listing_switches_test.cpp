// .list, .nolist and .listmac together: where a macro call and its expansion are listed.
#include <string>

#include "core_fixture.h"

namespace tev::test {
namespace {

// A macro of one instruction, listed while it is defined (the listing is on then).
const std::string kMacro = ".macro m\n\tinc @0\n.endm\n";
// The lines of kMacro as the listing shows them, with ten blanks where address and code would
// stand. The test searches for this text to find where a row's own lines begin, so it must be
// changed together with kMacro.
const std::string kMacroListed = "          .macro m\n          \tinc @0\n          .endm\n";

// In the expected texts .nolist is itself still listed, because it takes effect after its own
// line, while the .list that ends it is not shown.
struct SwitchRow {
    const char* name;
    std::string source;   // after the macro definition
    std::string listing;  // after the definition's lines, up to the result line
};

// Hidden lines still produce code and move the address. In nolist_hides_call_and_expansion the
// unlisted inc takes word 0, so the nop is listed at 000001; in
// expansion_ends_with_the_listing_as_before an inc and a nop are hidden and the next call stands
// at 000002. A refused line shows its address without a code word and also takes one word, so the
// nop behind it is at 000001.
class ListingSwitches : public ::testing::TestWithParam<SwitchRow> {};

TEST_P(ListingSwitches, ListCallsAndExpansionsAsTheSwitchesSay) {
    const SwitchRow& row = GetParam();
    // The exit status is not checked here, because some rows contain a line that the assembler
    // refuses on purpose; their error text is part of the expected listing.
    auto run = assemble_source(kMacro + row.source);
    const std::string listing = run->file("t.lst");
    const size_t from = listing.find(kMacroListed);
    // Without the definition's lines the offset below would be meaningless, so the test stops and
    // prints the whole listing.
    ASSERT_NE(from, std::string::npos) << listing;
    const std::string body = listing.substr(from + kMacroListed.size());
    // An empty line stands before the result line. The search text begins with the line end of
    // that empty line, so the body keeps the line end of its last statement, as the rows have it.
    // If the result line is missing, find returns npos and the whole rest is compared, which then
    // fails visibly.
    EXPECT_EQ(body.substr(0, body.find("\nAssembly complete")), row.listing);
}

// inc r0 is 1001 010d dddd 0011 with d = 0, inc r1 with d = 1.
INSTANTIATE_TEST_SUITE_P(
    Combinations, ListingSwitches,
    ::testing::Values(SwitchRow{"call_line_only", "\tm r0\n\tnop\n",
                                "000000   +  \tm r0\n"
                                "000001 0000      \tnop\n"},
                      SwitchRow{"listmac_lists_the_expansion", ".listmac\n\tm r0\n\tnop\n",
                                "          .listmac\n"
                                "000000   +  \tm r0\n"
                                "000000 9403      \tinc r0\n"
                                "          .endm\n"
                                "000001 0000      \tnop\n"},
                      SwitchRow{"nolist_hides_call_and_expansion", ".nolist\n\tm r0\n.list\n\tnop\n",
                                "          .nolist\n"
                                "000001 0000      \tnop\n"},
                      SwitchRow{"listmac_under_nolist_lists_nothing", ".listmac\n.nolist\n\tm r0\n.list\n\tnop\n",
                                "          .listmac\n"
                                "          .nolist\n"
                                "000001 0000      \tnop\n"},
                      SwitchRow{"listmac_given_under_nolist_counts_after_list",
                                ".nolist\n.listmac\n\tm r0\n.list\n\tm r1\n",
                                "          .nolist\n"
                                "000001   +  \tm r1\n"
                                "000001 9413      \tinc r1\n"
                                "          .endm\n"},
                      SwitchRow{"expansion_ends_with_the_listing_as_before",
                                ".listmac\n.nolist\n\tm r0\n\tnop\n.list\n\tm r1\n",
                                "          .listmac\n"
                                "          .nolist\n"
                                "000002   +  \tm r1\n"
                                "000002 9413      \tinc r1\n"
                                "          .endm\n"},
                      // A refused line is listed whatever the switches say, inside an expansion too.
                      SwitchRow{"refused_line_of_an_expansion_under_nolist", ".nolist\n\tm r32\n.list\n\tnop\n",
                                "          .nolist\n"
                                "000000       \tinc r32\n"
                                "error : Illegal argument type or count\n"
                                "000001 0000      \tnop\n"},
                      SwitchRow{"refused_line_of_an_expansion_without_listmac", "\tm r32\n\tnop\n",
                                "000000   +  \tm r32\n"
                                "000000       \tinc r32\n"
                                "error : Illegal argument type or count\n"
                                "000001 0000      \tnop\n"}),
    RowName());

}  // namespace
}  // namespace tev::test

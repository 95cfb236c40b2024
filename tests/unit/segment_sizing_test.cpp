// Pass 1 sizes data directives in every segment as pass 2 fills them: a label after one
// has the value pass 2 reaches, checked through a forward reference at the top.
#include <cstdio>
#include <ostream>
#include <string>

#include "core_fixture.h"

namespace tev::test {
namespace {

struct SizingRow {
    const char* name;
    std::string segment;    // the directive that selects it
    std::string directive;  // the data line the label follows
    long after;             // the label's value
    std::string stop;       // the message that ends pass 2 there, if any
    std::string warning = "";
};

class SegmentSizing : public ::testing::TestWithParam<SizingRow> {};

// Code words 0 and 1: a nop and the label's value as a word; the data line follows.
TEST_P(SegmentSizing, LabelAfterDataHasTheAddressPass2Reaches) {
    const SizingRow& row = GetParam();
    const std::string source =
        "\tnop\n\t.dw after\n" + row.segment + "\n\t" + row.directive + "\nafter:\n.cseg\n\tnop\n";
    auto run = assemble_source(source);
    char word[32];
    std::snprintf(word, sizeof word, "000001 %04lx\n", row.after);
    const std::string listing = run->file("t.lst");
    EXPECT_NE(listing.find(word), std::string::npos) << listing;
    EXPECT_EQ(run->messages, (row.stop.empty() ? "" : "error : " + row.stop + "\n") +
                                 (row.warning.empty() ? "" : "warning : " + row.warning + "\n"));
}

// The code segment goes on at word 2, the data segment at 0x60, the EEPROM segment at 0.
INSTANTIATE_TEST_SUITE_P(
    Segments, SegmentSizing,
    ::testing::Values(SizingRow{"cseg_dw", ".cseg", ".dw 1, 2, 3", 2 + 3, ""},
                      SizingRow{"cseg_db_odd", ".cseg", ".db 1, 2, 3", 2 + 2, ""},
                      SizingRow{"cseg_db_even", ".cseg", ".db \"ab\", 1, 2", 2 + 2, ""},
                      SizingRow{"cseg_db_one_byte", ".cseg", ".db 1", 2 + 1, ""},
                      SizingRow{"cseg_db_string_odd", ".cseg", ".db \"abc\"", 2 + 2, ""},
                      SizingRow{"cseg_byte_stops", ".cseg", ".byte 5", 2 + 5, "Variable declaration in a CSEG?"},
                      SizingRow{"dseg_byte", ".dseg", ".byte 5", 0x60 + 5, ""},
                      SizingRow{"dseg_byte_low_16_bits", ".dseg", ".byte 0x10003", 0x60 + 3, "",
                                "Value out of range: 65539 (0 to 65535), low 16 bits used"},
                      SizingRow{"dseg_dw_stops", ".dseg", ".dw 1, 2", 0x60 + 2, "Program code in a DSEG?"},
                      SizingRow{"dseg_db_odd_stops", ".dseg", ".db 1, 2, 3", 0x60 + 2, "Program code in a DSEG?"},
                      SizingRow{"eseg_dw", ".eseg", ".dw 1, 2, 3", 6, ""},
                      SizingRow{"eseg_db_odd", ".eseg", ".db 1, 2, 3", 3, ""},
                      SizingRow{"eseg_db_even", ".eseg", ".db \"ab\", 1, 2", 4, ""},
                      SizingRow{"eseg_byte", ".eseg", ".byte 5", 5, ""}),
    RowName());

// Pass 1 takes most statement lines where they lie in the source, their names as words
// of at most eight characters: the label on the line and the one after it get the
// addresses pass 2 reaches, whatever the names' case and length.
struct PlainRow {
    const char* name;
    std::string line;
    std::string label;  // defined on the line
    long after;         // the value of the label on the next line
};

void PrintTo(const PlainRow& row, std::ostream* os) { *os << row.name; }

class PlainLineSizing : public ::testing::TestWithParam<PlainRow> {};

// Code words 0 to 2: a nop and the two labels' values; the line starts at word 3.
TEST_P(PlainLineSizing, LabelsHaveTheAddressesPass2Reaches) {
    const PlainRow& row = GetParam();
    auto run = assemble_source("\tnop\n\t.dw after\n\t.dw " + row.label + "\n" + row.line + "\nafter:\n\tnop\n");
    char words[64];
    std::snprintf(words, sizeof words, "000001 %04lx\n", row.after);
    const std::string listing = run->file("t.lst");
    EXPECT_NE(listing.find(words), std::string::npos) << listing;
    EXPECT_NE(listing.find("000002 0003\n"), std::string::npos) << listing;
    EXPECT_EQ(run->messages, "");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PlainLineSizing,
    ::testing::Values(PlainRow{"upper_case_mnemonic", "here:\tJMP 0", "here", 3 + 2},
                      PlainRow{"mixed_case_mnemonic", "here: CaLl 0\n\tNoP", "here", 3 + 3},
                      PlainRow{"mnemonic_before_tab", "here:\tjmp\t0", "here", 3 + 2},
                      PlainRow{"label_alone", "Here:\n\tjmp 0", "here", 3 + 2},
                      PlainRow{"label_of_eight", "abcdefgh: jmp 0", "abcdefgh", 3 + 2},
                      PlainRow{"label_of_nine", "AbcdefghI: jmp 0", "abcdefghi", 3 + 2},
                      PlainRow{"label_of_seven_then_blanks", "abcdefg   :\tlds r0, 0", "abcdefg", 3 + 2},
                      PlainRow{"label_named_as_a_mnemonic", "jmp: jmp jmp", "jmp", 3 + 2},
                      PlainRow{"second_statement", "here: jmp 0 \\ nop", "here", 3 + 3},
                      PlainRow{"macro_call", ".macro two\n\tnop\n\tnop\n.endm\nhere: Two", "here", 3 + 2},
                      PlainRow{"macro_call_expanded_to_nothing",
                               ".macro opt\n.if @0\n\tnop\n.endif\n.endm\nhere: opt 0", "here", 3},
                      PlainRow{"macro_call_expanded_to_a_word",
                               ".macro opt\n.if @0\n\tnop\n.endif\n.endm\nhere: opt 1", "here", 3 + 1}),
    RowName());

}  // namespace
}  // namespace tev::test

// Queries at positions of a small project: targets, hover texts, definitions and
// references, completion, outlines and renames.
#include "queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "instruction_help.h"
#include "project_fixture.h"

namespace tev::editor {
namespace {

// The path in_memory gives the main source; queries find the file by this exact string.
const std::string kMain = "/p/main.asm";

// The analysis is made on the first call and then shared by the tests of this process. The static
// pointer owns it, so the returned reference stays valid, and const keeps one test from changing
// what another sees.
const analysis& project() {
    static const auto a = analyze(in_memory({{"main.asm", kProject}, {"defs.inc", kDefs}}));
    return *a;
}

// A position in kProject, with the line counted from 1 and the column from 0, and the whole text
// expected there.
struct HoverRow {
    const char* name;
    int32_t line;
    uint32_t column;
    std::string expected;
};

class Hover : public ::testing::TestWithParam<HoverRow> {};

TEST_P(Hover, TextAtThePosition) {
    EXPECT_EQ(hover_at(project(), kMain, GetParam().line, GetParam().column), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Project, Hover,
    ::testing::Values(
        HoverRow{"label", 10, 0, "Start: label = 0x0001 (1), code segment\nDefined at main.asm:10"},
        HoverRow{"caret_just_behind_the_name", 11, 13,
                 "shared: label = 0x0000 (0), code segment\nDefined at defs.inc:1"},
        HoverRow{"data_label", 14, 2, "buffer: label = 0x0060 (96), data segment\nDefined at main.asm:14"},
        HoverRow{"register_alias", 6, 11, "acc: register alias (.def) of r16\nDefined at main.asm:2"},
        HoverRow{"macro", 10, 8, "Blink: macro, 2 parameters, 3 words\nDefined at main.asm:5"},
        HoverRow{"macro_label", 8, 8, "again: label of macro blink, 0 words from its start\nDefined at main.asm:6"},
        HoverRow{"set_twice", 16, 12,
                 "step: variable (.set) = 0x0002 (2)\nDefined at main.asm:4\nSet again at main.asm:12 to 0x0002 (2)"},
        HoverRow{"constant", 10, 20, "LIMIT: constant (.equ) = 0x000a (10)\nDefined at main.asm:3"},
        HoverRow{"number", 10, 13, "24 = 0x18 = 0b11000 = 030"},
        HoverRow{"register", 2, 12, "r16: general register 16\nNamed by .def: acc"},
        HoverRow{"macro_parameter", 6, 16, "@1: parameter 2 of the call of macro Blink"},
        HoverRow{"include", 1, 10, "\"defs.inc\": /p/defs.inc"},
        HoverRow{"directive", 13, 1, ".dseg: the data segment (SRAM from 0x60, counted in bytes)"},
        HoverRow{"mnemonic", 6, 8,
                 "ldi Rd, K\nRd: r16-r31; K: its low 8 bits\nEncoding: 1110 KKKK dddd KKKK\nSize: 1 word"},
        HoverRow{"operator", 12, 11, ""}, HoverRow{"beyond_the_text", 40, 0, ""}),
    [](const ::testing::TestParamInfo<HoverRow>& info) { return std::string(info.param.name); });

struct EncodingRow {
    const char* mnemonic;
    std::string encoding;  // from the instruction set's bit layouts
};

class MnemonicEncoding : public ::testing::TestWithParam<EncodingRow> {};

// Looks the mnemonic up in the table and searches its help for the bit layout. A substring is
// enough, because the help also holds operands and sizes.
TEST_P(MnemonicEncoding, ShowsTheBitLayout) {
    const mnemonic_row* row = nullptr;
    for (const mnemonic_row& m : kMnemonics)
        if (std::string(m.name) == GetParam().mnemonic) row = &m;
    // Stops before the null pointer is dereferenced when the table lacks the name.
    ASSERT_NE(row, nullptr);
    EXPECT_NE(mnemonic_help(*row).find(GetParam().encoding), std::string::npos) << mnemonic_help(*row);
}

// Some rows are special cases of other instructions. The layout of sec is that of bset with sss =
// 000, and ser is ldi with all eight K bits set. For lsl the ten d bits hold the same register
// twice, as in an add of a register to itself. The k bits of jmp run on into a second word: 6 + 16
// = 22 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, MnemonicEncoding,
    ::testing::Values(EncodingRow{"mul", "1001 11rd dddd rrrr"}, EncodingRow{"adiw", "1001 0110 KKdd KKKK"},
                      EncodingRow{"ser", "1110 1111 dddd 1111"},
                      EncodingRow{"jmp", "1001 010k kkkk 110k kkkk kkkk kkkk kkkk"},
                      EncodingRow{"brne", "1111 01kk kkkk k001"}, EncodingRow{"ldd", "10q0 qq0d dddd 1qqq"},
                      EncodingRow{"ld", "1001 000d dddd 1101"}, EncodingRow{"in", "1011 0AAd dddd AAAA"},
                      EncodingRow{"out", "1011 1AAr rrrr AAAA"}, EncodingRow{"sbi", "1001 1010 AAAA Abbb"},
                      EncodingRow{"lsl", "0000 11dd dddd dddd"}, EncodingRow{"cbr", "0111 KKKK dddd KKKK"},
                      EncodingRow{"sec", "1001 0100 0000 1000"}, EncodingRow{"bset", "1001 0100 0sss 1000"},
                      EncodingRow{"movw", "0000 0001 dddd rrrr"},
                      EncodingRow{"lds", "1001 000d dddd 0000 kkkk kkkk kkkk kkkk"},
                      EncodingRow{"rcall", "1101 kkkk kkkk kkkk"}, EncodingRow{"muls", "0000 0010 dddd rrrr"},
                      EncodingRow{"fmul", "0000 0011 0ddd 1rrr"}),
    [](const ::testing::TestParamInfo<EncodingRow>& info) { return std::string(info.param.mnemonic); });

// Picks entries by their index in the table, so inserting or moving a mnemonic ahead of them means
// changing the indexes here; the name check shows when jmp has moved.
TEST(MnemonicHelp, SizeAndTheDevicesThatLackIt) {
    const std::string jmp = mnemonic_help(kMnemonics[28]);
    ASSERT_EQ(std::string(kMnemonics[28].name), "jmp");
    EXPECT_NE(jmp.find("Size: 2 words"), std::string::npos);
    EXPECT_NE(jmp.find("Not on: ka1, "), std::string::npos) << jmp;
    EXPECT_NE(jmp.find("kc8"), std::string::npos);
    // The name kb1 must appear nowhere in the text, so the list holds only devices without the
    // instruction.
    EXPECT_EQ(jmp.find("kb1"), std::string::npos);
    const std::string lpm = mnemonic_help(kMnemonics[15]);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // help begins with the three forms in this order.
    EXPECT_EQ(
        lpm.rfind("lpm: 1001 0101 1100 1000\nlpm Rd, Z: 1001 000d dddd 0100\nlpm Rd, Z+: 1001 000d dddd 0101\n", 0), 0u)
        << lpm;
    EXPECT_NE(lpm.find("No operand forms on: "), std::string::npos);
    EXPECT_EQ(mnemonic_help(kMnemonics[0]).find("Not on"), std::string::npos);  // add is everywhere
}

TEST(Queries, DefinitionsAndReferences) {
    const analysis& a = project();
    EXPECT_EQ(definition_at(a, kMain, 11, 8), (location{"/p/defs.inc", {1, 0, 6}}));
    EXPECT_EQ(definition_at(a, kMain, 10, 9), (location{kMain, {5, 7, 12}}));
    // On an include the definition is the start of the included file, given as an empty range at
    // its first line.
    EXPECT_EQ(definition_at(a, kMain, 1, 12), (location{"/p/defs.inc", {1, 0, 0}}));
    // The position is on ldi, which no source line defines.
    EXPECT_EQ(definition_at(a, kMain, 6, 8), std::nullopt);
    EXPECT_EQ(references_at(a, kMain, 16, 6).size(), 4u);
    EXPECT_EQ(references_at(a, kMain, 16, 6, false),
              (std::vector<location>{{kMain, {6, 11, 14}}, {kMain, {7, 10, 13}}, {kMain, {16, 6, 9}}}));
    // Starting at the definition in the included file finds the use in the main file too.
    EXPECT_EQ(references_at(a, "/p/defs.inc", 1, 2),
              (std::vector<location>{{"/p/defs.inc", {1, 0, 6}}, {kMain, {11, 7, 13}}}));
}

std::vector<std::string> labels(const std::vector<completion_item>& items) {
    std::vector<std::string> out;
    for (const completion_item& i : items) out.push_back(i.label);
    return out;
}

TEST(Completion, ByThePlaceOfTheWord) {
    const analysis& a = project();
    auto at_end = [&](const std::string& line, int32_t line_number = 17) {
        return completions(&a, kMain, line, line_number, static_cast<uint32_t>(line.size()));
    };
    const auto devices = at_end(".device kb");
    // The whole list is compared, so the order in which the items are offered counts as well, and
    // it is not alphabetical.
    EXPECT_EQ(labels(devices),
              (std::vector<std::string>{"kbx1", "kb1", "kbx2", "kb2", "kbx3", "kb3", "kbx4", "kb4", "kbx5", "kb5"}));
    EXPECT_EQ(devices[0].kind, completion_kind::device);
    EXPECT_EQ(devices[0].detail, "65536 words, EEPROM");
    EXPECT_EQ(labels(at_end("  brb")), (std::vector<std::string>{"brbs", "brbc"}));
    // Case does not matter for the typed part, and the label offered is the lower-case name, not
    // the Blink of the source.
    const auto macro = at_end("  BLi");
    ASSERT_EQ(labels(macro), std::vector<std::string>{"blink"});
    EXPECT_EQ(macro[0].detail, "2 parameters");
    EXPECT_EQ(labels(at_end("x: .eq")), std::vector<std::string>{".equ"});
    // An operand position offers symbols of the included file too, here shared. In the two lines
    // after this one it offers registers, or just acc for "a", and no mnemonics such as add.
    EXPECT_EQ(labels(at_end("  ldi acc, s")), (std::vector<std::string>{"shared", "step", "start"}));
    EXPECT_EQ(labels(at_end("  ldi r16, r2")).size(), 11u);  // r2 and r20-r29
    EXPECT_EQ(labels(at_end("  mov a")), std::vector<std::string>{"acc"});
    // A macro's labels only within its body.
    EXPECT_EQ(labels(at_end("  brne ag", 8)), std::vector<std::string>{"again"});
    EXPECT_EQ(labels(at_end("  brne ag")), std::vector<std::string>{});
    // Behind the semicolon is a comment, where nothing is completed.
    EXPECT_EQ(labels(at_end("  nop ; ld")), std::vector<std::string>{});
    // Without an analysis the assembler's own words still come.
    EXPECT_EQ(labels(completions(nullptr, kMain, "  ldi r16, hi", 1, 13)), std::vector<std::string>{"high"});
}

TEST(Outline, DocumentAndWorkspaceSymbols) {
    const analysis& a = project();
    std::vector<std::string> seen;
    for (const document_symbol& d : document_symbols(a, kMain))
        seen.push_back(std::to_string(d.first_line) + "-" + std::to_string(d.last_line) + " " + d.name + " " +
                       d.detail);
    // A macro spans its lines up to .endm and the other entries take one line. The segment
    // directives have no detail, hence the trailing space. A .set name appears once, at its first
    // line, with its last value, and shared is missing because it belongs to the other file.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"2-2 acc r16", "3-3 LIMIT 0x000a (10)", "4-4 step 0x0002 (2)",
                                        "5-9 Blink 2 parameters", "6-6 again 0x0000 (0)", "10-10 Start 0x0001 (1)",
                                        "13-13 .dseg ", "14-14 buffer 0x0060 (96)", "15-15 .cseg "}));
    std::vector<std::string> found;
    // The search ignores case, matches inside names as well, and covers the included file: "a"
    // finds shared and Start. The expected order is alphabetical regardless of case.
    for (const document_symbol& d : workspace_symbols(a, "ST")) found.push_back(d.name);
    EXPECT_EQ(found, (std::vector<std::string>{"Start", "step"}));
    found.clear();
    for (const document_symbol& d : workspace_symbols(a, "a")) found.push_back(d.name);
    EXPECT_EQ(found, (std::vector<std::string>{"acc", "again", "shared", "Start"}));
}

TEST(Rename, EditsEveryPlaceOrSaysWhyNot) {
    const analysis& a = project();
    std::string why;
    // One rename can touch several files: here the label in defs.inc and its use in main.asm.
    auto edits = rename_at(a, kMain, 11, 8, "common", &why);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].where, (location{"/p/defs.inc", {1, 0, 6}}));
    EXPECT_EQ(edits[1].where, (location{kMain, {11, 7, 13}}));
    EXPECT_EQ(edits[1].new_text, "common");
    // The label in the macro body and the branch to it; the next line renames the macro at its
    // definition and its call.
    EXPECT_EQ(rename_at(a, kMain, 8, 8, "loop").size(), 2u);
    EXPECT_EQ(rename_at(a, kMain, 10, 8, "Flash").size(), 2u);
    struct refusal_row {
        int32_t line;
        uint32_t column;
        const char* name;
        const char* why;
    };
    // The first four rows try bad names on shared. Since the source spells it Start, refusing
    // "start" shows that taken names are compared without regard to case. In the last row the name
    // is fine but the position is on ldi, which is no symbol.
    const refusal_row refused[] = {
        {11, 8, "start", "The new name is taken"},
        {11, 8, "ldi", "The new name is one of the assembler's own words"},
        {11, 8, "9lives", "The new name is not a name"},
        {11, 8, "two words", "The new name is not a name"},
        {6, 8, "x", "Only labels, .equ, .set and .def names and macros can be renamed"},
    };
    for (const refusal_row& r : refused) {
        // Emptied for each row, so that the reason left by the row before cannot satisfy the
        // check.
        why.clear();
        EXPECT_TRUE(rename_at(a, kMain, r.line, r.column, r.name, &why).empty()) << r.name;
        EXPECT_EQ(why, r.why) << r.name;
    }
}

TEST(Queries, ADefineOfTheProjectIsASymbolBeforeTheFirstLine) {
    project_input in = in_memory({{"main.asm", ".if BOARD == 2\n  nop\n.else\n  sleep\n.endif\n  ldi r16, BOARD\n"}});
    // Defined as board but used as BOARD, because symbol names match without regard to case.
    in.defines = {{"board", "2"}};
    const auto a = analyze(in);
    EXPECT_TRUE(a->diagnostics.empty()) << a->diagnostics[0].printed_line;
    EXPECT_EQ(hover_at(*a, kMain, 6, 11),
              "board: constant (.equ) = 0x0002 (2)\nDefined before the first line (a define of the project)");
    EXPECT_EQ(references_at(*a, kMain, 6, 11).size(), 2u);
    EXPECT_TRUE(document_symbols(*a, kMain).empty());
    // Only the lines the condition takes produce words.
    ASSERT_EQ(a->listing.at(kMain).size(), 2u);
    EXPECT_EQ(listed_text(a->listing.at(kMain).at(2)[0]), "000000 0000");
    // The condition takes the nop at address 0 and skips the sleep, so the ldi lands at address 1;
    // loading 2 into r16 gives e002.
    EXPECT_EQ(listed_text(a->listing.at(kMain).at(6)[0]), "000001 e002");
}

TEST(Queries, PositionsOutsideTheTextFindNothing) {
    const analysis& a = project();
    struct place {
        std::string file;
        int32_t line;
        uint32_t column;
    };
    // Lines before the first and behind the last, a column far beyond the end of its line, a file
    // the analysis does not know, and an empty file name. Each query has to answer with its empty
    // result.
    const place places[] = {{kMain, 0, 0},    {kMain, -3, 2},         {kMain, 17, 0},
                            {kMain, 2, 4000}, {"/p/other.asm", 1, 0}, {"", 1, 1}};
    for (const place& p : places) {
        SCOPED_TRACE(p.file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column));
        EXPECT_EQ(target_at(a, p.file, p.line, p.column).kind, target_kind::none);
        EXPECT_EQ(hover_at(a, p.file, p.line, p.column), "");
        EXPECT_EQ(definition_at(a, p.file, p.line, p.column), std::nullopt);
        EXPECT_TRUE(references_at(a, p.file, p.line, p.column).empty());
        EXPECT_TRUE(rename_at(a, p.file, p.line, p.column, "x").empty());
    }
    EXPECT_TRUE(document_symbols(a, "/p/other.asm").empty());
    // Completion differs: a column beyond the end of the given text still yields proposals for "
    // ld".
    EXPECT_FALSE(completions(&a, kMain, "  ld", 3, 4000).empty());
}

// A caret at the end column of a name counts as on it, even when punctuation follows directly: acc
// covers columns 11 to 13 and is found at 14. In the last case column 18 lies between the comma
// and the blank, one short of LIMIT at 19, so it touches no name.
TEST(Queries, ACaretBetweenANameAndPunctuationFindsTheName) {
    const analysis& a = project();
    EXPECT_EQ(target_at(a, kMain, 6, 14).kind, target_kind::symbol);  // "acc|,"
    EXPECT_EQ(target_at(a, kMain, 12, 9).kind, target_kind::symbol);  // "step| ="
    EXPECT_EQ(target_at(a, kMain, 10, 5).kind, target_kind::symbol);  // "Start|:"
    EXPECT_EQ(target_at(a, kMain, 10, 18).kind, target_kind::none);   // ",| LIMIT"
}

}  // namespace
}  // namespace tev::editor

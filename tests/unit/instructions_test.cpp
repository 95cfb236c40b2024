// The instruction table: what instr_table_init enters and how the passes size mnemonics.
#include <cstdio>

#include "core_fixture.h"

namespace tev::test {
namespace {

class InstructionTable : public CoreTest<> {};

// The terms are mnemonics, pc, registers and directives, 177 names in all. The 35 registers are r0
// to r31 and the pointers z, y and x.
TEST_F(InstructionTable, EntersMnemonicsPcRegistersAndDirectives) {
    ASSERT_EQ(instr_table_init(ctx), ST_OK);
    EXPECT_EQ(ctx.symbols.size(), 113u + 1 + 35 + 28);
}

// The 11 functions and the 177 names of instr_table_init make 188, so no name of one table is lost
// to the other.
TEST_F(InstructionTable, HoldsAllBuiltInNamesAfterTheFunctions) {
    ASSERT_EQ(expr_init_functions(ctx), ST_OK);
    EXPECT_EQ(ctx.symbols.size(), 11u);
    ASSERT_EQ(instr_table_init(ctx), ST_OK);
    EXPECT_EQ(ctx.symbols.size(), 188u);
}

// init_tables has entered everything once. The unchanged count after each refused call shows that
// a repeat adds nothing before it fails.
TEST_F(InstructionTable, SecondInitialisationFailsAtTheFirstName) {
    init_tables();
    EXPECT_EQ(instr_table_init(ctx), ST_DUPLICATE);
    EXPECT_EQ(ctx.symbols.size(), 188u);
    EXPECT_EQ(expr_init_functions(ctx), ST_DUPLICATE);
    EXPECT_EQ(ctx.symbols.size(), 188u);
}

// info is wider than the symbol's field so that codes such as 0xFFF2 can be written in braces
// without a narrowing error.
struct EntryRow {
    const char* name;  // also the symbol's name
    int16_t kind;
    int32_t info;
    int16_t owns_name;
};

class Entries : public CoreTest<::testing::TestWithParam<EntryRow>> {};

TEST_P(Entries, CarryKindInfoAndNameCopy) {
    init_tables();
    const EntryRow& row = GetParam();
    // The kind is part of the lookup, so finding the symbol already proves the kind the row gives.
    const symbol* s = ctx.symbols.sym_lookup(row.name, row.kind);
    ASSERT_NE(s, nullptr) << row.name;
    // info is a 16-bit field: table codes from 0x8000 read back negative.
    EXPECT_EQ(static_cast<uint16_t>(s->info), static_cast<uint16_t>(row.info));
    EXPECT_EQ(s->owns_name, row.owns_name);
}

// GoogleTest allows only letters, digits and underscores in these names, so the dot of a directive
// is replaced. The kind at the end keeps apart rows that share a name under different kinds.
std::string entry_name(const ::testing::TestParamInfo<EntryRow>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) name += *p == '.' ? '_' : *p;
    return name + "_" + std::to_string(info.param.kind);
}

// Registers carry their number, with z, y and x following r31 as 32, 33 and 34, and they alone
// among these rows own their name. The directives .endmacro and .endm share code 15, so they are
// two spellings of one directive.
INSTANTIATE_TEST_SUITE_P(
    Names, Entries,
    ::testing::Values(EntryRow{"add", SYM_MNEMONIC, 0x0C00, 0}, EntryRow{"elpm", SYM_MNEMONIC, 0x95D8, 0},
                      EntryRow{"lds", SYM_MNEMONIC, 0xFFF2, 0}, EntryRow{"sts", SYM_MNEMONIC, 0xFFF3, 0},
                      EntryRow{"lsl", SYM_MNEMONIC, 0x900B, 0}, EntryRow{"rol", SYM_MNEMONIC, 0x9203, 0},
                      EntryRow{"sbic", SYM_MNEMONIC, 0x9900, 0}, EntryRow{"sbr", SYM_MNEMONIC, 0xCF00, 0},
                      EntryRow{"brne", SYM_MNEMONIC, 0xCF06, 0}, EntryRow{"clh", SYM_MNEMONIC, 0xCF26, 0},
                      EntryRow{"nop", SYM_MNEMONIC, 0x0000, 0}, EntryRow{"pc", SYM_VARIABLE, SV_PC, 0},
                      EntryRow{"r0", SYM_REGISTER, 0, 1}, EntryRow{"r31", SYM_REGISTER, 31, 1},
                      EntryRow{"z", SYM_REGISTER, 32, 1}, EntryRow{"y", SYM_REGISTER, 33, 1},
                      EntryRow{"x", SYM_REGISTER, 34, 1}, EntryRow{".dw", SYM_DIRECTIVE, 3, 0},
                      EntryRow{".include", SYM_DIRECTIVE, 13, 0}, EntryRow{".endmacro", SYM_DIRECTIVE, 15, 0},
                      EntryRow{".endm", SYM_DIRECTIVE, 15, 0}, EntryRow{".equ", SYM_DIRECTIVE, 20, 0},
                      EntryRow{"high", SYM_FUNCTION, 1, 0}, EntryRow{"log2", SYM_FUNCTION, 9, 0},
                      EntryRow{"exp2", SYM_FUNCTION, 8, 0}, EntryRow{"hwrd", SYM_FUNCTION, 11, 0}),
    entry_name);

// The misses are near ones: a right name under the wrong kind, the number just past r31, and a
// directive without its dot.
TEST_F(InstructionTable, KnowsEachNameOnlyUnderItsOwnKind) {
    init_tables();
    EXPECT_EQ(ctx.symbols.sym_lookup("add", SYM_REGISTER), nullptr);
    EXPECT_EQ(ctx.symbols.sym_lookup("r0", SYM_MNEMONIC), nullptr);
    EXPECT_EQ(ctx.symbols.sym_lookup("r32", SYM_REGISTER), nullptr);
    EXPECT_EQ(ctx.symbols.sym_lookup("dw", SYM_DIRECTIVE), nullptr);
    EXPECT_EQ(ctx.symbols.sym_lookup("pc", SYM_MNEMONIC), nullptr);
}

TEST(SourceSpelling, IsCaseInsensitiveForEveryBuiltInName) {
    auto run = assemble_source("ADD R1,R2\n"
                               "Add r1,R2\n"
                               "aDd R1,r2\n"
                               ".DW LOW(0x1234)\n"
                               "Ld R0,Y+\n");
    ASSERT_EQ(run->exit_status, 0) << run->messages;
    // The three spellings of add must give one word: 0x0C00 with 1 in the second-lowest digit and
    // 2 in the lowest is 0x0c12. The .dw line also folds the function's name, and low(0x1234) is
    // 0x34.
    EXPECT_EQ(run->file("t.rom"), "000000:0c12\n"
                                  "000001:0c12\n"
                                  "000002:0c12\n"
                                  "000003:0034\n"
                                  "000004:9009\n");
}

struct SizeRow {
    const char* name;
    std::string line;
    int words;
};

class PassOneSizes : public ::testing::TestWithParam<SizeRow> {};

// The label behind the instruction shows how far pass 1 moved the counter.
TEST_P(PassOneSizes, AdvanceTheCounterByTheMnemonicsWords) {
    const SizeRow& row = GetParam();
    // The label stands right behind the instruction, so its value is the instruction's size in
    // words, and .dw writes that value at the same address.
    auto run = assemble_source(row.line + "\nafter: .dw after\n");
    ASSERT_EQ(run->exit_status, 0) << run->messages;
    const std::string image = run->file("t.rom");
    char last[32];
    // Address and word are both the size: for jmp the last line must be "000002:0002", which shows
    // that the label's value and the place of output agree.
    std::snprintf(last, sizeof last, "%06x:%04x\n", row.words, row.words);
    // An image line is 12 characters with its newline: six digits, a colon, four digits. A shorter
    // image would make the unsigned subtraction below wrap, so the test ends here first.
    ASSERT_GE(image.size(), 12u);
    EXPECT_EQ(image.substr(image.size() - 12), last);
}

// The two-word forms are jmp, call, lds and sts; the other rows guard against counting a one-word
// instruction, or an alias such as clr, as longer.
INSTANTIATE_TEST_SUITE_P(Mnemonics, PassOneSizes,
                         ::testing::Values(SizeRow{"jmp", "jmp after", 2}, SizeRow{"call", "call 0", 2},
                                           SizeRow{"lds", "lds r0,0x100", 2}, SizeRow{"sts", "sts 0x100,r0", 2},
                                           SizeRow{"rjmp", "rjmp after", 1}, SizeRow{"ldi", "ldi r16,1", 1},
                                           SizeRow{"lpm_with_operands", "lpm r0,z+", 1},
                                           SizeRow{"ld", "ld r0,x", 1}, SizeRow{"alias", "clr r0", 1}),
                         RowName());

}  // namespace
}  // namespace tev::test

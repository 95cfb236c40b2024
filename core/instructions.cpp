// The instruction table: mnemonics, `pc`, registers and directive names.
#include "instructions.h"

#include <cstdio>
#include <string_view>

namespace tev {

// In insertion order; `pc` goes in between sbic and sbr.
constexpr mnemonic_row kMnemonics[MNEMONIC_COUNT] = {
    {"add", 0x0C00, OP_RD_RR, 1, 0},
    {"adc", 0x1C00, OP_RD_RR, 1, 0},
    {"sub", 0x1800, OP_RD_RR, 1, 0},
    {"subi", 0x5000, OP_RDH_K, 1, 0},
    {"sbci", 0x4000, OP_RDH_K, 1, 0},
    {"sbc", 0x0800, OP_RD_RR, 1, 0},
    {"and", 0x2000, OP_RD_RR, 1, 0},
    {"andi", 0x7000, OP_RDH_K, 1, 0},
    {"mul", 0x9C00, OP_RD_RR, 1, 0},
    {"inc", 0x9403, OP_RD, 1, 0},
    {"dec", 0x940A, OP_RD, 1, 0},
    {"com", 0x9400, OP_RD, 1, 0},
    {"neg", 0x9401, OP_RD, 1, 0},
    {"swap", 0x9402, OP_RD, 1, 0},
    {"sleep", 0x9588, OP_NONE, 1, 0},
    {"lpm", 0x95C8, OP_LPM, 1, 0x9004},
    {"elpm", 0x95D8, OP_LPM, 1, 0x9006},
    {"spm", 0x95E8, OP_NONE, 1, 0},
    {"wdr", 0x95A8, OP_NONE, 1, 0},
    {"cpse", 0x1000, OP_RD_RR, 1, 0},
    {"cp", 0x1400, OP_RD_RR, 1, 0},
    {"cpc", 0x0400, OP_RD_RR, 1, 0},
    {"cpi", 0x3000, OP_RDH_K, 1, 0},
    {"or", 0x2800, OP_RD_RR, 1, 0},
    {"ori", 0x6000, OP_RDH_K, 1, 0},
    {"eor", 0x2400, OP_RD_RR, 1, 0},
    {"rjmp", 0xC000, OP_RJUMP, 1, 0},
    {"rcall", 0xD000, OP_RJUMP, 1, 0},
    {"jmp", 0x940C, OP_JUMP, 2, 0},
    {"call", 0x940E, OP_JUMP, 2, 0},
    {"ldi", 0xE000, OP_RDH_K, 1, 0},
    {"mov", 0x2C00, OP_RD_RR, 1, 0},
    {"movw", 0x0100, OP_PAIR_PAIR, 1, 0},
    {"muls", 0x0200, OP_RDH_RRH, 1, 0},
    {"mulsu", 0x0300, OP_RDM_RRM, 1, 0},
    {"fmul", 0x0308, OP_RDM_RRM, 1, 0},
    {"fmuls", 0x0380, OP_RDM_RRM, 1, 0},
    {"fmulsu", 0x0388, OP_RDM_RRM, 1, 0},
    {"adiw", 0x9600, OP_WPAIR_K6, 1, 0},
    {"sbiw", 0x9700, OP_WPAIR_K6, 1, 0},
    {"lds", 0xFFF2, OP_LDS, 2, 0x9000},
    {"sts", 0xFFF3, OP_STS, 2, 0x9200},
    {"ld", 0x9000, OP_LD, 1, 0},
    {"st", 0x9200, OP_ST, 1, 0},
    {"in", 0xB000, OP_RD_IO, 1, 0},
    {"out", 0xB800, OP_IO_RR, 1, 0},
    {"ldd", 0x8000, OP_LDD, 1, 0},
    {"std", 0x8200, OP_STD, 1, 0},
    {"ret", 0x9508, OP_NONE, 1, 0},
    {"reti", 0x9518, OP_NONE, 1, 0},
    {"ijmp", 0x9409, OP_NONE, 1, 0},
    {"eijmp", 0x9419, OP_NONE, 1, 0},
    {"icall", 0x9509, OP_NONE, 1, 0},
    {"eicall", 0x9519, OP_NONE, 1, 0},
    {"lsl", 0x900B, OP_RD_TWICE, 1, 0x0C00},
    {"asr", 0x9405, OP_RD, 1, 0},
    {"rol", 0x9203, OP_RD_TWICE, 1, 0x1C00},
    {"push", 0x920F, OP_RD, 1, 0},
    {"pop", 0x900F, OP_RD, 1, 0},
    {"lsr", 0x9406, OP_RD, 1, 0},
    {"ror", 0x9407, OP_RD, 1, 0},
    {"bst", 0xFA00, OP_RD_BIT, 1, 0},
    {"bld", 0xF800, OP_RD_BIT, 1, 0},
    {"bset", 0x9408, OP_SBIT, 1, 0},
    {"bclr", 0x9488, OP_SBIT, 1, 0},
    {"sbrc", 0xFC00, OP_RD_BIT, 1, 0},
    {"sbrs", 0xFE00, OP_RD_BIT, 1, 0},
    {"brbs", 0xF000, OP_SBIT_BRANCH, 1, 0},
    {"brbc", 0xF400, OP_SBIT_BRANCH, 1, 0},
    {"sbi", 0x9A00, OP_IO5_BIT, 1, 0},
    {"cbi", 0x9800, OP_IO5_BIT, 1, 0},
    {"sbis", 0x9B00, OP_IO5_BIT, 1, 0},
    {"sbic", 0x9900, OP_IO5_BIT, 1, 0},
    {"sbr", 0xCF00, OP_RDH_K, 1, 0x6000},
    {"cbr", 0xCF01, OP_RDH_K, 1, 0x7000},
    {"tst", 0xCF02, OP_RD_TWICE, 1, 0x2000},
    {"clr", 0xCF03, OP_RD_TWICE, 1, 0x2400},
    {"ser", 0xCF04, OP_RDH, 1, 0xE000},
    {"breq", 0xCF05, OP_BRANCH, 1, 0xF001},
    {"brne", 0xCF06, OP_BRANCH, 1, 0xF401},
    {"brcs", 0xCF07, OP_BRANCH, 1, 0xF000},
    {"brcc", 0xCF08, OP_BRANCH, 1, 0xF400},
    {"brsh", 0xCF09, OP_BRANCH, 1, 0xF400},
    {"brlo", 0xCF0A, OP_BRANCH, 1, 0xF000},
    {"brmi", 0xCF0B, OP_BRANCH, 1, 0xF002},
    {"brpl", 0xCF0C, OP_BRANCH, 1, 0xF402},
    {"brge", 0xCF0D, OP_BRANCH, 1, 0xF404},
    {"brlt", 0xCF0E, OP_BRANCH, 1, 0xF004},
    {"brhs", 0xCF0F, OP_BRANCH, 1, 0xF005},
    {"brhc", 0xCF10, OP_BRANCH, 1, 0xF405},
    {"brts", 0xCF11, OP_BRANCH, 1, 0xF006},
    {"brtc", 0xCF12, OP_BRANCH, 1, 0xF406},
    {"brvc", 0xCF13, OP_BRANCH, 1, 0xF403},
    {"brvs", 0xCF14, OP_BRANCH, 1, 0xF003},
    {"brie", 0xCF15, OP_BRANCH, 1, 0xF007},
    {"brid", 0xCF16, OP_BRANCH, 1, 0xF407},
    {"sec", 0xCF17, OP_FIXED, 1, 0x9408},
    {"clc", 0xCF18, OP_FIXED, 1, 0x9488},
    {"sen", 0xCF19, OP_FIXED, 1, 0x9428},
    {"cln", 0xCF1A, OP_FIXED, 1, 0x94A8},
    {"sez", 0xCF1B, OP_FIXED, 1, 0x9418},
    {"clz", 0xCF1C, OP_FIXED, 1, 0x9498},
    {"sei", 0xCF1D, OP_FIXED, 1, 0x9478},
    {"cli", 0xCF1E, OP_FIXED, 1, 0x94F8},
    {"ses", 0xCF1F, OP_FIXED, 1, 0x9448},
    {"cls", 0xCF20, OP_FIXED, 1, 0x94C8},
    {"sev", 0xCF21, OP_FIXED, 1, 0x9438},
    {"clv", 0xCF22, OP_FIXED, 1, 0x94B8},
    {"set", 0xCF23, OP_FIXED, 1, 0x9468},
    {"clt", 0xCF24, OP_FIXED, 1, 0x94E8},
    {"seh", 0xCF25, OP_FIXED, 1, 0x9458},
    {"clh", 0xCF26, OP_FIXED, 1, 0x94D8},
    {"nop", 0x0000, OP_NONE, 1, 0},
};

// Names are unique here but codes are not: `.endmacro` and `.endm` both carry DIR_ENDM. Rows that
// share a code must agree on the third value, since directive_in_body answers from the first row
// with that code.
constexpr directive_row kDirectives[DIRECTIVE_COUNT] = {
    {".dw", DIR_DW},         {".db", DIR_DB},           {".include", DIR_INCLUDE}, {".list", DIR_LIST},
    {".exit", DIR_EXIT},     {".nolist", DIR_NOLIST},   {".set", DIR_SET},         {".def", DIR_DEF},
    {".device", DIR_DEVICE}, {".org", DIR_ORG},         {".cseg", DIR_CSEG},       {".dseg", DIR_DSEG},
    {".eseg", DIR_ESEG},     {".byte", DIR_BYTE},       {".macro", DIR_MACRO, true},
    {".endmacro", DIR_ENDM, true},  {".endm", DIR_ENDM, true},  {".listmac", DIR_LISTMAC},
    {".equ", DIR_EQU},       {".if", DIR_IF, true},     {".ifdef", DIR_IFDEF, true}, {".ifndef", DIR_IFNDEF, true},
    {".elif", DIR_ELIF, true}, {".else", DIR_ELSE, true}, {".endif", DIR_ENDIF, true},
    {".error", DIR_ERROR, true}, {".warning", DIR_WARNING, true}, {".message", DIR_MESSAGE, true},
};

namespace {

// Counted from zero, so 73 rows go in ahead of `pc`. A row added or removed above sbr moves this
// number by one.
constexpr int PC_POSITION = 73;  // `pc` is entered before this row (sbr)

// Tries each pair of rows once, j starting behind i. One side is made a string_view so that ==
// compares the text; two bare char pointers would compare addresses.
constexpr bool mnemonics_unique() {
    for (int i = 0; i < MNEMONIC_COUNT; ++i)
        for (int j = i + 1; j < MNEMONIC_COUNT; ++j)
            if (std::string_view(kMnemonics[i].name) == kMnemonics[j].name) return false;
    return true;
}

// mnemonic_by_code returns the first row that matches, so a repeated code would hide the later
// row. Only the second column has to differ: brcs and brlo share 0xF000 in the last one, but are
// told apart by 0xCF07 and 0xCF0A.
constexpr bool codes_unique() {
    for (int i = 0; i < MNEMONIC_COUNT; ++i)
        for (int j = i + 1; j < MNEMONIC_COUNT; ++j)
            if (kMnemonics[i].table_code == kMnemonics[j].table_code) return false;
    return true;
}

// The four are jmp, call, lds and sts, which mnemonic_words lists by name instead of reading the
// table. The check counts rows and does not look at names; a fifth two-word row stops the build.
constexpr bool two_word_rows_are_the_four() {
    int two = 0;
    for (const auto& m : kMnemonics) two += m.words == 2;
    return two == 4;
}

// Compares names only, because two spellings may stand for one directive code.
constexpr bool directives_unique() {
    for (int i = 0; i < DIRECTIVE_COUNT; ++i)
        for (int j = i + 1; j < DIRECTIVE_COUNT; ++j)
            if (std::string_view(kDirectives[i].name) == kDirectives[j].name) return false;
    return true;
}

// Checked while compiling, so a bad row never reaches a run. These checks look inside one table at
// a time; a mnemonic that equals a register name, a directive or `pc` shows up only as
// ST_DUPLICATE from instr_table_init.
static_assert(mnemonics_unique() && codes_unique() && two_word_rows_are_the_four());
static_assert(directives_unique());
// Ties PC_POSITION to its neighbours: row 72 must be sbic and row 73 sbr, or the build stops.
static_assert(std::string_view(kMnemonics[PC_POSITION - 1].name) == "sbic" &&
              std::string_view(kMnemonics[PC_POSITION].name) == "sbr");

}  // namespace

// Fills ctx.symbols in a fixed order: mnemonics with `pc` among them, then registers, then
// directives. The first insertion that yields null ends the work with ST_DUPLICATE; what was
// entered before it is not taken out again here.
int instr_table_init(asm_context& ctx) {
    symbol_table& t = ctx.symbols;
    for (int i = 0; i < MNEMONIC_COUNT; ++i) {
        // The test runs before the row's own insertion, which puts `pc` behind row 72 and ahead of
        // row 73. The && keeps the insertion to that single pass.
        if (i == PC_POSITION && !t.sym_insert_new("pc", SYM_VARIABLE, SV_PC, 0)) return ST_DUPLICATE;
        const mnemonic_row& m = kMnemonics[i];
        // The code is passed as a signed 16-bit value, so those from 0x8000 up turn negative:
        // jmp's 0x940C becomes -27636. Converting to uint16_t gives the table code back.
        symbol* s = t.sym_insert_new(m.name, SYM_MNEMONIC, static_cast<int16_t>(m.table_code), 0);
        if (!s) return ST_DUPLICATE;
        // Points into the constant table, which lasts as long as the program; the symbol does not
        // own the row.
        s->row = &m;
    }
    // The index n doubles as the symbol's value, so the order of kRegisterNames matters.
    for (int n = 0; n < REGISTER_COUNT; ++n) {
        symbol* r = t.sym_insert_new(kRegisterNames[n], SYM_REGISTER, n, 1);
        if (!r) return ST_DUPLICATE;
        // Direct access by number covers indexes 0 to 31; a name further on is reachable only
        // through the symbol table.
        if (n < 32) ctx.numbered_registers[n] = r;
    }
    for (const directive_row& d : kDirectives)
        if (!t.sym_insert_new(d.name, SYM_DIRECTIVE, d.code, 0)) return ST_DUPLICATE;
    return ST_OK;
}

// Searches from the top and takes the flag of the first row with this code: DIR_IF gives true. A
// code that no row has gives false.
bool directive_in_body(int16_t code) {
    for (const directive_row& d : kDirectives)
        if (d.code == code) return d.in_body;
    return false;
}

// Looks at table codes only: 0x2000 finds `and`, although tst has the same number in its last
// column. The result points into the table and must not be freed; it is null when no row has the
// code, so callers need to test it.
const mnemonic_row* mnemonic_by_code(uint16_t table_code) {
    for (const mnemonic_row& m : kMnemonics)
        if (m.table_code == table_code) return &m;
    return nullptr;
}

// The name must be a zero-terminated string, not null. The match is exact and in lower case:
// "call" gives 2, while "CALL", an empty name or an unknown one gives 1, so a result of 1 does not
// prove that the mnemonic exists.
int mnemonic_words(const char* name) {
    std::string_view n(name);
    return (n == "jmp" || n == "call" || n == "lds" || n == "sts") ? 2 : 1;
}

}  // namespace tev

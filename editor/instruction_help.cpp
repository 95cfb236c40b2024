// What the editor tells about the assembler's own words.
#include "instruction_help.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <vector>

#include "devices.h"
#include "expressions.h"
#include "instruction_forms.h"

namespace tev::editor {

namespace {

// Per operand class: the operands as a source writes them and their ranges.
struct class_help {
    // Lets the compiler check the order of the table below; the lookups go by position and do not
    // read it.
    OperandClass op_class;
    const char* operands;
    const char* ranges;
};

// Indexed directly by operand class, so the rows must stand in the order of the enumeration. Empty
// ranges mean that mnemonic_text leaves that line out.
constexpr class_help kClassHelp[] = {
    {OP_NONE, "", ""},
    {OP_FIXED, "", ""},
    {OP_RD_RR, "Rd, Rr", "Rd, Rr: r0-r31"},
    {OP_RD, "Rd", "Rd: r0-r31"},
    {OP_RD_TWICE, "Rd", "Rd: r0-r31, in both register fields"},
    {OP_RDH_K, "Rd, K", "Rd: r16-r31; K: its low 8 bits"},
    {OP_RDH, "Rd", "Rd: r16-r31"},
    {OP_RDH_RRH, "Rd, Rr", "Rd, Rr: r16-r31"},
    {OP_RDM_RRM, "Rd, Rr", "Rd, Rr: r16-r23"},
    {OP_PAIR_PAIR, "Rd, Rr", "Rd, Rr: r0, r2 ... r30, or pairs r1:r0 ... r31:r30"},
    {OP_WPAIR_K6, "Rd, K", "Rd: r24, r26, r28, r30 (or r25:r24 ...); K: 0-63"},
    {OP_RD_IO, "Rd, A", "Rd: r0-r31; A: 0-63"},
    {OP_IO_RR, "A, Rr", "A: 0-63; Rr: r0-r31"},
    {OP_IO5_BIT, "A, b", "A: 0-31; b: 0-7"},
    {OP_RD_BIT, "Rd, b", "Rd: r0-r31; b: 0-7"},
    {OP_SBIT, "s", "s: 0-7 (C Z N V S H T I)"},
    {OP_SBIT_BRANCH, "s, k", "s: 0-7; k: 63 words back to 64 ahead"},
    {OP_BRANCH, "k", "k: 63 words back to 64 ahead"},
    {OP_RJUMP, "k", "k: 2047 words back to 2048 ahead (any in 4096 words with -w)"},
    {OP_JUMP, "k", "k: 0 to 4M words"},
    {OP_LD, "Rd, p", "Rd: r0-r31; p: X, X+, -X, Y, Y+, -Y, Z, Z+, -Z"},
    {OP_ST, "p, Rr", "p: X, X+, -X, Y, Y+, -Y, Z, Z+, -Z; Rr: r0-r31"},
    {OP_LDD, "Rd, Y+q", "Rd: r0-r31; Y or Z; q: 0-63"},
    {OP_STD, "Y+q, Rr", "Y or Z; q: 0-63; Rr: r0-r31"},
    {OP_LDS, "Rd, k", "Rd: r0-r31; k: data address 0-65535"},
    {OP_STS, "k, Rr", "k: data address 0-65535; Rr: r0-r31"},
    {OP_LPM, "[Rd, Z | Rd, Z+]", "Rd: r0-r31; without operands the byte goes to r0"},
};
static_assert(sizeof kClassHelp / sizeof kClassHelp[0] == OP_CLASS_COUNT, "operands and ranges of every class");
// The count alone would not notice two rows swapped, which would give one class the help of
// another, so each row's class is compared with its position.
static_assert([] {
    for (int i = 0; i < OP_CLASS_COUNT; ++i)
        if (kClassHelp[i].op_class != i) return false;
    return true;
}());

// The forms of every mnemonic, worked out once; a mnemonic the encoder refuses has none.
const std::vector<instruction_form>& forms_of(const mnemonic_row& row) {
    // The first call assembles the forms of the whole table and later calls only look them up. The
    // language runs this initializer once even when several threads arrive together, and the
    // returned references stay good until the program ends.
    static const auto all = [] {
        std::vector<std::vector<instruction_form>> forms(MNEMONIC_COUNT);
        for (int i = 0; i < MNEMONIC_COUNT; ++i) {
            // The try stands inside the loop so that a refused mnemonic leaves just its own entry
            // empty and the others still get their forms.
            try {
                forms[static_cast<size_t>(i)] = instruction_forms(kMnemonics[i]);
            } catch (const std::exception&) {
            }
        }
        return forms;
    }();
    static const std::vector<instruction_form> none;
    // The row's place is worked out from its address, so it must be an element of kMnemonics
    // itself and not a copy.
    const ptrdiff_t i = &row - kMnemonics;
    return i >= 0 && i < MNEMONIC_COUNT ? all[static_cast<size_t>(i)] : none;
}

// The words of a two-word form are joined by the same space that parts the groups within a word,
// so it reads as eight groups of four bits.
std::string joined_layouts(const instruction_form& f) {
    std::string out;
    for (const std::string& word : f.layouts) out.append(out.empty() ? "" : " ").append(word);
    return out;
}

// name is the key find_line compares in full; text is returned unchanged.
struct named_line {
    const char* name;
    const char* text;
};

// Keys carry their dot. Rows are found by name, so their order does not matter.
constexpr named_line kDirectiveHelp[] = {
    {".dw", ".dw values: program words (in the EEPROM segment two bytes each)"},
    {".db", ".db values: bytes, strings too, two to a program word"},
    {".include", ".include \"file\": reads the file at this place"},
    {".list", ".list: the listing goes on"},
    {".exit", ".exit: the current file ends here"},
    {".nolist", ".nolist: the listing stops until .list"},
    {".set", ".set name = expression: a value that may be set again"},
    {".def", ".def name = register: another name of a register, from the second pass on"},
    {".device", ".device name: the device the program is for (once)"},
    {".org", ".org address: the location counter of the current segment"},
    {".cseg", ".cseg: the code segment (program memory, counted in words)"},
    {".dseg", ".dseg: the data segment (SRAM from 0x60, counted in bytes)"},
    {".eseg", ".eseg: the EEPROM segment (counted in bytes)"},
    {".byte", ".byte count: reserves bytes in the data segment"},
    {".macro", ".macro name: starts a macro; @0-@9 are its parameters"},
    {".endmacro", ".endmacro: ends a macro"},
    {".endm", ".endm: ends a macro"},
    {".listmac", ".listmac: expansions of macros are listed"},
    {".equ", ".equ name = expression: a constant, set once"},
    {".if", ".if expression: the lines up to .elif, .else or .endif, when it is not 0"},
    {".ifdef", ".ifdef name: the lines up to .elif, .else or .endif, when name is defined above"},
    {".ifndef", ".ifndef name: the lines up to .elif, .else or .endif, when name is not defined above"},
    {".elif", ".elif expression: the next branch, when no branch before it was taken"},
    {".else", ".else: the branch taken when no other branch was"},
    {".endif", ".endif: ends the .if group"},
    {".error", ".error \"text\": reports the text as an error"},
    {".warning", ".warning \"text\": reports the text as a warning"},
    {".message", ".message \"text\": prints the text at its line"},
};
// This checks the count only: a misspelt key would still compile, and its directive would then
// have no help.
static_assert(sizeof kDirectiveHelp / sizeof kDirectiveHelp[0] == DIRECTIVE_COUNT, "a line for every directive");

// Keys are bare names without the parenthesis. low and byte1 take the same bits, as do high and
// byte2.
constexpr named_line kFunctionHelp[] = {
    {"high", "high(x): bits 8-15 of x"},    {"low", "low(x): bits 0-7 of x"},
    {"byte1", "byte1(x): bits 0-7 of x"},   {"byte2", "byte2(x): bits 8-15 of x"},
    {"byte3", "byte3(x): bits 16-23 of x"}, {"byte4", "byte4(x): bits 24-31 of x"},
    {"page", "page(x): bits 16-21 of x"},   {"log2", "log2(x): the number of the highest bit set in x"},
    {"exp2", "exp2(x): 2 to the power x"},  {"lwrd", "lwrd(x): bits 0-15 of x"},
    {"hwrd", "hwrd(x): bits 16-31 of x"},
};
static_assert(sizeof kFunctionHelp / sizeof kFunctionHelp[0] == FUNCTION_COUNT, "a line for every function");

// The count comes separately because a pointer no longer knows its array's size. An unknown name
// gives an empty string, which callers can take as no help.
std::string find_line(const named_line* rows, size_t count, std::string_view name) {
    for (size_t i = 0; i < count; ++i)
        if (name == rows[i].name) return rows[i].text;
    return "";
}

}  // namespace

// Gives the general pattern of the class, where a pointer is just "p" as in "Rd, p"; mnemonic_text
// spells out each form instead.
std::string operand_text(const mnemonic_row& row) {
    return kClassHelp[row.op_class].operands;
}

// Names the devices whose lacks string holds the group's letter, in table order and parted by
// commas; empty when none does. The group must not be 0, since strchr finds the terminator in
// every string.
std::string devices_lacking(char group) {
    std::string names;
    for (const device_row& d : kDevices)
        if (std::strchr(d.lacks, group)) names += (names.empty() ? "" : ", ") + std::string(d.name);
    return names;
}

// An instruction with the one form Rd, Rr gives its name and operands, then "Rd, Rr: r0-r31", then
// "Encoding: 0000 11rd dddd rrrr", then "Size: 1 word", and last any limits by device.
std::string mnemonic_text(const mnemonic_row& row) {
    const class_help& h = kClassHelp[row.op_class];
    const std::vector<instruction_form>& forms = forms_of(row);
    std::string out;
    // One form: its line and then its encoding; several: each form beside its encoding.
    for (const instruction_form& f : forms) {
        out.append(row.name);
        if (!f.operands.empty()) out.append(" ").append(f.operands);
        if (forms.size() > 1) out.append(": ").append(joined_layouts(f));
        out.append("\n");
    }
    // Without forms the loop above wrote nothing, so the bare name still heads the ranges and the
    // size.
    if (forms.empty()) out.append(row.name).append("\n");
    if (*h.ranges) out.append(h.ranges).append("\n");
    if (forms.size() == 1) out.append("Encoding: ").append(joined_layouts(forms[0])).append("\n");
    // The size comes from the table and not from the forms, so it is there even for a mnemonic
    // without forms.
    out += row.words == 2 ? "Size: 2 words\n" : "Size: 1 word\n";
    // There is no break after a match: an instruction listed under several groups gets a line for
    // each group that some device lacks.
    for (const checked_instruction& c : kCheckedInstructions) {
        if (c.table_code != row.table_code) continue;
        const std::string lacking = devices_lacking(c.group);
        if (!lacking.empty()) out += "Not on: " + lacking + "\n";
    }
    // Group G limits the pointer forms and not the whole instruction, so it is worded apart from
    // the "Not on" lines.
    if (row.op_class == OP_LD || row.op_class == OP_ST) {
        const std::string lacking = devices_lacking('G');
        if (!lacking.empty()) out += "Only the plain Z form on: " + lacking + "\n";
    }
    // Likewise group H takes away only the forms with operands; plain lpm, which loads r0, is not
    // affected.
    if (row.op_class == OP_LPM) {
        const std::string lacking = devices_lacking('H');
        if (!lacking.empty()) out += "No operand forms on: " + lacking + "\n";
    }
    // Each part above ends its own line, so the last newline is dropped here and the caller gets
    // text without an empty line at its end.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The name is compared exactly, dot and case included: ".dw" is found, while "dw" and ".DW" give
// an empty string.
std::string directive_text(std::string_view name) {
    return find_line(kDirectiveHelp, sizeof kDirectiveHelp / sizeof kDirectiveHelp[0], name);
}

// Takes the name alone, "low" and not "low(x)", in lower case as the table has it; other names
// give an empty string.
std::string function_text(std::string_view name) {
    return find_line(kFunctionHelp, sizeof kFunctionHelp / sizeof kFunctionHelp[0], name);
}

}  // namespace tev::editor

// What the editor tells about the assembler's own words.
#include "instruction_help.h"

#include <cstring>

#include "devices.h"
#include "expressions.h"

namespace tev::editor {

namespace {

struct field {
    char letter;
    uint16_t mask;
};

// Per operand class: the operands as written, their ranges, the bits of the first word
// each operand fills, bits always set over the base, and what a second word holds.
struct class_help {
    OperandClass op_class;
    const char* operands;
    const char* ranges;
    field fields[3];
    uint16_t set_bits;
    char second_word;  // letter of a second word's bits, or 0
};

constexpr class_help kClassHelp[] = {
    {OP_NONE, "", "", {}, 0, 0},
    {OP_FIXED, "", "", {}, 0, 0},
    {OP_RD_RR, "Rd, Rr", "Rd, Rr: r0-r31", {{'d', 0x01F0}, {'r', 0x020F}}, 0, 0},
    {OP_RD, "Rd", "Rd: r0-r31", {{'d', 0x01F0}}, 0, 0},
    {OP_RD_TWICE, "Rd", "Rd: r0-r31, in both register fields", {{'d', 0x03FF}}, 0, 0},
    {OP_RDH_K, "Rd, K", "Rd: r16-r31; K: its low 8 bits", {{'d', 0x00F0}, {'K', 0x0F0F}}, 0, 0},
    {OP_RDH, "Rd", "Rd: r16-r31", {{'d', 0x00F0}}, 0x0F0F, 0},
    {OP_RDH_RRH, "Rd, Rr", "Rd, Rr: r16-r31", {{'d', 0x00F0}, {'r', 0x000F}}, 0, 0},
    {OP_RDM_RRM, "Rd, Rr", "Rd, Rr: r16-r23", {{'d', 0x0070}, {'r', 0x0007}}, 0, 0},
    {OP_PAIR_PAIR, "Rd, Rr", "Rd, Rr: r0, r2 ... r30, or pairs r1:r0 ... r31:r30", {{'d', 0x00F0}, {'r', 0x000F}}, 0, 0},
    {OP_WPAIR_K6, "Rd, K", "Rd: r24, r26, r28, r30 (or r25:r24 ...); K: 0-63", {{'d', 0x0030}, {'K', 0x00CF}}, 0, 0},
    {OP_RD_IO, "Rd, A", "Rd: r0-r31; A: 0-63", {{'d', 0x01F0}, {'A', 0x060F}}, 0, 0},
    {OP_IO_RR, "A, Rr", "A: 0-63; Rr: r0-r31", {{'r', 0x01F0}, {'A', 0x060F}}, 0, 0},
    {OP_IO5_BIT, "A, b", "A: 0-31; b: 0-7", {{'A', 0x00F8}, {'b', 0x0007}}, 0, 0},
    {OP_RD_BIT, "Rd, b", "Rd: r0-r31; b: 0-7", {{'d', 0x01F0}, {'b', 0x0007}}, 0, 0},
    {OP_SBIT, "s", "s: 0-7 (C Z N V S H T I)", {{'s', 0x0070}}, 0, 0},
    {OP_SBIT_BRANCH, "s, k", "s: 0-7; k: 63 words back to 64 ahead", {{'k', 0x03F8}, {'s', 0x0007}}, 0, 0},
    {OP_BRANCH, "k", "k: 63 words back to 64 ahead", {{'k', 0x03F8}}, 0, 0},
    {OP_RJUMP, "k", "k: 2047 words back to 2048 ahead (any in 4096 words with -w)", {{'k', 0x0FFF}}, 0, 0},
    {OP_JUMP, "k", "k: 0 to 4M words", {{'k', 0x01F1}}, 0, 'k'},
    {OP_LD, "Rd, p", "Rd: r0-r31; p: X, X+, -X, Y, Y+, -Y, Z, Z+, -Z", {{'d', 0x01F0}, {'p', 0x100F}}, 0, 0},
    {OP_ST, "p, Rr", "p: X, X+, -X, Y, Y+, -Y, Z, Z+, -Z; Rr: r0-r31", {{'r', 0x01F0}, {'p', 0x100F}}, 0, 0},
    {OP_LDD, "Rd, Y+q", "Rd: r0-r31; Y or Z; q: 0-63", {{'d', 0x01F0}, {'q', 0x2C07}, {'y', 0x0008}}, 0, 0},
    {OP_STD, "Y+q, Rr", "Y or Z; q: 0-63; Rr: r0-r31", {{'r', 0x01F0}, {'q', 0x2C07}, {'y', 0x0008}}, 0, 0},
    {OP_LDS, "Rd, k", "Rd: r0-r31; k: data address 0-65535", {{'d', 0x01F0}}, 0, 'k'},
    {OP_STS, "k, Rr", "k: data address 0-65535; Rr: r0-r31", {{'r', 0x01F0}}, 0, 'k'},
    {OP_LPM, "", "", {}, 0, 0},
};
static_assert(sizeof kClassHelp / sizeof kClassHelp[0] == OP_CLASS_COUNT);
static_assert([] {
    for (int i = 0; i < OP_CLASS_COUNT; ++i)
        if (kClassHelp[i].op_class != i) return false;
    return true;
}());

// "1001 010d dddd 0011": the fields' letters over the fixed bits.
std::string pattern(uint16_t word, const field* fields, size_t count) {
    std::string out;
    for (int bit = 15; bit >= 0; --bit) {
        const uint16_t m = static_cast<uint16_t>(1u << bit);
        char c = (word & m) ? '1' : '0';
        for (size_t i = 0; i < count; ++i)
            if (fields[i].letter && (fields[i].mask & m)) c = fields[i].letter;
        out += c;
        if (bit % 4 == 0 && bit) out += ' ';
    }
    return out;
}

struct named_line {
    const char* name;
    const char* text;
};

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
};
static_assert(sizeof kDirectiveHelp / sizeof kDirectiveHelp[0] == DIRECTIVE_COUNT);

constexpr named_line kFunctionHelp[] = {
    {"high", "high(x): bits 8-15 of x"},  {"low", "low(x): bits 0-7 of x"},
    {"byte1", "byte1(x): bits 0-7 of x"}, {"byte2", "byte2(x): bits 8-15 of x"},
    {"byte3", "byte3(x): bits 16-23 of x"}, {"byte4", "byte4(x): bits 24-31 of x"},
    {"page", "page(x): bits 16-21 of x"}, {"log2", "log2(x): the number of the highest bit set in x"},
    {"exp2", "exp2(x): 2 to the power x"}, {"lwrd", "lwrd(x): bits 0-15 of x"},
    {"hwrd", "hwrd(x): bits 16-31 of x"},
};
static_assert(sizeof kFunctionHelp / sizeof kFunctionHelp[0] == FUNCTION_COUNT);

std::string find_line(const named_line* rows, size_t count, std::string_view name) {
    for (size_t i = 0; i < count; ++i)
        if (name == rows[i].name) return rows[i].text;
    return "";
}

}  // namespace

std::string operand_text(const mnemonic_row& row) {
    if (row.op_class == OP_LPM) return "[Rd, Z | Rd, Z+]";
    return kClassHelp[row.op_class].operands;
}

std::string devices_lacking(char group) {
    std::string names;
    for (const device_row& d : kDevices)
        if (std::strchr(d.lacks, group)) names += (names.empty() ? "" : ", ") + std::string(d.name);
    return names;
}

std::string mnemonic_text(const mnemonic_row& row) {
    const class_help& h = kClassHelp[row.op_class];
    const std::string name = row.name;
    std::string out;
    const uint16_t word = (row.base && row.op_class != OP_LPM) ? row.base : row.table_code;
    if (row.op_class == OP_LPM) {
        const field plus[] = {{'d', 0x01F0}, {'z', 0x0001}};
        out.append(name).append("\n").append(name).append(" Rd, Z\n").append(name).append(" Rd, Z+\n");
        out.append("Rd: r0-r31; without operands the byte goes to r0\n");
        out.append("Encoding: ").append(pattern(row.table_code, nullptr, 0)).append("; ");
        out.append(pattern(row.base, plus, 2)).append(" (z: 1 for Z+)\n");
    } else {
        out.append(name);
        if (*h.operands) out.append(" ").append(h.operands);
        out.append("\n");
        if (*h.ranges) out.append(h.ranges).append("\n");
        size_t n = 0;
        while (n < 3 && h.fields[n].letter) ++n;
        out.append("Encoding: ").append(pattern(static_cast<uint16_t>(word | h.set_bits), h.fields, n));
        const field second{h.second_word, 0xFFFF};
        if (h.second_word) out.append(" ").append(pattern(0, &second, 1));
        out.append("\n");
    }
    out += row.words == 2 ? "Size: 2 words\n" : "Size: 1 word\n";
    for (const checked_instruction& c : kCheckedInstructions) {
        if (c.table_code != row.table_code) continue;
        const std::string lacking = devices_lacking(c.group);
        if (!lacking.empty()) out += "Not on: " + lacking + "\n";
    }
    if (row.op_class == OP_LD || row.op_class == OP_ST) {
        const std::string lacking = devices_lacking('G');
        if (!lacking.empty()) out += "Only the plain Z form on: " + lacking + "\n";
    }
    if (row.op_class == OP_LPM) {
        const std::string lacking = devices_lacking('H');
        if (!lacking.empty()) out += "No operand forms on: " + lacking + "\n";
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string directive_text(std::string_view name) {
    return find_line(kDirectiveHelp, sizeof kDirectiveHelp / sizeof kDirectiveHelp[0], name);
}

std::string function_text(std::string_view name) {
    return find_line(kFunctionHelp, sizeof kFunctionHelp / sizeof kFunctionHelp[0], name);
}

}  // namespace tev::editor

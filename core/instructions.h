// The instruction table: mnemonics, `pc`, registers and directive names.
#pragma once

#include <cstdint>

#include "context.h"

namespace tev {

enum OperandClass : int16_t {
    OP_NONE,
    OP_FIXED,
    OP_RD_RR,
    OP_RD,
    OP_RD_TWICE,
    OP_RDH_K,
    OP_RDH,
    OP_RDH_RRH,
    OP_RDM_RRM,
    OP_PAIR_PAIR,
    OP_WPAIR_K6,
    OP_RD_IO,
    OP_IO_RR,
    OP_IO5_BIT,
    OP_RD_BIT,
    OP_SBIT,
    OP_SBIT_BRANCH,
    OP_BRANCH,
    OP_RJUMP,
    OP_JUMP,
    OP_LD,
    OP_ST,
    OP_LDD,
    OP_STD,
    OP_LDS,
    OP_STS,
    OP_LPM,
    OP_CLASS_COUNT
};

enum DirectiveCode : int16_t {
    DIR_DW = 3,
    DIR_ORG = 4,
    DIR_DB = 5,
    DIR_DEF = 6,
    DIR_EXIT = 7,
    DIR_DEVICE = 8,
    DIR_SET = 9,
    DIR_DSEG = 10,
    DIR_CSEG = 11,
    DIR_BYTE = 12,
    DIR_INCLUDE = 13,
    DIR_MACRO = 14,
    DIR_ENDM = 15,
    DIR_ESEG = 16,
    DIR_LISTMAC = 17,
    DIR_LIST = 18,
    DIR_NOLIST = 19,
    DIR_EQU = 20,
    DIR_IF = 21,
    DIR_IFDEF = 22,
    DIR_IFNDEF = 23,
    DIR_ELIF = 24,
    DIR_ELSE = 25,
    DIR_ENDIF = 26,
    DIR_ERROR = 27,
    DIR_WARNING = 28,
    DIR_MESSAGE = 29,
};

struct mnemonic_row {
    const char* name;
    uint16_t table_code;
    OperandClass op_class;
    int16_t words;
    // The word the encoder starts from when it differs from the table code
    // (aliases, lds/sts, lsl/rol, the operand forms of lpm/elpm); 0: none.
    uint16_t base;
};

struct directive_row {
    const char* name;
    int16_t code;
    // A macro body may hold it: it steers or reports each expansion.
    bool in_body = false;
};

constexpr int MNEMONIC_COUNT = 113;
constexpr int DIRECTIVE_COUNT = 28;
constexpr int REGISTER_COUNT = 35;
constexpr int REG_Z = 32, REG_Y = 33, REG_X = 34;

extern const mnemonic_row kMnemonics[MNEMONIC_COUNT];
extern const directive_row kDirectives[DIRECTIVE_COUNT];
// By register number: r0-r31, then REG_Z, REG_Y, REG_X.
inline constexpr const char* kRegisterNames[REGISTER_COUNT] = {
    "r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",  "r10", "r11",
    "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23",
    "r24", "r25", "r26", "r27", "r28", "r29", "r30", "r31", "z",   "y",   "x",
};

// Enters the whole vocabulary into the symbol table; 7, or 8 at the first failed insertion.
int instr_table_init(asm_context& ctx);

// True when a directive of this code may stand in a macro body.
bool directive_in_body(int16_t code);

// The row of a table code, or nullptr.
const mnemonic_row* mnemonic_by_code(uint16_t table_code);

// Words pass 1 gives a mnemonic: 2 for jmp, call, lds and sts, else 1.
int mnemonic_words(const char* name);

}  // namespace tev

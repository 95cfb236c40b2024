// Operand parsing and instruction encoding.
#pragma once

#include <cstdint>

#include "context.h"
#include "instructions.h"
#include "token.h"

namespace tev {

// The steps of an operand class: its operand readers and the commas between them.
namespace operand_steps {
enum Step : int8_t {
    END,
    COMMA,
    REG_RD,
    REG_RR,
    REG_RD_HIGH,
    REG_RR_HIGH,
    REG_RD_MID,
    REG_RR_MID,
    BIT_FIELD3,
    BIT_FIELD3_HIGH,
    IMM8,
    IMM6,
    IO6,
    IO5,
    POINTER,
    DISP,
    LPM_Z,
    PAIR_FIRST,
    PAIR_SECOND,
    ADDR16,
    JUMP22,
    BRANCH7,
    RJUMP12,
    OPTIONAL_OPERANDS,  // lpm/elpm: nothing more at the end of a statement, else the operand form's base
};
}  // namespace operand_steps

// One class's steps in order, up to END (or the last of the four).
struct class_steps {
    OperandClass op_class;
    operand_steps::Step steps[4];
};
// Indexed by class; the encoder runs these rows, and the manual describes operands by them.
extern const class_steps kClassSteps[OP_CLASS_COUNT];

// Encodes one instruction into instr_word (and instr_word2 when instr_two_words
// is set). tok stands on the first operand token and is left on the token after
// the last operand. Returns 7 or the message to report.
int instr_encode(asm_context& ctx, const char* mnemonic, token& tok, int16_t in_macro,
                 int32_t macro_start_address, int16_t wrap_jumps);
// The same for a mnemonic already looked up. Without `scanned`, tok is not on the
// first operand yet: the operands stand in the line at scan_pos.
int instr_encode_symbol(asm_context& ctx, const symbol& mnemonic, token& tok, int16_t in_macro,
                        int32_t macro_start_address, int16_t wrap_jumps, bool scanned = true);

}  // namespace tev

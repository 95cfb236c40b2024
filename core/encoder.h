// Operand parsing and instruction encoding.
#pragma once

#include <cstdint>

#include "context.h"
#include "token.h"

namespace tev {

// Encodes one instruction into instr_word (and instr_word2 when instr_two_words
// is set). tok stands on the first operand token and is left on the token after
// the last operand. Returns 7 or the message to report.
int instr_encode(asm_context& ctx, const char* mnemonic, token& tok, int16_t in_macro,
                 int32_t macro_start_address, int16_t wrap_jumps);
// The same for a mnemonic already looked up.
int instr_encode_symbol(asm_context& ctx, const symbol& mnemonic, token& tok, int16_t in_macro,
                        int32_t macro_start_address, int16_t wrap_jumps);

}  // namespace tev

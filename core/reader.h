// Source reader and tokenizer: significant lines in, tokens out.
#pragma once

#include <cstdint>

#include "context.h"
#include "token.h"

namespace tev {

// Reads the next significant line into line_buffer (status 7, 22, 23 or 54).
// Blank and comment lines are listed in pass 2 when listing_flag is 1.
int read_line(asm_context& ctx, int32_t& line_counter, int listing_flag, int pass, int expanding);

// Scans the next token of the current line into tok; returns its kind.
int16_t scan_token(asm_context& ctx, token& tok);

}  // namespace tev

// Source reader and tokenizer: significant lines in, tokens out.
#pragma once

#include <cstdint>

#include "context.h"
#include "token.h"

namespace tev {

// Reads the next significant line into line_buffer (status 7, 22, 23 or 54).
// Blank and comment lines are listed in pass 2 when listing_flag is 1.
// The line as written goes to listing_line too, unless text_needed is false: then
// listing_line is left as it was (pass 1 outside a macro definition needs only
// line_buffer), and the line is taken straight from the source where it can lend it.
int read_line(asm_context& ctx, int32_t& line_counter, int listing_flag, int pass, int expanding,
              bool text_needed = true);

// Scans the next token of the current line into tok; returns its kind.
int16_t scan_token(asm_context& ctx, token& tok);

}  // namespace tev

// Expression evaluator: operator precedence over an operator and a value stack.
#pragma once

#include <cstdint>

#include "context.h"
#include "token.h"

namespace tev {

struct function_row {
    const char* name;
    int16_t code;
};
constexpr int FUNCTION_COUNT = 11;
extern const function_row kFunctions[FUNCTION_COUNT];

// Enters the eleven built-in functions; 7, or 8 when an insertion fails.
int expr_init_functions(asm_context& ctx);

// Evaluates the expression that starts with the token in tok. On return tok
// holds the first token after it. 7 stores the result; any other status is
// the message to report.
int expr_eval(asm_context& ctx, token& tok, int32_t& result);

// Steps over one expression as expr_eval would read it, looking nothing up
// (pass-1 sizing of data). 7 when it is well formed.
int expr_skip(asm_context& ctx, token& tok);

}  // namespace tev

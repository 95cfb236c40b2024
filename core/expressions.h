// Expression evaluator: operator precedence over an operator and a value stack.
#pragma once

#include <cstdint>

#include "context.h"
#include "reader.h"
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

// expr_eval for an expression that stands in the line at scan_pos, tok not yet on its
// first token: a plain number alone before the line's end or a comma is read without
// the tokenizer.
int expr_eval_at(asm_context& ctx, token& tok, int32_t& result);

// The value of an expression where its line lies in the source (text on its first
// byte), when it is plain: numbers, names of values, operators and parentheses. Returns
// the first byte behind it and its blanks (a binary operator never); null for anything
// else, with nothing reported: the evaluator then takes it from the line read_line gives.
// `scratch` holds the names met.
const char* expr_eval_source(asm_context& ctx, const char* text, token& scratch, int32_t& result);

// scan_token for the token after an operand, as scan_token gives it: the line's end
// and a comma, most such tokens, are taken without the tokenizer.
inline int16_t scan_after_operand(asm_context& ctx, token& tok) {
    const char* const s = ctx.line_buffer;
    int p = ctx.scan_pos;
    while (s[p] == ' ') ++p;
    if (s[p] == '\0') {
        ctx.scan_pos = p;
        tok.text[0] = '\0';
        return tok.kind = TK_END;
    }
    if (s[p] == ',') {
        ctx.scan_pos = p + 1;
        tok.text[0] = ',';
        tok.text[1] = tok.text[2] = '\0';
        return tok.kind = TK_COMMA;
    }
    return scan_token(ctx, tok);
}

// Steps over one expression as expr_eval would read it, looking nothing up
// (pass-1 sizing of data). 7 when it is well formed.
int expr_skip(asm_context& ctx, token& tok);

}  // namespace tev

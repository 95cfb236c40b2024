// Expression evaluator: operator precedence over an operator and a value stack.
#include "expressions.h"

#include <array>
#include <cstring>

#include "chunked_pass.h"
#include "reader.h"

namespace tev {

namespace {

// Evaluates an infix expression from the token stream into one 32-bit value, using an operator
// stack and a value stack. Parentheses and function arguments recurse into the parser on the same
// two stacks, each level reducing only the operators pushed above its own starting point.
// Arithmetic is carried out unsigned so that overflow wraps, while comparisons and division treat
// the values as signed. Any status other than ST_OK abandons the evaluation, and the stacks go
// with it. A separate walker follows the same grammar without computing anything, and function
// names must be entered in the symbol table before calls to them can be resolved.
constexpr int OPERATOR_STACK_SIZE = 100;
constexpr int VALUE_STACK_SIZE = 200;
constexpr int NAME_LOOKUP_LENGTH = 32;

// Selects the branch in apply: UNARY works on the top value alone, the others replace two values
// with one.
enum OpClass : int16_t { UNARY = 1, ARITHMETIC = 2, COMPARISON = 3, BITWISE = 4, LOGICAL = 5 };

struct Operator {
    int16_t token;  // the token kind in operator position (unary: operand position)
    int16_t precedence;
    int16_t op_class;
};

// Indexed by operator code.
constexpr Operator kOperators[] = {
    {TK_NOT, 14, UNARY},       {TK_TILDE, 14, UNARY},     {TK_MINUS, 14, UNARY},    {TK_STAR, 13, ARITHMETIC},
    {TK_SLASH, 13, ARITHMETIC}, {TK_PLUS, 12, ARITHMETIC}, {TK_MINUS, 12, ARITHMETIC}, {TK_LT, 10, COMPARISON},
    {TK_LE, 10, COMPARISON},   {TK_GT, 10, COMPARISON},   {TK_GE, 10, COMPARISON},  {TK_EQEQ, 9, COMPARISON},
    {TK_NE, 9, COMPARISON},    {TK_AMP, 8, BITWISE},      {TK_CARET, 7, BITWISE},   {TK_BAR, 6, BITWISE},
    {TK_ANDAND, 5, LOGICAL},   {TK_OROR, 4, LOGICAL},     {TK_SHL, 11, BITWISE},    {TK_SHR, 11, BITWISE},
};
// The position in the table is the operator code, and apply compares against these numbers
// directly, so inserting or reordering rows would change what existing codes do.
static_assert(sizeof kOperators / sizeof kOperators[0] == 20);
// Codes 0 to 2 are the unary operators. Keeping them out of the binary lookup lets minus be code 2
// before an operand and code 6 after one.
constexpr int FIRST_BINARY = 3;
constexpr int OPERATOR_COUNT = sizeof kOperators / sizeof kOperators[0];
// Sizes the lookup by the highest token kind it has to hold. A binary operator of a higher kind
// would index outside the array, which the compiler rejects in a constant initialiser.
constexpr int TOKEN_KIND_LIMIT = TK_SHL + 1;

// The binary operator code of each token kind, or -1: one step at every operator position.
constexpr auto kBinaryCode = [] {
    std::array<int8_t, TOKEN_KIND_LIMIT> t {};
    t.fill(-1);
    for (int code = OPERATOR_COUNT - 1; code >= FIRST_BINARY; --code)
        t[kOperators[code].token] = static_cast<int8_t>(code);
    return t;
}();

// Names longer than a lookup takes are never found.
bool name_too_long(const token& tok) { return strnlen(tok.text, NAME_LOOKUP_LENGTH + 1) > NAME_LOOKUP_LENGTH; }

// A name looked up as an operand; 44 when it is no variable.
int variable_value(asm_context& ctx, token& tok, int32_t& value) {
    const bool too_long = name_too_long(tok);
    symbol* var = too_long ? nullptr : ctx.symbols.sym_lookup(tok.text, SYM_VARIABLE, tok.hash);
    if (ctx.guess && !too_long) {
        if (!var) chunk_guess_missing(ctx, tok.text);
        else if (var->info == SV_SET) chunk_guess_read(ctx, *var);
    }
    scan_after_operand(ctx, tok);
    if (!var) return 44;
    if (var->info == SV_PC) var->value = ctx.cseg_counter;
    value = var->value;
    return ST_OK;
}

// The operators' arithmetic, inlined into both evaluators: a call at every operator
// would cost about as much as the operator.
//
// A unary operator's code applied to v.
[[gnu::always_inline]] inline int32_t unary_value(int code, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    switch (code) {
    case 0: return u == 0;
    case 1: return static_cast<int32_t>(~u);
    default: return static_cast<int32_t>(0u - u);
    }
}

// A binary operator's code applied to a and b, into result; 25 for a division by zero.
[[gnu::always_inline]] inline int binary_value(int code, int32_t a, int32_t b, int32_t& result) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    // Counts of 32 and more shift every bit out.
    const unsigned count = ub & 0xFF;
    uint32_t r = 0;
    switch (code) {
    case 3: r = ua * ub; break;
    case 4:
        if (b == 0) return 25;
        // The one quotient that does not fit wraps like the rest.
        r = (a == INT32_MIN && b == -1) ? ua : static_cast<uint32_t>(a / b);
        break;
    case 5: r = ua + ub; break;
    case 6: r = ua - ub; break;
    case 7: r = a < b; break;
    case 8: r = a <= b; break;
    case 9: r = a > b; break;
    case 10: r = a >= b; break;
    case 11: r = a == b; break;
    case 12: r = a != b; break;
    case 13: r = ua & ub; break;
    case 14: r = ua ^ ub; break;
    case 15: r = ua | ub; break;
    case 16: r = a != 0 && b != 0; break;
    case 17: r = a != 0 || b != 0; break;
    case 18: r = count >= 32 ? 0 : ua << count; break;
    case 19: r = count >= 32 ? 0 : ua >> count; break;
    default: return 33;
    }
    result = static_cast<int32_t>(r);
    return ST_OK;
}

struct Evaluator {
    // The stacks are written before they are read: they are left unset, since
    // clearing 1 KB at every operand would cost more than evaluating it.
    Evaluator(asm_context& c, token& t) : ctx(c), tok(t) {}

    asm_context& ctx;
    token& tok;
    int16_t ops[OPERATOR_STACK_SIZE];
    // The index of the top entry, with -1 for an empty stack. value_top works the same way.
    int op_top = -1;
    int32_t values[VALUE_STACK_SIZE];
    int value_top = -1;

    int push_value(int32_t v) {
        if (value_top >= VALUE_STACK_SIZE - 1) return 27;
        values[++value_top] = v;
        return ST_OK;
    }

    int apply(int16_t code) {
        if (code < 0 || code >= OPERATOR_COUNT) return 32;
        if (kOperators[code].op_class == UNARY) {
            if (value_top < 0) return 28;
            values[value_top] = unary_value(code, values[value_top]);
            return ST_OK;
        }
        if (value_top < 1) return 28;
        int32_t r = 0;
        if (const int status = binary_value(code, values[value_top - 1], values[value_top], r); status != ST_OK)
            return status;
        --value_top;
        values[value_top] = r;
        return ST_OK;
    }

    // Applies the pending operators from the top down to the caller's floor; entries at or below
    // it belong to an enclosing expression and must stay.
    int reduce_above(int floor) {
        while (op_top > floor) {
            int status = apply(ops[op_top--]);
            if (status != ST_OK) return status;
        }
        return ST_OK;
    }

    int call_function(int16_t code, int args) {
        int first = value_top - args + 1;
        int32_t v = values[first];
        // Collapses all arguments into the slot of the first, which later receives the result, so
        // a call leaves exactly one value behind.
        value_top = first;
        if (code < 1 || code > 11) return 30;
        if (args != 1) return 29;
        uint32_t u = static_cast<uint32_t>(v);
        uint32_t r = 0;
        switch (code) {
        case 1: case 4: r = (u >> 8) & 0xFF; break;
        case 2: case 3: r = u & 0xFF; break;
        case 5: r = (u >> 16) & 0xFF; break;
        case 6: r = (u >> 24) & 0xFF; break;
        case 7: r = (u >> 16) & 0x3F; break;
        case 8:
            // A negative shift count would be undefined, so it is refused here; the upper end is
            // handled by the next test.
            if (v < 0) return 50;
            // Powers past 2^31 leave the 32 bits, like a shift by 32 or more.
            r = v >= 32 ? 0 : 1u << v;
            break;
        case 9:
            // Zero has no set bit, and without this test the loop below would never end.
            if (u == 0) return 63;
            // Finds the highest set bit, which rounds down: 10 needs 28 shifts to reach the top,
            // and 31 - 28 gives 3.
            r = 31;
            while (!(u & 0x80000000u)) {
                u <<= 1;
                --r;
            }
            break;
        case 10: r = u & 0xFFFF; break;
        default: r = (u >> 16) & 0xFFFF; break;
        }
        values[value_top] = static_cast<int32_t>(r);
        return ST_OK;
    }

    // The first character of the next token.
    char next_char() const {
        const char* p = ctx.line_buffer + ctx.scan_pos;
        while (*p == ' ') ++p;
        return *p;
    }

    // tok holds a name and a '(' follows it.
    int function_call(bool too_long) {
        // Looked up while the token still holds the name.
        symbol* fn = too_long ? nullptr : ctx.symbols.sym_lookup(tok.text, SYM_FUNCTION, tok.hash);
        scan_token(ctx, tok);
        if (!fn) return 43;
        int args = 0;
        do {
            scan_token(ctx, tok);
            int status = parse();
            if (status != ST_OK) return status;
            ++args;
        } while (tok.kind == TK_COMMA);
        if (tok.kind != TK_RPAREN) return 31;
        int status = call_function(static_cast<int16_t>(fn->info), args);
        if (status != ST_OK) return status;
        scan_after_operand(ctx, tok);
        return ST_OK;
    }

    int operand(int floor, bool& done) {
        (void)floor;
        done = false;
        switch (tok.kind) {
        case TK_NOT:
        case TK_TILDE:
        case TK_MINUS: {
            if (op_top >= OPERATOR_STACK_SIZE - 1) return 38;
            ops[++op_top] = tok.kind == TK_NOT ? 0 : tok.kind == TK_TILDE ? 1 : 2;
            scan_token(ctx, tok);
            return ST_OK;  // still in operand position
        }
        case TK_LPAREN: {
            scan_token(ctx, tok);
            int status = parse();
            if (status != ST_OK) return status;
            if (tok.kind != TK_RPAREN) return 41;
            scan_after_operand(ctx, tok);
            done = true;
            return ST_OK;
        }
        case TK_IDENT: {
            // A name is a variable unless a '(' follows it.
            if (next_char() == '(') {
                const int status = function_call(name_too_long(tok));
                done = true;
                return status;
            }
            int32_t v = 0;
            if (const int status = variable_value(ctx, tok, v); status != ST_OK) return status;
            if (value_top >= VALUE_STACK_SIZE - 1) return 27;
            values[++value_top] = v;
            done = true;
            return ST_OK;
        }
        case TK_NUMBER: {
            int status = push_value(tok.value);
            if (status != ST_OK) return status;
            scan_after_operand(ctx, tok);
            done = true;
            return ST_OK;
        }
        default:
            return 36;
        }
    }

    static int binary_code(int16_t kind) {
        // The bounds test lets kinds without a table entry count as no operator, which ends the
        // expression instead of reading outside the array.
        return kind >= 0 && kind < TOKEN_KIND_LIMIT ? kBinaryCode[static_cast<size_t>(kind)] : -1;
    }

    // One expression whose reductions stop at the operator-stack top on entry; with
    // first_taken its first operand is on the value stack already.
    int parse(bool first_taken = false) {
        const int floor = op_top;
        for (;;) {
            bool done = first_taken;
            first_taken = false;
            while (!done) {
                int status = operand(floor, done);
                if (status != ST_OK) return status;
            }
            int code = binary_code(tok.kind);
            if (code < 0) return reduce_above(floor);
            int p = kOperators[code].precedence;
            while (op_top > floor && kOperators[ops[op_top]].precedence >= p) {
                int status = apply(ops[op_top--]);
                if (status != ST_OK) return status;
            }
            if (op_top >= OPERATOR_STACK_SIZE - 1) return 38;
            ops[++op_top] = static_cast<int16_t>(code);
            scan_token(ctx, tok);
        }
    }
};

// Walks an expression by the same grammar as the evaluator but looks up no names and computes
// nothing, so undefined symbols and division by zero pass. The token ends on the first one after
// the expression. An error inside a nested expression is reported as 36 whatever its cause.
int skip_expression(asm_context& ctx, token& tok) {
    for (;;) {
        while (tok.kind == TK_NOT || tok.kind == TK_TILDE || tok.kind == TK_MINUS) scan_token(ctx, tok);
        if (tok.kind == TK_LPAREN) {
            scan_token(ctx, tok);
            if (skip_expression(ctx, tok) != ST_OK) return 36;
            if (tok.kind != TK_RPAREN) return 41;
            scan_token(ctx, tok);
        } else if (tok.kind == TK_IDENT) {
            if (scan_token(ctx, tok) == TK_LPAREN) {
                do {
                    scan_token(ctx, tok);
                    if (skip_expression(ctx, tok) != ST_OK) return 36;
                } while (tok.kind == TK_COMMA);
                if (tok.kind != TK_RPAREN) return 31;
                scan_token(ctx, tok);
            }
        } else if (tok.kind == TK_NUMBER) {
            scan_token(ctx, tok);
        } else {
            return 36;
        }
        // The operator table is shared with the evaluator, so both agree on where an expression
        // ends.
        if (Evaluator::binary_code(tok.kind) < 0) return ST_OK;
        scan_token(ctx, tok);
    }
}

// Blanks of a line as it lies in the source: white space but the line end, which
// read_line makes spaces of.
constexpr bool source_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r' && c != '\n'); }

// A number at p in one of scan_plain_number's forms with nothing of a name or a number
// behind it (that would make another token of its digits), p moved behind it.
bool source_number(const char*& p, int32_t& v) {
    const char* q = p;
    uint32_t u = static_cast<uint32_t>(*q - '0');
    if (u >= 1 && u <= 9) {
        // Up to nine digits: the tokenizer's own quick form.
        const char* const last = q + 9;
        for (uint32_t d; ++q < last && (d = static_cast<uint32_t>(*q - '0')) <= 9;) u = u * 10 + d;
        v = static_cast<int32_t>(u);
    } else {
        int end = 0;
        if (!scan_plain_number(q, end, v)) return false;
        q += end;
    }
    const unsigned char c = static_cast<unsigned char>(*q);
    p = q;
    return !kNameLower[c] && c != '$';
}

// The binary operator at p as the tokenizer reads it: its code and its length, or -1.
// The byte behind p is read only behind an operator's first character.
int source_operator(const char* p, int& length) {
    length = 1;
    auto pair = [&](char with, int longer, int alone) {
        if (p[1] != with) return alone;
        length = 2;
        return longer;
    };
    switch (*p) {
    case '*': return 3;
    case '/': return 4;
    case '+': return 5;
    case '-': return 6;
    case '<': return p[1] == '=' ? pair('=', 8, 7) : pair('<', 18, 7);
    case '>': return p[1] == '=' ? pair('=', 10, 9) : pair('>', 19, 9);
    case '=': return pair('=', 11, -1);
    case '!': return pair('=', 12, -1);
    case '&': return pair('&', 16, 13);
    case '^': return 14;
    case '|': return pair('|', 17, 15);
    default: return -1;
    }
}

// An expression read where its line lies in the source, without the tokenizer: numbers
// in their plain forms, names of values, the operators and parentheses, taken as the
// tokenizer and the evaluator take them, over stacks that never reach the evaluator's
// bounds. Anything else (a function, a name not known, a division by zero, a deep or a
// long expression, any other character) gives up and leaves the expression to the
// evaluator, which reports what it finds. Returns the byte behind it or null.
const char* eval_in_place(asm_context& ctx, const char* p, token& tok, int32_t& result) {
    constexpr int DEPTH = 32;
    // The operator stack holds codes and their precedences; a '(' has the precedence 0,
    // below every operator's, so that reductions stop at it.
    constexpr int16_t OPEN = -1;
    int32_t values[DEPTH];
    int16_t ops[DEPTH];
    int8_t precedences[DEPTH];
    int value_top = -1, op_top = -1;
    auto push = [&](int16_t code) __attribute__((always_inline)) {
        if (op_top == DEPTH - 1) return false;
        ops[++op_top] = code;
        precedences[op_top] = static_cast<int8_t>(code == OPEN ? 0 : kOperators[code].precedence);
        return true;
    };
    auto reduce = [&](int precedence) __attribute__((always_inline)) {
        for (; op_top >= 0 && precedences[op_top] >= precedence; --op_top) {
            const int code = ops[op_top];
            if (code < FIRST_BINARY) {
                values[value_top] = unary_value(code, values[value_top]);
            } else {
                --value_top;
                if (binary_value(code, values[value_top], values[value_top + 1], values[value_top]) != ST_OK)
                    return false;
            }
        }
        return true;
    };
    for (;;) {
        // An operand, behind its unary operators and opening parentheses.
        for (;;) {
            while (source_blank(static_cast<unsigned char>(*p))) ++p;
            const char c = *p;
            int16_t code;
            if (c == '(') code = OPEN;
            else if (c == '-') code = 2;
            else if (c == '~') code = 1;
            else if (c == '!') code = 0;
            else break;
            if (!push(code)) return nullptr;
            ++p;
        }
        if (value_top == DEPTH - 1) return nullptr;
        int32_t& v = values[++value_top];
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= '0' && c <= '9') || c == '$') {
            if (!source_number(p, v)) return nullptr;
        } else if (kNameLower[c]) {
            // A name as the tokenizer scans it, looked up as a variable; one longer than
            // a lookup takes is never found.
            uint32_t hash = NAME_HASH_SEED;
            int n = 0;
            for (unsigned char d; (d = kNameLower[static_cast<unsigned char>(*p)]); ++p) {
                if (n == NAME_LOOKUP_LENGTH) return nullptr;
                tok.text[n++] = static_cast<char>(d);
                hash = name_hash_step(hash, d);
            }
            tok.text[n] = '\0';
            while (source_blank(static_cast<unsigned char>(*p))) ++p;
            // A function's name.
            if (*p == '(') return nullptr;
            symbol* var = ctx.symbols.sym_lookup(tok.text, SYM_VARIABLE, hash);
            if (!var) return nullptr;
            if (var->info == SV_PC) var->value = ctx.cseg_counter;
            v = var->value;
        } else {
            return nullptr;
        }
        // Closing parentheses, then a binary operator or the expression's end.
        for (;;) {
            while (source_blank(static_cast<unsigned char>(*p))) ++p;
            if (*p != ')') break;
            if (!reduce(1) || op_top < 0) return nullptr;
            --op_top;
            ++p;
        }
        int length = 1;
        const int code = source_operator(p, length);
        if (code < 0) {
            if (!reduce(1) || op_top >= 0) return nullptr;
            result = values[0];
            return p;
        }
        if (!reduce(kOperators[code].precedence) || !push(static_cast<int16_t>(code))) return nullptr;
        p += length;
    }
}

}  // namespace

int expr_skip(asm_context& ctx, token& tok) { return skip_expression(ctx, tok); }

// In insertion order.
constexpr function_row kFunctions[FUNCTION_COUNT] = {
    {"high", 1}, {"low", 2},  {"byte1", 3}, {"byte2", 4}, {"byte3", 5},  {"byte4", 6},
    {"page", 7}, {"log2", 9}, {"exp2", 8},  {"lwrd", 10}, {"hwrd", 11},
};

int expr_init_functions(asm_context& ctx) {
    for (const function_row& f : kFunctions)
        if (!ctx.symbols.sym_insert_new(f.name, SYM_FUNCTION, f.code, 0)) return ST_DUPLICATE;
    return ST_OK;
}

int expr_eval(asm_context& ctx, token& tok, int32_t& result) {
    Evaluator ev(ctx, tok);
    // Most operands are one number or one name: no stacks for them.
    bool first_taken = false;
    if (tok.kind == TK_NUMBER || (tok.kind == TK_IDENT && ev.next_char() != '(')) {
        int32_t v = tok.value;
        if (tok.kind == TK_NUMBER) {
            scan_after_operand(ctx, tok);
        } else if (const int status = variable_value(ctx, tok, v); status != ST_OK) {
            return status;
        }
        if (Evaluator::binary_code(tok.kind) < 0) {
            result = v;
            return ST_OK;
        }
        ev.values[++ev.value_top] = v;
        first_taken = true;
    }
    int status = ev.parse(first_taken);
    if (status != ST_OK) return status;
    if (ev.op_top >= 0) return 37;
    if (ev.value_top > 0) return 24;
    if (ev.value_top < 0) return 40;
    result = ev.values[0];
    return ST_OK;
}

int expr_eval_at(asm_context& ctx, token& tok, int32_t& result) {
    const char* const s = ctx.line_buffer;
    int p = ctx.scan_pos;
    int32_t v;
    if (scan_plain_number(s, p, v)) {
        int q = p;
        while (s[q] == ' ') ++q;
        if (s[q] == '\0' || s[q] == ',') {
            ctx.scan_pos = p;
            scan_after_operand(ctx, tok);
            result = v;
            return ST_OK;
        }
    }
    scan_token(ctx, tok);
    return expr_eval(ctx, tok, result);
}

const char* expr_eval_source(asm_context& ctx, const char* text, token& scratch, int32_t& result) {
    return eval_in_place(ctx, text, scratch, result);
}

}  // namespace tev

// Expression evaluator: operator precedence over an operator and a value stack.
#include "expressions.h"

#include <array>
#include <cstring>

#include "reader.h"

namespace tev {

namespace {

constexpr int OPERATOR_STACK_SIZE = 100;
constexpr int VALUE_STACK_SIZE = 200;
constexpr int NAME_LOOKUP_LENGTH = 32;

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
static_assert(sizeof kOperators / sizeof kOperators[0] == 20);
constexpr int FIRST_BINARY = 3;
constexpr int OPERATOR_COUNT = sizeof kOperators / sizeof kOperators[0];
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
    symbol* var = name_too_long(tok) ? nullptr : ctx.symbols.sym_lookup(tok.text, SYM_VARIABLE, tok.hash);
    scan_after_operand(ctx, tok);
    if (!var) return 44;
    if (var->info == SV_PC) var->value = ctx.cseg_counter;
    value = var->value;
    return ST_OK;
}

struct Evaluator {
    // The stacks are written before they are read: they are left unset, since
    // clearing 1 KB at every operand would cost more than evaluating it.
    Evaluator(asm_context& c, token& t) : ctx(c), tok(t) {}

    asm_context& ctx;
    token& tok;
    int16_t ops[OPERATOR_STACK_SIZE];
    int op_top = -1;
    int32_t values[VALUE_STACK_SIZE];
    int value_top = -1;

    int push_value(int32_t v) {
        if (value_top >= VALUE_STACK_SIZE - 1) return 27;
        values[++value_top] = v;
        return ST_OK;
    }

    int apply(int16_t code) {
        if (code < 0 || code >= static_cast<int16_t>(sizeof kOperators / sizeof kOperators[0])) return 32;
        const Operator& op = kOperators[code];
        if (op.op_class == UNARY) {
            if (value_top < 0) return 28;
            uint32_t v = static_cast<uint32_t>(values[value_top]);
            switch (code) {
            case 0: v = v == 0; break;
            case 1: v = ~v; break;
            default: v = 0u - v; break;
            }
            values[value_top] = static_cast<int32_t>(v);
            return ST_OK;
        }
        if (value_top < 1) return 28;
        int32_t a = values[value_top - 1], b = values[value_top];
        uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
        uint32_t r = 0;
        switch (op.op_class) {
        case ARITHMETIC:
            if (code == 3) r = ua * ub;
            else if (code == 4) {
                if (b == 0) return 25;
                // The one quotient that does not fit wraps like the rest.
                r = (a == INT32_MIN && b == -1) ? ua : static_cast<uint32_t>(a / b);
            } else if (code == 5) r = ua + ub;
            else r = ua - ub;
            break;
        case COMPARISON:
            switch (code) {
            case 7: r = a < b; break;
            case 8: r = a <= b; break;
            case 9: r = a > b; break;
            case 10: r = a >= b; break;
            case 11: r = a == b; break;
            default: r = a != b; break;
            }
            break;
        case BITWISE: {
            unsigned count = ub & 0xFF;
            switch (code) {
            case 13: r = ua & ub; break;
            case 14: r = ua ^ ub; break;
            case 15: r = ua | ub; break;
            // Counts of 32 and more shift every bit out.
            case 18: r = count >= 32 ? 0 : ua << count; break;
            default: r = count >= 32 ? 0 : ua >> count; break;
            }
            break;
        }
        case LOGICAL:
            r = code == 16 ? (a != 0 && b != 0) : (a != 0 || b != 0);
            break;
        default:
            return 33;
        }
        --value_top;
        values[value_top] = static_cast<int32_t>(r);
        return ST_OK;
    }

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
            if (v < 0) return 50;
            // Powers past 2^31 leave the 32 bits, like a shift by 32 or more.
            r = v >= 32 ? 0 : 1u << v;
            break;
        case 9:
            if (u == 0) return 63;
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
        if (Evaluator::binary_code(tok.kind) < 0) return ST_OK;
        scan_token(ctx, tok);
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

}  // namespace tev

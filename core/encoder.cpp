// Operand parsing and instruction encoding.
#include "encoder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "devices.h"
#include "expressions.h"
#include "instructions.h"
#include "reader.h"

namespace tev {

using namespace operand_steps;

// Each class is one row of steps; commas are steps of their own.
constexpr class_steps kClassSteps[OP_CLASS_COUNT] = {
    {OP_NONE, {END}},
    {OP_FIXED, {END}},
    {OP_RD_RR, {REG_RD, COMMA, REG_RR, END}},
    {OP_RD, {REG_RD, END}},
    {OP_RD_TWICE, {REG_RD, END}},
    {OP_RDH_K, {REG_RD_HIGH, COMMA, IMM8, END}},
    {OP_RDH, {REG_RD_HIGH, END}},
    {OP_RDH_RRH, {REG_RD_HIGH, COMMA, REG_RR_HIGH, END}},
    {OP_RDM_RRM, {REG_RD_MID, COMMA, REG_RR_MID, END}},
    {OP_PAIR_PAIR, {PAIR_FIRST, COMMA, PAIR_SECOND, END}},
    {OP_WPAIR_K6, {PAIR_FIRST, COMMA, IMM6, END}},
    {OP_RD_IO, {REG_RD, COMMA, IO6, END}},
    {OP_IO_RR, {IO6, COMMA, REG_RD, END}},
    {OP_IO5_BIT, {IO5, COMMA, BIT_FIELD3, END}},
    // The register's bit fills three bits: the fourth is the opcode's own.
    {OP_RD_BIT, {REG_RD, COMMA, BIT_FIELD3, END}},
    {OP_SBIT, {BIT_FIELD3_HIGH, END}},
    {OP_SBIT_BRANCH, {BIT_FIELD3, COMMA, BRANCH7, END}},
    {OP_BRANCH, {BRANCH7, END}},
    {OP_RJUMP, {RJUMP12, END}},
    {OP_JUMP, {JUMP22, END}},
    {OP_LD, {REG_RD, COMMA, POINTER, END}},
    {OP_ST, {POINTER, COMMA, REG_RD, END}},
    {OP_LDD, {REG_RD, COMMA, DISP, END}},
    {OP_STD, {DISP, COMMA, REG_RD, END}},
    {OP_LDS, {REG_RD, COMMA, ADDR16, END}},
    {OP_STS, {ADDR16, COMMA, REG_RD, END}},
    {OP_LPM, {OPTIONAL_OPERANDS, REG_RD, COMMA, LPM_Z}},
};

namespace {

// The table is indexed directly by op_class, so row i must describe class i. A right count alone
// would not catch two swapped rows.
constexpr bool class_rows_in_order() {
    for (int i = 0; i < OP_CLASS_COUNT; ++i)
        if (kClassSteps[i].op_class != i) return false;
    return true;
}
static_assert(class_rows_in_order());

// The symbol table's hash of each numbered register's name.
constexpr auto kRegisterHashes = [] {
    std::array<uint32_t, 32> t {};
    for (int n = 0; n < 32; ++n) {
        uint32_t h = NAME_HASH_SEED;
        for (const char* c = kRegisterNames[n]; *c; ++c) h = name_hash_step(h, static_cast<unsigned char>(*c));
        t[static_cast<size_t>(n)] = h;
    }
    return t;
}();

constexpr bool is_decimal(char c) { return c >= '0' && c <= '9'; }
// A character that continues a name, as the tokenizer reads names.
constexpr bool is_name_part(char c) {
    return is_decimal(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr int ILLEGAL = 13;
constexpr int MISSING = 9;
constexpr int OUT_OF_REACH = 45;
constexpr int32_t WRAP_WORDS = 4096;

struct Encoder {
    asm_context& ctx;
    token& tok;
    const mnemonic_row& row;
    int16_t in_macro;
    // Added to a target only when that target begins with a label of the macro being expanded.
    int32_t macro_start;
    int16_t wrap;
    // Bound to ctx.instr_word, so a base code assigned there after construction is seen by the
    // steps that follow.
    uint16_t& w;

    // The first operand and the steps after an operand may be taken from the line
    // itself, past the tokenizer: then tok is behind and scanned only when a step needs it.
    bool scanned = true;
    bool comma_taken = false;

    void load() {
        if (scanned) return;
        scan_token(ctx, tok);
        scanned = true;
    }

    // The entry of register n (r0 to r31).
    symbol* numbered_register(int n) {
        if (symbol* r = ctx.numbered_registers[n]) return r;
        return ctx.symbols.sym_lookup(kRegisterNames[n], SYM_REGISTER, kRegisterHashes[n]);
    }

    symbol* register_symbol() {
        if (tok.kind != TK_IDENT) return nullptr;
        // The tokenizer gives names in lower case.
        const char* const t = tok.text;
        if (t[0] == 'r' && is_decimal(t[1])) {
            if (t[2] == '\0') return numbered_register(t[1] - '0');
            const int n = (t[1] - '0') * 10 + (t[2] - '0');
            if (t[1] != '0' && is_decimal(t[2]) && t[3] == '\0' && n < 32) return numbered_register(n);
        }
        return ctx.symbols.sym_lookup(tok.text, SYM_REGISTER, tok.hash);
    }

    // After an operand that ends at scan_pos: a comma the next step wants is taken
    // here, anything else is scanned.
    void after_operand(Step next) {
        if (next == COMMA) {
            int p = ctx.scan_pos;
            while (ctx.line_buffer[p] == ' ') ++p;
            if (ctx.line_buffer[p] == ',') {
                ctx.scan_pos = p + 1;
                scanned = false;
                comma_taken = true;
                return;
            }
        }
        scan_after_operand(ctx, tok);
    }

    // A register named by its number (r0 to r31, as the tokenizer would take the name)
    // where the line stands; null when something else stands there.
    symbol* register_in_line(int& end) {
        const char* const s = ctx.line_buffer;
        int p = ctx.scan_pos;
        while (s[p] == ' ') ++p;
        if ((s[p] | 0x20) != 'r' || !is_decimal(s[p + 1])) return nullptr;
        int n = s[p + 1] - '0', q = p + 2;
        // "r05" is a name of its own.
        if (is_decimal(s[q]) && n != 0) n = n * 10 + (s[q++] - '0');
        if (n >= 32 || is_name_part(s[q])) return nullptr;
        end = q;
        return numbered_register(n);
    }

    int op_reg(Step mode, Step next) {
        symbol* r;
        int end = 0;
        if (scanned) {
            r = register_symbol();
        } else {
            r = register_in_line(end);
            if (!r) {
                load();
                r = register_symbol();
            }
        }
        if (!r || r->info < 0 || r->info >= 32) {
            load();
            return ILLEGAL;
        }
        if (!scanned) ctx.scan_pos = end;
        const int n = r->info;
        const bool fits = mode == REG_RD || mode == REG_RR ||
                          (n >= 16 && (mode == REG_RD_HIGH || mode == REG_RR_HIGH || n <= 23));
        if (!fits) {
            // As read before the failure: tok on what follows the register.
            scanned = false;
            load();
            return ILLEGAL;
        }
        switch (mode) {
        case REG_RD: w |= static_cast<uint16_t>(n << 4); break;
        case REG_RR: w |= static_cast<uint16_t>(((n & 0x10) << 5) | (n & 0x0F)); break;
        case REG_RD_HIGH:
        case REG_RD_MID: w |= static_cast<uint16_t>((n - 16) << 4); break;
        default: w |= static_cast<uint16_t>(n - 16); break;  // REG_RR_HIGH, REG_RR_MID
        }
        scanned = true;
        after_operand(next);
        return ST_OK;
    }

    // The field takes the value's low bits; one outside low..high is noted for a warning.
    void masked(int32_t v, int32_t low, int32_t high) {
        if (v >= low && v <= high) return;
        ctx.instr_range.pending = true;
        ctx.instr_range.value = v;
        ctx.instr_range.low = low;
        ctx.instr_range.high = high;
    }

    // The value of the operand at tok, or where the line stands when tok is behind.
    int value(int32_t& v) {
        if (scanned) return expr_eval(ctx, tok, v);
        scanned = true;
        return expr_eval_at(ctx, tok, v);
    }

    int value_in(int32_t& v, int32_t low, int32_t high) {
        int status = value(v);
        if (status != ST_OK) return status;
        return (v < low || v > high) ? ILLEGAL : ST_OK;
    }

    int op_numeric(Step step) {
        int32_t v = 0;
        int status;
        switch (step) {
        case BIT_FIELD3:
            if ((status = value_in(v, 0, 7)) != ST_OK) return status;
            w |= static_cast<uint16_t>(v);
            return ST_OK;
        case BIT_FIELD3_HIGH:
            if ((status = value_in(v, 0, 7)) != ST_OK) return status;
            w |= static_cast<uint16_t>(v << 4);
            return ST_OK;
        case IMM8:
            if ((status = value(v)) != ST_OK) return status;
            masked(v, -128, 255);
            w |= static_cast<uint16_t>(((v & 0xF0) << 4) | (v & 0x0F));
            return ST_OK;
        case IMM6:
            if ((status = value_in(v, 0, 63)) != ST_OK) return status;
            w |= static_cast<uint16_t>(((v & 0x30) << 2) | (v & 0x0F));
            return ST_OK;
        case IO6:
            if ((status = value_in(v, 0, 63)) != ST_OK) return status;
            w |= static_cast<uint16_t>(((v & 0x30) << 5) | (v & 0x0F));
            return ST_OK;
        case IO5:
            if ((status = value_in(v, 0, 31)) != ST_OK) return status;
            w |= static_cast<uint16_t>(v << 3);
            return ST_OK;
        default:  // ADDR16
            if ((status = value_in(v, 0, 65535)) != ST_OK) return status;
            ctx.instr_word2 = static_cast<uint16_t>(v);
            ctx.instr_two_words = 1;
            return ST_OK;
        }
    }

    // The pointer, pair and target forms are kept out of line: the step loop then saves
    // fewer registers for the register and number operands most statements have.
    [[gnu::noinline]] int op_pointer() {
        const bool store = row.op_class == OP_ST;
        char form[4] = {};
        int reg;
        if (tok.kind == TK_IDENT) {
            symbol* r = register_symbol();
            if (!r) return ILLEGAL;
            reg = r->info;
            scan_after_operand(ctx, tok);
            if (tok.kind == TK_PLUS) {
                w |= 0x0001;
                scan_after_operand(ctx, tok);
                form[1] = '+';
            } else if (reg != REG_X) {
                w &= static_cast<uint16_t>(~0x1000);
            }
        } else if (tok.kind == TK_MINUS) {
            scan_token(ctx, tok);
            symbol* r = register_symbol();
            if (!r) return ILLEGAL;
            reg = r->info;
            scan_after_operand(ctx, tok);
            w |= 0x0002;
            form[0] = '-';
        } else {
            return ILLEGAL;
        }
        char letter;
        switch (reg) {
        case REG_Z: letter = 'Z'; break;
        case REG_Y: w |= 0x0008; letter = 'Y'; break;
        case REG_X: w |= 0x000C; letter = 'X'; break;
        default: return ILLEGAL;
        }
        if (form[0] == '-') form[1] = letter;
        else {
            form[1] = form[1] ? '+' : '\0';
            form[0] = letter;
        }
        // Plain Z is there on every device.
        if (!(letter == 'Z' && std::strcmp(form, "Z") == 0)) device_check_pointer(ctx, store, form);
        return ST_OK;
    }

    [[gnu::noinline]] int op_disp() {
        symbol* r = register_symbol();
        if (!r || (r->info != REG_Z && r->info != REG_Y)) return ILLEGAL;
        if (r->info == REG_Y) w |= 0x0008;
        scan_token(ctx, tok);
        if (tok.kind == TK_PLUS) scan_token(ctx, tok);
        int32_t q = 0;
        int status = value_in(q, 0, 63);
        if (status != ST_OK) return status;
        w |= static_cast<uint16_t>(((q & 0x20) << 8) | ((q & 0x18) << 7) | (q & 0x07));
        return ST_OK;
    }

    [[gnu::noinline]] int op_lpm_z() {
        symbol* r = register_symbol();
        if (!r) return ILLEGAL;
        int reg = r->info;
        scan_after_operand(ctx, tok);
        bool plus = false;
        if (tok.kind == TK_PLUS) {
            w |= 0x0001;
            plus = true;
            scan_after_operand(ctx, tok);
        }
        if (reg != REG_Z) return ILLEGAL;
        device_check_lpm(ctx, row.table_code == 0x95D8, plus ? "Z+" : "Z");
        return ST_OK;
    }

    [[gnu::noinline]] int op_pair(bool first) {
        symbol* r = register_symbol();
        if (!r) return ILLEGAL;
        int low = r->info, high = -1;
        scan_after_operand(ctx, tok);
        if (tok.kind == TK_COLON) {
            scan_token(ctx, tok);
            symbol* r2 = register_symbol();
            if (!r2) return ILLEGAL;
            high = low;
            low = r2->info;
            scan_after_operand(ctx, tok);
        }
        if (row.op_class == OP_WPAIR_K6) {
            if (low != 24 && low != 26 && low != 28 && low != 30) return ILLEGAL;
            if (high >= 0 && high != low + 1) return ILLEGAL;
            w |= static_cast<uint16_t>(((low - 24) / 2) << 4);
            return ST_OK;
        }
        if (low < 0 || low > 30 || low % 2 != 0) return ILLEGAL;
        if (high >= 0 && high != low + 1) return ILLEGAL;
        w |= static_cast<uint16_t>(first ? (low / 2) << 4 : low / 2);
        return ST_OK;
    }

    // Macro-local rule: inside an expansion a target name that is a label of
    // the macro reads that label, offset by the expansion's start.
    bool qualify_local_label() {
        // The program counter name is left alone, so it keeps its own meaning inside a macro.
        if (!in_macro || tok.kind != TK_IDENT || std::strcmp(tok.text, "pc") == 0) return false;
        char qualified[TOKEN_TEXT_SIZE];
        const size_t macro = ctx.macro_name.size(), label = std::strlen(tok.text);
        const size_t n = macro + 1 + label;
        // A qualified name longer than any name can be is never a macro label.
        if (n > static_cast<size_t>(NAME_MAX_LENGTH)) return false;
        std::memcpy(qualified, ctx.macro_name.data(), macro);
        qualified[macro] = '.';
        std::memcpy(qualified + macro + 1, tok.text, label + 1);
        const uint32_t hash = sym_name_hash(qualified);
        if (!ctx.symbols.sym_lookup(qualified, SYM_VARIABLE, hash)) return false;
        // Text and hash are replaced together because the expression evaluator looks the name up
        // with the token's hash. Nothing in the token changes unless the qualified name was found.
        std::memcpy(tok.text, qualified, n + 1);
        tok.hash = hash;
        return true;
    }

    // The token must be qualified before evaluation, which consumes it. Only the leading token is
    // tested, and the start address is added once to the finished result, using unsigned
    // arithmetic so that it wraps.
    int target(int32_t& t, bool& local) {
        local = qualify_local_label();
        int status = expr_eval(ctx, tok, t);
        if (status != ST_OK) return status;
        if (local) t = static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(macro_start));
        return ST_OK;
    }

    [[gnu::noinline]] int op_jump22() {
        int32_t t = 0;
        bool local;
        int status = target(t, local);
        if (status != ST_OK) return status;
        masked(t, 0, 0x3FFFFF);
        uint32_t u = static_cast<uint32_t>(t);
        w |= static_cast<uint16_t>(((u >> 17) & 0x1F) << 4 | ((u >> 16) & 1));
        ctx.instr_word2 = static_cast<uint16_t>(u & 0xFFFF);
        ctx.instr_two_words = 1;
        return ST_OK;
    }

    int displacement(int32_t& d) {
        int32_t t = 0;
        bool local;
        int status = target(t, local);
        if (status != ST_OK) return status;
        // Measured from the counter of this instruction itself, not the next one; the callers
        // subtract the remaining 1.
        d = static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(ctx.cseg_counter));
        return ST_OK;
    }

    [[gnu::noinline]] int op_branch7() {
        int32_t d = 0;
        int status = displacement(d);
        if (status != ST_OK) return status;
        if (d < -63 || d > 64) return OUT_OF_REACH;
        w |= static_cast<uint16_t>(((d - 1) & 0x7F) << 3);
        return ST_OK;
    }

    [[gnu::noinline]] int op_rjump12() {
        int32_t d = 0;
        int status = displacement(d);
        if (status != ST_OK) return status;
        // The wrap goes round a memory of 4096 words; on a larger device it would land
        // on a real address far from the target.
        if (wrap && (d > 2048 || d < -2047) && device_flash_words(ctx) <= WRAP_WORDS) {
            if (d > 2048) d -= WRAP_WORDS;
            else d += WRAP_WORDS;
        }
        if (d < -2047 || d > 2048) return OUT_OF_REACH;
        w |= static_cast<uint16_t>((d - 1) & 0x0FFF);
        return ST_OK;
    }

    [[gnu::always_inline]] int run_step(Step step, Step next) {
        switch (step) {
        case COMMA:
            if (comma_taken) {
                comma_taken = false;
                return ST_OK;
            }
            if (tok.kind != TK_COMMA) return MISSING;
            // The next operand is read from the line.
            scanned = false;
            return ST_OK;
        case REG_RD:
        case REG_RR:
        case REG_RD_HIGH:
        case REG_RR_HIGH:
        case REG_RD_MID:
        case REG_RR_MID:
            return op_reg(step, next);
        case BIT_FIELD3:
        case BIT_FIELD3_HIGH:
        case IMM8:
        case IMM6:
        case IO6:
        case IO5:
        case ADDR16:
            return op_numeric(step);
        default: break;
        }
        load();
        switch (step) {
        case POINTER: return op_pointer();
        case DISP: return op_disp();
        case LPM_Z: return op_lpm_z();
        case PAIR_FIRST: return op_pair(true);
        case PAIR_SECOND: return op_pair(false);
        case JUMP22: return op_jump22();
        case BRANCH7: return op_branch7();
        case RJUMP12: return op_rjump12();
        default: return op_numeric(step);
        }
    }
};

// The step of a class at position i, END past its row.
constexpr Step step_at(int op_class, int i) { return i < 4 ? kClassSteps[op_class].steps[i] : END; }

// A class's steps from position I on, unrolled: each step knows its class and the step
// after it when the encoder is built, so no step is looked up or told apart per operand.
template <int C, int I = 0>
int run_steps(Encoder& e) {
    constexpr Step step = step_at(C, I);
    if constexpr (I >= 4 || step == END) {
        return ST_OK;
    } else if constexpr (step == OPTIONAL_OPERANDS) {
        e.load();
        if (e.tok.kind == TK_END || e.tok.kind == TK_BACKSLASH) return ST_OK;
        e.w = e.row.base;
        return run_steps<C, I + 1>(e);
    } else {
        if (const int status = e.run_step(step, step_at(C, I + 1)); status != ST_OK) return status;
        return run_steps<C, I + 1>(e);
    }
}

template <size_t... C>
constexpr auto step_runners(std::index_sequence<C...>) {
    return std::array<int (*)(Encoder&), sizeof...(C)>{&run_steps<static_cast<int>(C)>...};
}
constexpr auto kStepRunners = step_runners(std::make_index_sequence<OP_CLASS_COUNT>());

}  // namespace

int instr_encode(asm_context& ctx, const char* mnemonic, token& tok, int16_t in_macro,
                 int32_t macro_start_address, int16_t wrap_jumps) {
    // An unknown mnemonic gives the same status, 20, as a symbol that has no row.
    symbol* s = ctx.symbols.sym_lookup(mnemonic, SYM_MNEMONIC);
    if (!s) return 20;
    return instr_encode_symbol(ctx, *s, tok, in_macro, macro_start_address, wrap_jumps);
}

int instr_encode_symbol(asm_context& ctx, const symbol& mnemonic, token& tok, int16_t in_macro,
                        int32_t macro_start_address, int16_t wrap_jumps, bool scanned) {
    const uint16_t code = static_cast<uint16_t>(mnemonic.info);
    const mnemonic_row* row = mnemonic.row;
    if (!row) {
        if (!scanned) scan_token(ctx, tok);
        return 20;
    }
    ctx.instr_word = code;
    ctx.instr_two_words = 0;
    ctx.instr_range.pending = false;
    device_check(ctx, *row);
    // Many lines are an instruction without operands: its word is the code.
    if (row->op_class == OP_NONE || row->op_class == OP_FIXED) {
        if (row->base) ctx.instr_word = row->base;
        if (!scanned) scan_after_operand(ctx, tok);
        return ST_OK;
    }

    Encoder e{ctx, tok, *row, in_macro, macro_start_address, wrap_jumps, ctx.instr_word};
    e.scanned = scanned;
    // Aliases and the operand forms start from a base of their own.
    if (row->base && row->op_class != OP_LPM) ctx.instr_word = row->base;

    if (const int status = kStepRunners[static_cast<size_t>(row->op_class)](e); status != ST_OK) return status;
    e.load();

    switch (row->op_class) {
    case OP_RD_TWICE: {
        uint16_t d = ctx.instr_word;
        ctx.instr_word = static_cast<uint16_t>(d | ((d & 0x0100) << 1) | ((d & 0x00F0) >> 4));
        break;
    }
    case OP_RDH: ctx.instr_word |= 0x0F0F; break;
    case OP_RDH_K:
        if (code == 0xCF01) ctx.instr_word ^= 0x0F0F;  // cbr: andi with K inverted
        break;
    default: break;
    }
    return ST_OK;
}

}  // namespace tev

// Data and symbol directives, and the switches that the listing and includes use.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "chunked_pass.h"
#include "conditionals.h"
#include "devices.h"
#include "diagnostics.h"
#include "expressions.h"
#include "host_io.h"
#include "instructions.h"
#include "object_file.h"
#include "reader.h"
#include "run_observer.h"
#include "statements.h"

namespace tev {

namespace {

// Evaluates the expression at arg_token; a failure is reported (11 fatal).
bool evaluate(asm_context& ctx, statement& st, int32_t& value, Outcome& failure) {
    // On success arg_token stands behind the expression, where the callers look for a comma or the
    // end. The failure outcome is written on failure alone, so what the callers put in it
    // beforehand is just an initial value.
    int status = expr_eval(ctx, st.arg_token, value);
    if (status == ST_OK) return true;
    failure = report(ctx, status);
    return false;
}

// A value whose low bits are stored: one outside low..high draws a warning.
void check_fits(asm_context& ctx, int32_t v, int32_t low, int32_t high) {
    if (v < low || v > high) asm_report_range(ctx, v, low, high);
}

Outcome dir_org(asm_context& ctx, statement& st) {
    int32_t v = 0;
    Outcome failure = next_line();
    if (!pass1_value(ctx, st, v, failure)) return failure;
    ctx.counter() = v;
    if (ctx.pass == 1 && ctx.current_segment == Segment::Data && v < 0x60)
        asm_report_warning(ctx, ctx.warning_count, 1, 56);
    return check_end();
}

Outcome dir_segment(asm_context& ctx, Segment segment) {
    // Each segment has its own counter, so coming back to a segment goes on where it was left.
    ctx.current_segment = segment;
    return check_end();
}

Outcome dir_byte(asm_context& ctx, statement& st) {
    if (ctx.pass == 2 && ctx.current_segment == Segment::Code) {
        report(ctx, 6);
        return {Flow::StopRun};
    }
    int32_t v = 0;
    Outcome failure = next_line();
    if (!pass1_value(ctx, st, v, failure)) return failure;
    advance(ctx.counter(), static_cast<uint16_t>(v));
    // Both passes take the same value; pass 2 warns, under the line.
    if (ctx.pass == 2) check_fits(ctx, v, 0, 65535);
    return check_end();
}

// Pass 1 sizing of .dw and .db: items are measured, never evaluated.
struct item_count {
    // A string is one item but as many bytes as it has characters, so .dw sizes by items and .db
    // by bytes.
    int32_t items = 0;
    int32_t bytes = 0;
};

// The count has to match what pass 2 emits, or labels after the line would shift between the
// passes. For "AB",5 it gives 2 items and 3 bytes. An empty list gives zeros, and an item that
// cannot be skipped is counted before the scan stops.
item_count measure_items(asm_context& ctx, statement& st) {
    item_count n;
    token& tok = st.arg_token;
    if (tok.kind == TK_END) return n;
    for (;;) {
        ++n.items;
        if (tok.kind == TK_STRING) {
            n.bytes += static_cast<int32_t>(std::strlen(tok.text));
            scan_token(ctx, tok);
        } else {
            ++n.bytes;
            if (expr_skip(ctx, tok) != ST_OK) return n;
        }
        if (tok.kind != TK_COMMA) return n;
        scan_token(ctx, tok);
    }
}

Outcome data_in_dseg(asm_context& ctx) {
    report(ctx, 5);
    return {Flow::StopRun};
}

// This works on cseg_counter directly, so callers must have dealt with the other segments first.
// The image, the object file and the listing get the same address, taken before the counter moves.
void emit_constant_word(asm_context& ctx, uint16_t word) {
    const int32_t address = ctx.cseg_counter;
    io_write_program(ctx, address, word, WR_DATA);
    obj_write(ctx, ctx.line_number, address, word, WR_DATA);
    ++ctx.constant_word_count;
    list_data_line(ctx, address, {word}, 4);
    advance(ctx.cseg_counter, 1);
}

Outcome dir_dw(asm_context& ctx, statement& st) {
    if (ctx.pass == 2 && ctx.current_segment == Segment::Data) return data_in_dseg(ctx);
    if (ctx.pass == 1) {
        item_count n = measure_items(ctx, st);
        advance(ctx.counter(), static_cast<uint32_t>(n.items) * (ctx.current_segment == Segment::Eeprom ? 2 : 1));
        return check_end();
    }
    for (;;) {
        int32_t v = 0;
        Outcome failure = next_line();
        if (!evaluate(ctx, st, v, failure)) return failure;
        // A warning stands before the word its value goes into, as in .db.
        check_fits(ctx, v, -32768, 65535);
        if (ctx.current_segment == Segment::Eeprom) {
            const uint8_t low = static_cast<uint8_t>(v), high = static_cast<uint8_t>(v >> 8);
            const int32_t at = ctx.eseg_counter;
            io_write_eeprom(ctx, advance(ctx.eseg_counter, 1), low, WR_DATA);
            io_write_eeprom(ctx, advance(ctx.eseg_counter, 1), high, WR_DATA);
            list_data_line(ctx, at, {low, high}, 2);
        } else {
            emit_constant_word(ctx, static_cast<uint16_t>(v));
        }
        if (st.arg_token.kind != TK_COMMA) return check_end();
        scan_token(ctx, st.arg_token);
    }
}

// The bytes of one .db line, packed two to a program word in the code segment.
struct byte_packer {
    // A packer lives for one statement, so an odd last byte never pairs with the first byte of the
    // next .db. The -1 marks an empty slot, since 0 is a valid byte.
    asm_context& ctx;
    int pending = -1;

    void put(uint8_t byte) {
        if (ctx.current_segment == Segment::Eeprom) {
            list_data_line(ctx, ctx.eseg_counter, {byte}, 2);
            io_write_eeprom(ctx, advance(ctx.eseg_counter, 1), byte, WR_DATA);
            return;
        }
        if (pending < 0) {
            pending = byte;
            return;
        }
        // The earlier byte is the low half: 'A' then 'B' gives 0x4241.
        emit_constant_word(ctx, static_cast<uint16_t>(pending | (byte << 8)));
        pending = -1;
    }

    // An odd last byte fills a word of its own with a zero high half.
    void flush() {
        if (pending >= 0) emit_constant_word(ctx, static_cast<uint16_t>(pending));
        pending = -1;
    }
};

Outcome dir_db(asm_context& ctx, statement& st) {
    if (ctx.pass == 2 && ctx.current_segment == Segment::Data) return data_in_dseg(ctx);
    if (ctx.pass == 1) {
        item_count n = measure_items(ctx, st);
        advance(ctx.counter(), static_cast<uint32_t>(ctx.current_segment == Segment::Eeprom ? n.bytes : (n.bytes + 1) / 2));
        return check_end();
    }
    byte_packer packer{ctx};
    for (;;) {
        if (st.arg_token.kind == TK_STRING) {
            for (const char* p = st.arg_token.text; *p; ++p) packer.put(static_cast<uint8_t>(*p));
            scan_token(ctx, st.arg_token);
        } else {
            int32_t v = 0;
            Outcome failure = next_line();
            if (!evaluate(ctx, st, v, failure)) return failure;  // a pending byte is dropped too
            check_fits(ctx, v, -128, 255);
            packer.put(static_cast<uint8_t>(v));
        }
        if (st.arg_token.kind != TK_COMMA) break;
        scan_token(ctx, st.arg_token);
    }
    packer.flush();
    return check_end();
}

// The "= rN" of a .def after its name: 10 without the '=', 47 without a register, else
// ST_OK with the number held to 16 bits (a number beyond r31 is the caller's error).
int read_def_register(asm_context& ctx, token& tok, int16_t& number) {
    if (scan_token(ctx, tok) != TK_ASSIGN) return 10;
    scan_token(ctx, tok);
    if (tok.text[0] != 'r') return 47;
    number = static_cast<int16_t>(std::clamp(std::strtol(tok.text + 1, nullptr, 10), -0x8000L, 0x7FFFL));
    return ST_OK;
}

// Pass 1 keeps what pass 2 will enter, for a chunk of pass 2 that starts below the line;
// one that pass 2 refuses keeps pass 2 whole.
void note_def(asm_context& ctx, token& tok) {
    chunk_plan& plan = *ctx.chunks;
    const std::string name = tok.text;
    int16_t n = 0;
    if (tok.kind != TK_IDENT || read_def_register(ctx, tok, n) != ST_OK || n < 0 || n > 31) plan.refused = true;
    else plan.defs.emplace_back(name, n);
}

Outcome dir_def(asm_context& ctx, statement& st) {
    if (ctx.pass == 1) {
        // Entered in pass 2 only; .ifdef must see it from here on.
        if (st.arg_token.kind == TK_IDENT) ctx.pass1_defs.insert(st.arg_token.text);
        if (ctx.chunks) note_def(ctx, st.arg_token);
        return next_line();
    }
    if (ctx.chunks) ++ctx.chunks->defs_met;
    token& tok = st.arg_token;
    if (tok.kind != TK_IDENT) return report(ctx, 12);
    symbol* reg = ctx.symbols.sym_lookup(tok.text, SYM_REGISTER, tok.hash);
    if (!reg) reg = ctx.symbols.sym_insert_new(tok.text, SYM_REGISTER, 0, 1, tok.hash);
    if (!reg) return report(ctx, ST_DUPLICATE);
    int16_t n = 0;
    if (const int status = read_def_register(ctx, tok, n); status != ST_OK) return report(ctx, status);
    reg->info = n;
    if (n < 0 || n > 31) return report(ctx, 47);
    observe_definition(ctx, *reg);
    return next_line();
}

// "= expression" after a symbol's name: the value is stored when it evaluates. Pass 1
// needs it (later lines of pass 1 use it), so a missing sign is a failure of it too.
Outcome assign(asm_context& ctx, statement& st, symbol& s) {
    Outcome failure = next_line();
    if (pass1_failed(ctx, st, failure)) return failure;
    token& tok = st.arg_token;
    if (scan_token(ctx, tok) != TK_ASSIGN) return pass1_error(ctx, st, 10);
    scan_token(ctx, tok);
    int32_t v = 0;
    const int status = expr_eval(ctx, tok, v);
    if (status != ST_OK) return pass1_error(ctx, st, status);
    s.value = v;
    return next_line();
}

// Whether a name token of the rest of the line is `name`.
bool names_itself(const asm_context& ctx, const char* name) {
    token tok;
    for (int pos = ctx.scan_pos; scan_token_at(ctx.line_buffer, pos, tok) != TK_END;)
        if (tok.kind == TK_IDENT && std::strcmp(tok.text, name) == 0) return true;
    return false;
}

Outcome dir_set(asm_context& ctx, statement& st) {
    token& tok = st.arg_token;
    if (tok.kind != TK_IDENT) return report(ctx, 12);
    symbol* s = ctx.symbols.sym_lookup(tok.text, SYM_VARIABLE, tok.hash);
    if (!s) {
        s = ctx.symbols.sym_insert_new(tok.text, SYM_VARIABLE, SV_SET, 1, tok.hash);
        if (!s) return report(ctx, ST_DUPLICATE);
        s->value = 0;
        if (ctx.pass == 1 && ctx.chunks) {
            ctx.chunks->set_names.push_back(s);
            // Pass 2 reads such a name's final value here, pass 1 the 0 it was just given.
            if (names_itself(ctx, tok.text)) ctx.chunks->refused = true;
        }
    } else if (s->info == SV_EQU || s->info == SV_EQU_TWICE || s->info == SV_EQU_TWICE_SEEN) {
        if (ctx.pass == 1) {
            s->info = SV_EQU_TWICE;
            // Pass 2 tells its first meeting from the others.
            if (ctx.chunks) ctx.chunks->refused = true;
        } else if (s->info == SV_EQU_TWICE_SEEN) report(ctx, 3);
        return next_line();
    } else if (s->info == SV_LABEL) {
        report(ctx, ST_DUPLICATE);
    }
    if (ctx.guess) chunk_guess_set(ctx, *s);
    const Outcome o = assign(ctx, st, *s);
    observe_definition(ctx, *s);
    return o;
}

Outcome dir_equ(asm_context& ctx, statement& st) {
    token& tok = st.arg_token;
    if (tok.kind != TK_IDENT) return report(ctx, 12);
    if (symbol* s = ctx.symbols.sym_insert_new(tok.text, SYM_VARIABLE, SV_EQU, 1, tok.hash)) {
        s->value = 0;
        const Outcome o = assign(ctx, st, *s);
        observe_definition(ctx, *s);
        return o;
    }
    symbol* s = ctx.symbols.sym_lookup(tok.text, SYM_VARIABLE, tok.hash);
    if (!s) return report(ctx, ST_DUPLICATE);  // no room for the entry
    if (ctx.pass == 1) {
        if (s->info == SV_EQU) s->info = SV_EQU_TWICE;
        if (ctx.chunks) ctx.chunks->refused = true;
        return next_line();
    }
    switch (s->info) {
    case SV_SET: return report(ctx, 2);
    case SV_EQU_TWICE_SEEN: return report(ctx, 3);
    case SV_LABEL: return report(ctx, ST_DUPLICATE);
    case SV_EQU_TWICE: s->info = SV_EQU_TWICE_SEEN; break;
    default: break;
    }
    // Pass 2 never computes a constant again: its first line reports what pass 1 could not.
    Outcome failure = next_line();
    pass1_failed(ctx, st, failure);
    return failure;
}

Outcome dir_exit(asm_context&, statement& st) {
    if (st.arg_token.kind != TK_END) return fatal(19);
    return {Flow::EndFile};
}

Outcome dir_device(asm_context& ctx, statement& st) {
    // A failed statement has already been reported, so the rest of its line is dropped without an
    // end check that could add a second message.
    return device_statement(ctx, st.arg_token, ctx.pass) == ST_OK ? check_end() : next_line();
}

// The statements behind a backslash follow the file, at the .include's own line.
Outcome dir_include(asm_context& ctx, statement& st) {
    if (io_include_full(ctx)) return fatal(38);
    if (st.arg_token.kind != TK_STRING) return fatal(18);
    const std::string name = st.arg_token.text;
    token& after = st.arg_token;
    scan_token(ctx, after);
    // Text behind the name is the includer's, reported before its file is left.
    if (after.kind != TK_END && after.kind != TK_BACKSLASH) step_over_garbage(ctx, after);
    const int status = io_push_include(ctx, ctx.line_number, name.c_str(), ctx.pass);
    if (status != ST_OK) return fatal(status);
    if (after.kind == TK_BACKSLASH) keep_line_rest(ctx, ctx.include_stack[ctx.include_depth - 1].rest);
    if (ctx.pass == 1) io_printf(ctx, CH_CONSOLE, "Including  '%s'\n", name.c_str());
    ctx.line_number = 0;
    return next_line();
}

Outcome dir_endm(asm_context& ctx, statement&) {
    if (!ctx.in_macro) return report(ctx, 57);
    macro_end_expansion(ctx);
    return next_line();
}

Outcome dir_listing(asm_context& ctx, int16_t on) {
    if (ctx.chunks) ctx.chunks->listing_seen = true;
    ctx.listing_on = on;
    ctx.listing_saved = on;
    return check_end();
}

// .error, .warning and .message: the source's own text, printed once, in pass 2, as a
// diagnostic of its line; `counter` counts it (none for a message).
Outcome dir_report(asm_context& ctx, statement& st, severity level, int32_t* counter) {
    if (st.arg_token.kind != TK_STRING) return report(ctx, 18);
    if (ctx.pass == 2) {
        diagnostic d = diag_here(ctx, level, MSG_OWN_TEXT);
        d.text = st.arg_token.text;
        diag_raise(ctx, d, diag_route::split);
        if (counter) ++*counter;
    }
    scan_token(ctx, st.arg_token);
    return check_end();
}

struct directive_action {
    int16_t code;
    Outcome (*run)(asm_context&, statement&);
};

constexpr directive_action kActions[] = {
    {DIR_DW, dir_dw},
    {DIR_ORG, dir_org},
    {DIR_DB, dir_db},
    {DIR_DEF, dir_def},
    {DIR_EXIT, dir_exit},
    {DIR_DEVICE, dir_device},
    {DIR_SET, dir_set},
    {DIR_DSEG, [](asm_context& c, statement&) { return dir_segment(c, Segment::Data); }},
    {DIR_CSEG, [](asm_context& c, statement&) { return dir_segment(c, Segment::Code); }},
    {DIR_BYTE, dir_byte},
    {DIR_INCLUDE, dir_include},
    {DIR_MACRO, macro_define},
    {DIR_ENDM, dir_endm},
    {DIR_ESEG, [](asm_context& c, statement&) { return dir_segment(c, Segment::Eeprom); }},
    {DIR_LISTMAC, [](asm_context& c, statement&) {
         c.listmac_on = 1;
         return check_end();
     }},
    {DIR_LIST, [](asm_context& c, statement&) { return dir_listing(c, 1); }},
    {DIR_NOLIST, [](asm_context& c, statement&) { return dir_listing(c, 0); }},
    {DIR_EQU, dir_equ},
    {DIR_IF, dir_if},
    {DIR_IFDEF, dir_ifdef},
    {DIR_IFNDEF, dir_ifndef},
    {DIR_ELIF, dir_elif},
    {DIR_ELSE, dir_else},
    {DIR_ENDIF, dir_endif},
    {DIR_ERROR, [](asm_context& c, statement& st) { return dir_report(c, st, severity::error, c.error_count); }},
    {DIR_WARNING,
     [](asm_context& c, statement& st) { return dir_report(c, st, severity::warning, &c.warning_count); }},
    {DIR_MESSAGE, [](asm_context& c, statement& st) { return dir_report(c, st, severity::note, nullptr); }},
};
static_assert(sizeof kActions / sizeof kActions[0] == 27, "one action per directive code");

// The actions by directive code, for a lookup without a search.
constexpr auto kActionOfCode = [] {
    std::array<Outcome (*)(asm_context&, statement&), DIR_MESSAGE + 1> t {};
    for (const directive_action& a : kActions) t[static_cast<size_t>(a.code)] = a.run;
    return t;
}();

}  // namespace

// Out of the statement loop, whose plain lines stay its own.
[[gnu::noinline]] bool define_equ_in_place(asm_context& ctx, statement& st) {
    // What a definition shows is taken from the line that read_line gives.
    if (ctx.observer) return false;
    token& name = st.stmt_token;
    equ_line line;
    if (!peek_equ_line(ctx, name, line)) return false;
    // A .set line is taken here only where it sets a name that a .set made before: the
    // first of a name, and one that meets a constant or a label, go dir_set's way.
    symbol* again = nullptr;
    if (line.set) {
        again = ctx.symbols.sym_lookup(name.text, SYM_VARIABLE, name.hash);
        if (!again || again->info != SV_SET) return false;
    }
    // The value comes first, and the entry is made only for a line that needs nothing
    // else. dir_equ makes the entry first, so an expression that names it finds the 0
    // that it gives the entry; here that name is not known yet, and dir_equ takes the line.
    int32_t v = 0;
    const char* end = expr_eval_source(ctx, line.expression, st.arg_token, v);
    plain_line taken;
    if (!end || !end_equ_line(line, end, taken)) return false;
    symbol* s = again ? again : ctx.symbols.sym_insert_new(name.text, SYM_VARIABLE, SV_EQU, 1, name.hash);
    if (!s) return false;
    s->value = v;
    take_plain_line(ctx, taken);
    return true;
}

Outcome run_directive(asm_context& ctx, statement& st, int16_t code) {
    if (code >= 0 && static_cast<size_t>(code) < kActionOfCode.size() && kActionOfCode[static_cast<size_t>(code)])
        return kActionOfCode[static_cast<size_t>(code)](ctx, st);
    return report(ctx, 21);
}

}  // namespace tev

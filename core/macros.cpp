// Macros: bodies recorded in pass 1, expanded in pass 2 from the body file.
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "host_io.h"
#include "instructions.h"
#include "reader.h"
#include "run_observer.h"
#include "statements.h"

namespace tev {

namespace {

// Appends a token's text to an argument, numbers as "0x%x"; cut at the slot's size.
void append_argument(char* argument, const token& tok) {
    char number[16];
    const char* text = tok.text;
    if (tok.kind == TK_NUMBER) {
        // "0x%x" of the whole 32-bit value, so that wide constants reach the body intact.
        number[0] = '0';
        number[1] = 'x';
        *io_put_hex(number + 2, static_cast<uint32_t>(tok.value), 1) = '\0';
        text = number;
    }
    size_t used = std::strlen(argument);
    size_t room = MACRO_ARG_SIZE - 1 - used;
    size_t n = std::min(std::strlen(text), room);
    std::memcpy(argument + used, text, n);
    argument[used + n] = '\0';
}

bool is_body_end(asm_context& ctx, const token& tok) {
    if (tok.kind != TK_DIRECTIVE) return false;
    symbol* d = ctx.symbols.sym_lookup(tok.text, SYM_DIRECTIVE, tok.hash);
    return d && d->info == DIR_ENDM;
}

// Adds the words of every statement of a body line, as its expansion emits them: after
// a backslash comes another statement. The tokens are copies, so the caller still sees
// the line's first statement.
void size_body_statements(asm_context& ctx, token stmt, token arg, int32_t& words) {
    for (;;) {
        if (symbol* m = ctx.symbols.sym_lookup(stmt.text, SYM_MNEMONIC, stmt.hash)) words += m->row->words;
        else asm_report_error(ctx, *ctx.error_count, 1, 20);
        while (arg.kind != TK_END && arg.kind != TK_BACKSLASH) scan_token(ctx, arg);
        if (arg.kind != TK_BACKSLASH) return;
        scan_token(ctx, stmt);
        scan_token(ctx, arg);
        if (stmt.kind != TK_IDENT || arg.kind == TK_COLON) return;
    }
}

}  // namespace

Outcome macro_define(asm_context& ctx, statement& st) {
    const int pass = ctx.pass;
    token& name = st.arg_token;
    if (name.kind == TK_END) return fatal(51);
    if (name.kind != TK_IDENT) return fatal(52);
    if (ctx.symbols.sym_lookup(name.text, SYM_MNEMONIC, name.hash)) return fatal(ST_DUPLICATE);

    symbol* macro = nullptr;
    if (pass == 1) {
        if (ctx.symbols.sym_lookup(name.text, SYM_MACRO, name.hash)) return fatal(ST_DUPLICATE);
        macro = ctx.symbols.sym_set(name.text, SYM_MACRO, 0, 1, name.hash);
        // No room for the macro: the run ends, its calls could not be sized.
        if (!macro) return fatal(4);
        macro->value = 0;
        long position = io_tell(ctx, CH_MACROS);
        if (position < 0 || position > INT32_MAX) {
            int32_t uncounted = 0;
            asm_report_error(ctx, uncounted, pass, ST_FILE_ACCESS);
            return fatal(ST_FILE_ACCESS);
        }
        macro->info = static_cast<int32_t>(position);
        ctx.macro_name = name.text;
    }
    // The body's lines come through line_buffer: the .macro line that spells the name is kept.
    const std::string opening = pass == 1 && ctx.observer ? ctx.line_buffer : "";

    const int32_t first_line = ctx.line_number;
    int32_t words = 0;
    for (;;) {
        int status = read_line(ctx, ctx.line_number, ctx.listing_on, pass, ctx.in_macro);
        if (status != ST_OK) return fatal(status);
        token& stmt = st.stmt_token;
        token& arg = st.arg_token;
        scan_token(ctx, stmt);
        if (pass == 2 && stmt.kind == TK_DIRECTIVE && std::strcmp(stmt.text, ".macro") != 0 &&
            std::strcmp(stmt.text, ".endm") != 0 && std::strcmp(stmt.text, ".endmacro") != 0)
            report(ctx, 62);
        scan_token(ctx, arg);
        if (pass == 1) {
            if (stmt.kind == TK_IDENT && arg.kind == TK_COLON) {
                std::string local = ctx.macro_name + "." + stmt.text;
                if (symbol* l = ctx.symbols.sym_insert_new(local.c_str(), SYM_VARIABLE, SV_LABEL, 1)) {
                    l->value = words;
                    observe_definition(ctx, *l);
                } else {
                    asm_report_duplicate_label(ctx);
                    ++ctx.pass1_error_count;
                }
                scan_token(ctx, stmt);
                scan_token(ctx, arg);
            }
            if (stmt.kind == TK_IDENT && arg.kind != TK_COLON) size_body_statements(ctx, stmt, arg, words);
            if (Stream* body = ctx.io_channel[CH_MACROS]) body->write(ctx.listing_line, ctx.listing_length);
        }
        list_source_line(ctx, 10);
        if (stmt.kind == TK_DIRECTIVE && !ctx.symbols.sym_lookup(stmt.text, SYM_DIRECTIVE, stmt.hash)) return fatal(20);
        if (pass == 2 && stmt.kind == TK_IDENT && arg.kind != TK_COLON &&
            ctx.symbols.sym_lookup(stmt.text, SYM_MACRO, stmt.hash))
            return fatal(59);
        if (is_body_end(ctx, stmt)) break;
    }
    if (pass == 1) {
        macro->value = words;
        observe_definition(ctx, *macro, opening.c_str(), first_line, ctx.line_number);
    }
    return next_line();
}

int macro_begin_call(asm_context& ctx, symbol& macro, statement& st) {
    for (auto& argument : ctx.macro_args) argument[0] = '\0';
    token& tok = st.arg_token;
    int index = 0;
    // A backslash ends the arguments, so what follows never reaches the body through
    // the last one; it is assembled after the expansion, as pass 1 sized it.
    if (tok.kind != TK_BACKSLASH) append_argument(ctx.macro_args[0], tok);
    while (tok.kind != TK_END && tok.kind != TK_BACKSLASH) {
        if (index >= MACRO_ARG_COUNT) return 53;
        scan_token(ctx, tok);
        if (tok.kind == TK_COMMA) {
            ++index;
            continue;
        }
        if (index < MACRO_ARG_COUNT && tok.kind != TK_BACKSLASH) append_argument(ctx.macro_args[index], tok);
    }
    if (tok.kind == TK_BACKSLASH) keep_line_rest(ctx, ctx.call_line);
    list_address_line(ctx, ctx.cseg_counter, "   +  ");
    io_seek(ctx, CH_MACROS, macro.info, SEEK_SET);
    ctx.listing_on = (ctx.listing_on == 1 && ctx.listmac_on == 1) ? 1 : 0;
    ctx.in_macro = 1;
    return ST_OK;
}

void macro_end_expansion(asm_context& ctx) {
    io_leave_macro_input(ctx);
    ctx.listing_on = ctx.listing_saved;
    ctx.in_macro = 0;
    ctx.macro_name.clear();
}

}  // namespace tev

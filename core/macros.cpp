// Macros: bodies recorded in pass 1, expanded in pass 2 from the body file.
#include <cstdio>
#include <cstring>

#include "conditionals.h"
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

// The directive code of a token, or -1 when it is no directive.
int32_t directive_code(asm_context& ctx, const token& tok) {
    if (tok.kind != TK_DIRECTIVE) return -1;
    symbol* d = ctx.symbols.sym_lookup(tok.text, SYM_DIRECTIVE, tok.hash);
    return d ? d->info : -1;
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
        // A body goes behind the others, also when pass 1 has just read one to expand it.
        io_seek(ctx, CH_MACROS, 0, SEEK_END);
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
        if (pass == 2 && stmt.kind == TK_DIRECTIVE) {
            const int32_t code = directive_code(ctx, stmt);
            if (code < 0 || !directive_in_body(static_cast<int16_t>(code))) report(ctx, 62);
        }
        scan_token(ctx, arg);
        if (pass == 1) {
            if (stmt.kind == TK_IDENT && arg.kind == TK_COLON) {
                std::string local = ctx.macro_name + "." + stmt.text;
                if (symbol* l = ctx.symbols.sym_insert_new(local.c_str(), SYM_VARIABLE, SV_LABEL, 1)) {
                    l->value = words;
                    if (ctx.chunks) ctx.chunks->body_labels[macro].emplace_back(stmt.text, words);
                    observe_definition(ctx, *l);
                } else {
                    asm_report_duplicate_label(ctx);
                    ++ctx.pass1_error_count;
                }
                scan_token(ctx, stmt);
                scan_token(ctx, arg);
            }
            if (stmt.kind == TK_IDENT && arg.kind != TK_COLON) size_body_statements(ctx, stmt, arg, words);
            // Its size depends on each call's arguments: pass 1 expands every call.
            if (is_conditional_code(directive_code(ctx, stmt))) ctx.conditional_macros.insert(macro);
            if (Stream* body = ctx.io_channel[CH_MACROS]) body->write(ctx.listing_line, ctx.listing_length);
        }
        list_source_line(ctx, 10);
        if (stmt.kind == TK_DIRECTIVE && !ctx.symbols.sym_lookup(stmt.text, SYM_DIRECTIVE, stmt.hash)) return fatal(20);
        if (pass == 2 && stmt.kind == TK_IDENT && arg.kind != TK_COLON &&
            ctx.symbols.sym_lookup(stmt.text, SYM_MACRO, stmt.hash))
            return fatal(59);
        if (directive_code(ctx, stmt) == DIR_ENDM) break;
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
    // Only pass 2 lists, and pass 1 expands only the calls it must size.
    if (ctx.pass == 2) ctx.listing_on = (ctx.listing_on == 1 && ctx.listmac_on == 1) ? 1 : 0;
    ctx.in_macro = 1;
    ctx.conditional_expansion = ctx.conditional_macros.count(&macro) != 0;
    if (ctx.conditional_expansion) {
        // Its local labels lie where pass 1 found them in this very expansion.
        if (ctx.pass == 1) {
            ctx.expansion_labels.emplace_back();
        } else if (ctx.expansion_count < ctx.expansion_labels.size()) {
            for (auto& [label, offset] : ctx.expansion_labels[ctx.expansion_count]) label->value = offset;
            ++ctx.expansion_count;
        }
    }
    return ST_OK;
}

Outcome macro_expand(asm_context& ctx, symbol& macro, statement& st) {
    const char* name = st.stmt_token.text;
    int status = macro_begin_call(ctx, macro, st);
    if (status != ST_OK) return fatal(status);
    ctx.macro_name = name;
    ctx.macro_start_address = ctx.cseg_counter;
    io_enter_macro_input(ctx);
    return next_line();
}

void macro_local_label(asm_context& ctx, const char* name) {
    if (ctx.pass != 1 || !ctx.conditional_expansion || ctx.expansion_labels.empty()) return;
    const std::string local = ctx.macro_name + "." + name;
    if (symbol* l = ctx.symbols.sym_lookup(local.c_str(), SYM_VARIABLE))
        ctx.expansion_labels.back().emplace_back(
            l, static_cast<int32_t>(static_cast<uint32_t>(ctx.cseg_counter) - static_cast<uint32_t>(ctx.macro_start_address)));
}

void macro_end_expansion(asm_context& ctx) {
    cond_close(ctx, true);
    io_leave_macro_input(ctx);
    if (ctx.pass == 2) ctx.listing_on = ctx.listing_saved;
    ctx.in_macro = 0;
    ctx.conditional_expansion = false;
    ctx.macro_name.clear();
}

}  // namespace tev

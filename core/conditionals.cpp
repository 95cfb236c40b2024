// Conditional assembly: .if groups, and the lines of their false branches.
#include "conditionals.h"

#include "expressions.h"
#include "instructions.h"
#include "messages.h"
#include "reader.h"

namespace tev {

namespace {

// A group belongs to the file or the expansion it was opened in: it never spans them.
int32_t conditional_owner(const asm_context& ctx) { return ctx.include_depth * 2 + (ctx.in_macro ? 1 : 0); }

conditional_frame* own_group(asm_context& ctx) {
    if (ctx.conditionals.empty() || ctx.conditionals.back().owner != conditional_owner(ctx)) return nullptr;
    return &ctx.conditionals.back();
}

// Anything after the directive's operand would be assembled whatever the branch.
void expect_alone(asm_context& ctx, const statement& st) {
    if (st.arg_token.kind != TK_END) report(ctx, MSG_CONDITIONAL_NOT_ALONE);
}

// A name of any kind the source can define: label, constant, variable, register or macro.
bool is_defined(asm_context& ctx, const token& name) {
    symbol_table& t = ctx.symbols;
    return t.sym_lookup(name.text, SYM_VARIABLE, name.hash) || t.sym_lookup(name.text, SYM_MACRO, name.hash) ||
           t.sym_lookup(name.text, SYM_REGISTER, name.hash) || ctx.pass1_defs.count(name.text) != 0;
}

// The condition at arg_token as pass 1 decided it: pass 2 may know names defined
// further down, and a branch that changed between the passes would move every later
// label. A failure is an error of the line (printed by pass 2) and counts as false.
bool condition(asm_context& ctx, statement& st, int16_t code) {
    const bool replay = ctx.pass == 2 && ctx.pass1_decisions_taken < ctx.pass1_decisions.size();
    const bool decided = replay && ctx.pass1_decisions[ctx.pass1_decisions_taken++];
    Outcome failure = next_line();
    if (pass1_failed(ctx, st, failure)) return false;
    int32_t value = 0;
    int status = ST_OK;
    if (code == DIR_IF) {
        status = expr_eval(ctx, st.arg_token, value);
    } else if (st.arg_token.kind == TK_IDENT) {
        value = is_defined(ctx, st.arg_token) == (code == DIR_IFDEF);
        scan_token(ctx, st.arg_token);
    } else {
        status = 12;
    }
    if (ctx.pass == 1) ctx.pass1_decisions.push_back(status == ST_OK && value != 0);
    if (status != ST_OK) {
        pass1_error(ctx, st, status);
        return decided;
    }
    expect_alone(ctx, st);
    return replay ? decided : value != 0;
}

Outcome open_group(asm_context& ctx, statement& st, int16_t code) {
    // After a backslash it would open a group that a false branch never sees.
    if (st.continued) return report(ctx, MSG_CONDITIONAL_NOT_ALONE);
    if (ctx.conditionals.size() >= CONDITIONAL_LIMIT) return fatal(MSG_CONDITIONALS_TOO_DEEP);
    conditional_frame f;
    f.line = ctx.line_number;
    f.owner = conditional_owner(ctx);
    f.active = f.taken = condition(ctx, st, code);
    ctx.conditionals.push_back(f);
    return next_line();
}

}  // namespace

bool is_conditional_code(int32_t code) { return code >= DIR_IF && code <= DIR_ENDIF; }

Outcome dir_if(asm_context& ctx, statement& st) { return open_group(ctx, st, DIR_IF); }
Outcome dir_ifdef(asm_context& ctx, statement& st) { return open_group(ctx, st, DIR_IFDEF); }
Outcome dir_ifndef(asm_context& ctx, statement& st) { return open_group(ctx, st, DIR_IFNDEF); }

Outcome dir_elif(asm_context& ctx, statement& st) {
    if (st.continued) return report(ctx, MSG_CONDITIONAL_NOT_ALONE);
    conditional_frame* f = own_group(ctx);
    if (!f) return report(ctx, MSG_ELIF_WITHOUT_IF);
    if (f->seen_else) {
        f->active = false;
        return report(ctx, MSG_ELIF_AFTER_ELSE);
    }
    // Once a branch has been taken the later conditions are not even looked at.
    if (f->taken) {
        f->active = false;
        return next_line();
    }
    f->active = f->taken = condition(ctx, st, DIR_IF);
    return next_line();
}

Outcome dir_else(asm_context& ctx, statement& st) {
    if (st.continued) return report(ctx, MSG_CONDITIONAL_NOT_ALONE);
    conditional_frame* f = own_group(ctx);
    if (!f) return report(ctx, MSG_ELSE_WITHOUT_IF);
    if (f->seen_else) {
        f->active = false;
        return report(ctx, MSG_SECOND_ELSE);
    }
    f->seen_else = true;
    f->active = !f->taken;
    f->taken = true;
    expect_alone(ctx, st);
    return next_line();
}

Outcome dir_endif(asm_context& ctx, statement& st) {
    if (st.continued) return report(ctx, MSG_CONDITIONAL_NOT_ALONE);
    if (!own_group(ctx)) return report(ctx, MSG_ENDIF_WITHOUT_IF);
    ctx.conditionals.pop_back();
    expect_alone(ctx, st);
    return next_line();
}

void cond_close(asm_context& ctx, bool missing) {
    const int32_t owner = conditional_owner(ctx);
    while (!ctx.conditionals.empty() && ctx.conditionals.back().owner == owner) {
        if (missing) {
            const int32_t line = ctx.line_number;
            ctx.line_number = ctx.conditionals.back().line;
            report(ctx, MSG_ENDIF_MISSING);
            ctx.line_number = line;
        }
        ctx.conditionals.pop_back();
    }
    // Groups nested in a false branch lie within the file's own.
    ctx.skipped_nesting = 0;
}

int cond_skip_line(asm_context& ctx, statement& st, bool& steer) {
    steer = false;
    ctx.skipping = true;
    const int status = read_line(ctx, ctx.line_number, ctx.listing_on, ctx.pass, ctx.in_macro);
    ctx.skipping = false;
    if (status != ST_OK) return status;
    st.label_defined = false;
    st.label = nullptr;
    st.continued = false;
    scan_token(ctx, st.stmt_token);
    scan_token(ctx, st.arg_token);
    if (st.stmt_token.kind == TK_IDENT && st.arg_token.kind == TK_COLON) {
        scan_token(ctx, st.stmt_token);
        scan_token(ctx, st.arg_token);
    }
    const symbol* d = st.stmt_token.kind == TK_DIRECTIVE
                          ? ctx.symbols.sym_lookup(st.stmt_token.text, SYM_DIRECTIVE, st.stmt_token.hash)
                          : nullptr;
    switch (d ? d->info : 0) {
    case DIR_IF:
    case DIR_IFDEF:
    case DIR_IFNDEF: ++ctx.skipped_nesting; break;
    case DIR_ENDIF:
        steer = ctx.skipped_nesting == 0;
        if (!steer) --ctx.skipped_nesting;
        break;
    case DIR_ELIF:
    case DIR_ELSE: steer = ctx.skipped_nesting == 0; break;
    // The body's end ends the expansion, whatever branch it stands in.
    case DIR_ENDM: steer = ctx.in_macro != 0; break;
    default: break;
    }
    if (!steer) list_source_line(ctx, 10);
    return ST_OK;
}

}  // namespace tev

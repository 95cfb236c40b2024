// Conditional assembly: .if groups, and the lines of their false branches.
#pragma once

#include <cstdint>

#include "context.h"
#include "statements.h"

namespace tev {

// Groups open at once; one more ends the run.
constexpr size_t CONDITIONAL_LIMIT = 64;

// True while the lines read belong to a false branch.
inline bool cond_skipping(const asm_context& ctx) {
    return !ctx.conditionals.empty() && !ctx.conditionals.back().active;
}

// Reads the next line of a false branch. A line that steers the group (its .elif,
// .else or .endif, or the .endm that ends the expansion) comes back with `steer` set,
// scanned like any statement, to take the normal way; any other line is listed without
// address and words and dropped, nested groups in it only counted. The reader's status.
int cond_skip_line(asm_context& ctx, statement& st, bool& steer);

// Closes the groups that the current file or expansion opened and left open: with
// `missing` each is the error "missing .endif" at the line of its .if.
void cond_close(asm_context& ctx, bool missing);

// Directive actions.
Outcome dir_if(asm_context& ctx, statement& st);
Outcome dir_ifdef(asm_context& ctx, statement& st);
Outcome dir_ifndef(asm_context& ctx, statement& st);
Outcome dir_elif(asm_context& ctx, statement& st);
Outcome dir_else(asm_context& ctx, statement& st);
Outcome dir_endif(asm_context& ctx, statement& st);

// A conditional directive code (.if ... .endif).
bool is_conditional_code(int32_t code);

}  // namespace tev

// What the statement loop shares with the directive and macro code.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "context.h"
#include "symbols.h"
#include "token.h"

namespace tev {

// The statement being processed: its first token and the token after it.
struct statement {
    token stmt_token;
    token arg_token;
    bool label_defined = false;
    symbol* label = nullptr;
    int column = 0;  // of the line, behind arg_token when the statement was dispatched
    bool continued = false;  // it follows a backslash on its line
    // Pass 2: the mnemonic found by its short name as the line was read. arg_token is
    // not scanned then: the operands stand at scan_pos. Taken by the statement's dispatch.
    symbol* mnemonic = nullptr;
};

// What the statement loop does after a statement.
enum class Flow {
    NextLine,     // go on with the next line
    CheckEnd,     // the end-of-statement check decides
    EndFile,      // the current file ends (.exit)
    StopRun,      // the run ends with status 22 (already reported)
    Fatal,        // the run ends with `status`
};

struct Outcome {
    Flow flow;
    int status = ST_OK;
};

inline Outcome next_line() { return {Flow::NextLine}; }
inline Outcome check_end() { return {Flow::CheckEnd}; }
inline Outcome fatal(int status) { return {Flow::Fatal, status}; }

// Reports through the pass rules; status 11 turns fatal.
Outcome report(asm_context& ctx, int number);

// Text where a statement should end is message 0 (counted as a warning); it ends the
// statement, not the line: tok is left at the line end or at the backslash that starts
// the next statement, which pass 1 has sized as well.
void step_over_garbage(asm_context& ctx, token& tok);

// Values pass 1 needs (counters, constants): pass 1 cannot compute one from a name
// defined further down, so any failure there is an error of the statement. Pass 1
// remembers it; pass 2 prints and counts it when it meets the statement again, so that
// it stands at its line in the listing (one that pass 2 never met still counts, unless
// the run stopped before). A failure in pass 2 alone is reported as any other.
//
// Pass 1: remembers `number` for the statement; pass 2: reports it. 11 is fatal.
Outcome pass1_error(asm_context& ctx, const statement& st, int number);
// Pass 2: prints what pass 1 remembered for the statement and sets `failure`; false
// when pass 1 remembered nothing (and always in pass 1).
bool pass1_failed(asm_context& ctx, const statement& st, Outcome& failure);
// Evaluates the value at st.arg_token in either pass; false after a failure, with what
// the statement loop does next in `failure`.
bool pass1_value(asm_context& ctx, statement& st, int32_t& value, Outcome& failure);

// A directive's action; the line has been listed already.
Outcome run_directive(asm_context& ctx, statement& st, int16_t code);
// Pass 1 of a line of a file that gives a name a plain expression's value: a `.equ` of a
// new name, or a `.set` of a name a `.set` made before. Taken where the line lies in the
// source, as run_directive would take it; false leaves the line to the full way, which
// then does all of it.
bool define_equ_in_place(asm_context& ctx, statement& st);

// Macro definition (.macro) and the start of an expansion.
Outcome macro_define(asm_context& ctx, statement& st);
int macro_begin_call(asm_context& ctx, symbol& macro, statement& st);
// Ends the expansion under way: input, listing switch and state back as before the call.
void macro_end_expansion(asm_context& ctx);
// Starts the expansion of a call: arguments, input from the body, the expansion's state.
Outcome macro_expand(asm_context& ctx, symbol& macro, statement& st);
// In pass 1, notes the offset of a label of the expansion under way for pass 2.
void macro_local_label(asm_context& ctx, const char* name);

// Lists the current line behind `indent` spaces when the listing is on and we are in pass 2.
void list_source_line(asm_context& ctx, int indent);
// The same rule for a line of an address and the current line, "%06lx<gap>%s".
void list_address_line(asm_context& ctx, int32_t address, const char* gap);
// The same rule for a data line: the address and its values in `digits` digits each.
void list_data_line(asm_context& ctx, int32_t address, std::initializer_list<uint32_t> values, int digits);

}  // namespace tev

// The two passes over a source: statements, labels and the usage summary.
#pragma once

#include <cstdint>

#include "context.h"
#include "statements.h"

namespace tev {

// Runs both passes. Returns 22 after a complete run or a stop it has reported
// itself; any other value is a fatal status for the host to report.
int asm_run(asm_context& ctx, const char* main_file, int16_t listing, int16_t wrap_jumps,
            int32_t& error_count, int32_t& code_word_count);

// The parts of a pass, for a chunk of pass 2 run apart: the state every pass starts
// from, the run's defines, and the pass itself from where the state stands. The loop
// ends with PASS_DONE at the end of the main file, with CHUNK_END where a chunk of
// pass 2 ends, or with what asm_run returns.
void start_pass(asm_context& ctx, int pass);
void enter_defines(asm_context& ctx, statement& st);
int pass_loop(asm_context& ctx, statement& st, int pass);

// Reads the next line and handles a leading label: the reader's status, or 8
// for a duplicate label in pass 1.
int asm_read_statement(asm_context& ctx, statement& st, int32_t location, int pass);

}  // namespace tev

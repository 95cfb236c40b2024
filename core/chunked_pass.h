// Pass 2 in chunks: pass 1 notes where pass 2 could start in the middle of the source,
// and pass 2 runs from several such places at once, each chunk in a process of its
// own, its outputs written in order by the run.
#pragma once

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "context.h"

namespace tev {

// True at the top of a line where pass 2 could start with what a chunk_start holds.
inline bool chunk_can_start(const asm_context& ctx) {
    if (ctx.in_macro || ctx.call_line.pending || !ctx.conditionals.empty() || ctx.skipped_nesting != 0) return false;
    for (int level = 0; level <= ctx.include_depth; ++level)
        if (ctx.include_stack[level].rest.pending) return false;
    return true;
}

// Pass 1: keeps the run's state as a place pass 2 may start from.
void chunk_note_start(asm_context& ctx);

// Pass 1: a call of `macro` it only sizes; pass 2 enters the body's labels there.
void chunk_note_call(asm_context& ctx, const symbol& macro);

// What a chunk's pass 2, set going before pass 1 ended, read that pass 1 could still
// change below where it stood: names it found nothing under (pass 1 may define them
// further down), and .set names its start does not give a value, read before the chunk
// set them (pass 2 reads pass 1's last value there).
struct chunk_guess {
    std::unordered_set<const symbol*> unset;
    std::unordered_set<std::string> missing;
    std::vector<std::pair<std::string, int32_t>> read;
};

inline void chunk_guess_missing(asm_context& ctx, const char* name) { ctx.guess->missing.insert(name); }
inline void chunk_guess_read(asm_context& ctx, const symbol& s) {
    if (ctx.guess->unset.erase(&s)) ctx.guess->read.emplace_back(s.name, s.value);
}
inline void chunk_guess_set(asm_context& ctx, const symbol& s) { ctx.guess->unset.erase(&s); }

// Runs pass 2 in chunks and writes their outputs, as one pass 2 would have; from the
// first chunk that did not end as planned, pass 2 goes on in one piece. `status` is then
// what the pass loop returned. False when the source or the run does not allow chunks
// or the first chunk did not end as planned: nothing of pass 2 is written then, and the
// caller runs it in one piece.
bool chunk_pass2(asm_context& ctx, int& status);

}  // namespace tev

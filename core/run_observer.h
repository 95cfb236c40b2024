// What a host may watch of a run besides its texts: each diagnostic as it is printed,
// the statements that define names, the files included and each line the listing
// shows with an address. Unset, the core pays one pointer test per event.
#pragma once

#include <cstdint>
#include <string_view>

#include "context.h"
#include "diagnostics.h"
#include "symbols.h"

namespace tev {

// A statement that gave a name its value: a label (a macro's own labels are named
// "macro.label"), .equ, .set, .def or .macro. Labels, .equ and .macro are seen in
// pass 1, .def in pass 2 and .set in both, each time the statement runs.
struct symbol_definition {
    const symbol* entry = nullptr;  // as the table holds it now; valid until the run's clean-up
    std::string_view file;          // as written, like a diagnostic's
    std::string_view path;          // as opened
    std::string_view written;       // the name as the statement spells it (of a macro's label: the label)
    int32_t line = 0;
    int32_t last_line = 0;  // a macro's .endm line; the line itself for the others
    Segment segment = Segment::Code;
    int pass = 1;
};

// An .include that opened its file.
struct inclusion {
    std::string_view name;  // as written in the statement
    std::string_view path;  // where the search found it
    std::string_view includer_file;
    std::string_view includer_path;
    int32_t line = 0;  // of the .include
    int pass = 1;
};

// A line the listing shows with an address: an instruction and its words, a data line
// and its values, or a line with an address only (a macro call, .byte, a failed
// instruction). The lines of an expansion carry the call's file and line.
struct listed_line {
    std::string_view file;
    std::string_view path;
    int32_t line = 0;
    uint32_t address = 0;
    const uint32_t* values = nullptr;
    int count = 0;
    int digits = 0;  // hexadecimal digits of each value as listed
    bool in_macro = false;
};

class run_observer {
public:
    virtual ~run_observer() = default;
    virtual void diagnostic_raised(const diagnostic&) {}
    virtual void symbol_defined(const symbol_definition&) {}
    virtual void file_included(const inclusion&) {}
    virtual void line_listed(const listed_line&) {}
};

void notify_definition(asm_context& ctx, const symbol& entry, const char* text, int32_t line, int32_t last_line);
void notify_listed(asm_context& ctx, uint32_t address, const uint32_t* values, int count, int digits);

// A statement of the current file defined `entry` at `line` (to `last_line` for a
// macro); `text` is the statement's line, which spells the name. Names made while an
// expansion runs have no statement of their own to show.
inline void observe_definition(asm_context& ctx, const symbol& entry, const char* text, int32_t line,
                               int32_t last_line) {
    if (ctx.observer && !ctx.in_macro) notify_definition(ctx, entry, text, line, last_line);
}
// The same for the line just read.
inline void observe_definition(asm_context& ctx, const symbol& entry) {
    observe_definition(ctx, entry, ctx.line_buffer, ctx.line_number, ctx.line_number);
}
// The listing shows the current line with an address and values.
inline void observe_listed(asm_context& ctx, uint32_t address, const uint32_t* values, int count, int digits) {
    if (ctx.observer) notify_listed(ctx, address, values, count, digits);
}

}  // namespace tev

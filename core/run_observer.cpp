// What a host may watch of a run: the events built from the run's state.
#include "run_observer.h"

#include "host_io.h"

namespace tev {

void notify_definition(asm_context& ctx, const symbol& entry, int32_t line, int32_t last_line) {
    symbol_definition d;
    d.entry = &entry;
    d.file = io_current_file(ctx);
    d.path = io_current_path(ctx);
    d.line = line;
    d.last_line = last_line;
    d.segment = ctx.current_segment;
    d.pass = ctx.pass;
    ctx.observer->symbol_defined(d);
}

void notify_listed(asm_context& ctx, uint32_t address, const uint32_t* values, int count, int digits) {
    listed_line l;
    l.file = io_current_file(ctx);
    l.path = io_current_path(ctx);
    l.line = ctx.line_number;
    l.address = address;
    l.values = values;
    l.count = count;
    l.digits = digits;
    l.in_macro = ctx.in_macro != 0;
    ctx.observer->line_listed(l);
}

}  // namespace tev

// What a host may watch of a run: the events built from the run's state.
#include "run_observer.h"

#include "host_io.h"

namespace tev {

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name as `text` (up to its line end) spells it: the first run of name characters,
// not behind a '.' (a directive's), that is `name` but for the case of its letters, or
// begins with it when the table cut the name to its longest. `name` when none is.
std::string_view spelled(const char* text, std::string_view name) {
    for (const char* p = text; *p && *p != '\n';) {
        if (!is_name_char(*p)) {
            ++p;
            continue;
        }
        const char* start = p;
        while (is_name_char(*p)) ++p;
        const size_t length = static_cast<size_t>(p - start);
        if (start > text && start[-1] == '.') continue;
        if (length < name.size() || (length > name.size() && name.size() < static_cast<size_t>(NAME_MAX_LENGTH)))
            continue;
        size_t i = 0;
        while (i < name.size() && lower(start[i]) == name[i]) ++i;
        if (i == name.size()) return {start, name.size()};
    }
    return name;
}

}  // namespace

void notify_definition(asm_context& ctx, const symbol& entry, const char* text, int32_t line, int32_t last_line) {
    symbol_definition d;
    d.entry = &entry;
    d.file = io_current_file(ctx);
    d.path = io_current_path(ctx);
    std::string_view name = entry.name;
    // A macro's label is filed under "macro.label"; its statement spells only the label.
    if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
    d.written = spelled(text, name);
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

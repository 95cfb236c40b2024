// What a run gathers for the reports beside its outputs: the files it read and where
// each symbol was first defined.
#include "run_reports.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "host_io.h"

namespace tev {

namespace {

bool is_macro_label(const symbol& s) { return s.kind == SYM_VARIABLE && std::strchr(s.name, '.'); }

const char* kind_of(const symbol& s) {
    if (s.kind == SYM_MACRO) return "macro";
    if (s.kind == SYM_REGISTER) return "def";
    switch (s.info) {
    case SV_LABEL: return is_macro_label(s) ? "local" : "label";
    case SV_SET: return "set";
    default: return "equ";
    }
}

const char* segment_of(const symbol& s, Segment segment) {
    if (s.kind != SYM_VARIABLE || s.info != SV_LABEL) return "-";
    // A macro's label counts words from the start of each expansion.
    if (is_macro_label(s)) return "code";
    switch (segment) {
    case Segment::Code: return "code";
    case Segment::Data: return "data";
    default: return "eeprom";
    }
}

// A name may be a variable, a register alias and a macro at once: they follow in that order.
int kind_rank(const symbol& s) { return s.kind == SYM_VARIABLE ? 0 : s.kind == SYM_REGISTER ? 1 : 2; }

}  // namespace

run_reports::run_reports(asm_context& ctx, const std::string& source) : ctx_(ctx), next_(ctx.observer) {
    files_.push_back(source);
    ctx.observer = this;
    ctx.reports = this;
}

run_reports::~run_reports() {
    ctx_.observer = next_;
    ctx_.reports = nullptr;
}

void run_reports::diagnostic_raised(const diagnostic& d) {
    if (next_) next_->diagnostic_raised(d);
}

void run_reports::line_listed(const listed_line& l) {
    if (next_) next_->line_listed(l);
}

size_t run_reports::file_number(std::string_view path) {
    // Definitions come file by file: the last file is nearly always the one.
    if (files_.back() == path) return files_.size() - 1;
    const auto at = std::find(files_.begin(), files_.end(), path);
    if (at != files_.end()) return static_cast<size_t>(at - files_.begin());
    files_.emplace_back(path);
    return files_.size() - 1;
}

void run_reports::file_included(const inclusion& i) {
    file_number(i.path);
    if (next_) next_->file_included(i);
}

void run_reports::symbol_defined(const symbol_definition& d) {
    // .set runs in both passes; the first statement is where the name was defined.
    if (seen_.insert(d.entry).second)
        origins_.push_back({d.entry, std::string(d.written), file_number(d.path), d.line, d.segment});
    if (next_) next_->symbol_defined(d);
}

void run_reports::write_symbols(Stream& out) const {
    std::vector<const origin*> order;
    order.reserve(origins_.size());
    for (const origin& o : origins_) order.push_back(&o);
    std::stable_sort(order.begin(), order.end(), [](const origin* a, const origin* b) {
        const int by_name = std::strcmp(a->entry->name, b->entry->name);
        if (by_name != 0) return by_name < 0;
        return kind_rank(*a->entry) < kind_rank(*b->entry);
    });
    // A macro's label is spelled as a plain label in its body; the macro's name, as its
    // .macro line spells it, goes before it. (The macro is seen at its .endm, after them.)
    std::unordered_map<std::string_view, std::string_view> macros;
    for (const origin& o : origins_)
        if (o.entry->kind == SYM_MACRO) macros.emplace(o.entry->name, o.written);
    std::string text;
    for (const origin* o : order) {
        const symbol& s = *o->entry;
        std::string_view macro;
        if (is_macro_label(s)) {
            const std::string_view name = s.name;
            macro = name.substr(0, name.find('.'));
            if (const auto m = macros.find(macro); m != macros.end()) macro = m->second;
        }
        char value[16];
        *io_put_hex(value, static_cast<uint32_t>(s.kind == SYM_REGISTER ? s.info : s.value), 8) = '\0';
        text.append(value).append("\t").append(kind_of(s)).append("\t").append(segment_of(s, o->segment));
        text.append("\t");
        if (!macro.empty()) text.append(macro).append(".");
        // No statement stands at line 0: such a name was defined on the command line.
        text.append(o->written).append("\t").append(o->line == 0 ? "<command-line>" : files_[o->file]).append(":");
        text.append(std::to_string(o->line)).append("\n");
    }
    out.write(text.data(), text.size());
}

}  // namespace tev

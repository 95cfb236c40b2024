// Analysis of a project in memory: one run of the core over an overlay of the disk,
// watched by an observer, then the names of every file read resolved against it.
#include "analysis.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "devices.h"
#include "host_io.h"
#include "instructions.h"
#include "line_scanner.h"
#include "passes.h"
#include "run_observer.h"
#include "session.h"
#include "streams.h"

namespace tev::editor {

// Works on the text alone: no disk access, so links are not followed. A relative name is put
// behind directory, which has to be absolute because the result starts with a slash whatever it
// was given. Empty parts and "." are dropped, and ".." takes the part before it away:
// "../inc//a.asm" in "/p/src" becomes "/p/inc/a.asm". Files are compared and looked up by this
// form throughout the analysis.
std::string clean_path(const std::string& name, const std::string& directory) {
    std::string joined = !name.empty() && name[0] == '/' ? name : directory + "/" + name;
    // The parts are views into joined, which must stay unchanged until out has been put together.
    std::vector<std::string_view> parts;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the root there is nothing to take away, so "/../a" is "/a".
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) out.append("/").append(p);
    return out.empty() ? "/" : out;
}

namespace {

// The disk as the run sees it, read only, with the unsaved buffers in place of their
// files. Every text read is kept for the queries; nothing is ever written.
class overlay_file_system : public FileSystem {
public:
    overlay_file_system(const project_input& input, std::string directory) : directory_(std::move(directory)) {
        // Keyed by cleaned path, as each lookup below is, so a buffer is found however the source
        // spells its name. Of two buffers with the same cleaned path the later one stays.
        for (const auto& [name, text] : input.buffers) buffers_[clean_path(name, directory_)] = text;
    }

    // The first successful open reads the text and keeps it; later opens, such as those of a
    // second pass, get a new stream over the same text, so a file that changes on disk during the
    // run cannot make the passes differ. A failed read keeps nothing and returns null.
    std::unique_ptr<Stream> open_read(const std::string& name) override {
        const std::string path = clean_path(name, directory_);
        auto kept = texts.find(path);
        if (kept == texts.end()) {
            std::string text;
            if (!read(path, text)) return nullptr;
            kept = texts.emplace(path, std::make_shared<std::string>(std::move(text))).first;
        }
        return std::make_unique<MemoryStream>(kept->second);
    }
    std::unique_ptr<OutputStream> create_output(const std::string&) override { return nullptr; }
    // Scratch streams live in memory; analyze puts the run's file list in one.
    std::unique_ptr<Stream> create_temp() override {
        return std::make_unique<MemoryStream>(std::make_shared<std::string>());
    }
    void remove(const std::string&) override {}
    // A buffer or a text already read counts as a regular file without asking the disk, so an
    // include that exists only in the editor is still found. When stat fails, info goes back with
    // its default kind.
    file_info inspect(const std::string& name) override {
        file_info info;
        const std::string path = clean_path(name, directory_);
        struct stat st {};
        if (buffers_.count(path) || texts.count(path))
            info.kind = file_kind::regular;
        else if (::stat(path.c_str(), &st) == 0)
            info.kind = S_ISREG(st.st_mode)   ? file_kind::regular
                        : S_ISDIR(st.st_mode) ? file_kind::directory
                                              : file_kind::other;
        return info;
    }
    // Compares cleaned paths, not inodes: two links to one file count as two files.
    bool same_file(const std::string& a, const std::string& b) override {
        return clean_path(a, directory_) == clean_path(b, directory_);
    }

    // By cleaned path. The streams share the texts, so the run and the queries see one copy.
    std::map<std::string, std::shared_ptr<std::string>> texts;

private:
    bool read(const std::string& path, std::string& text) {
        // The buffer comes before the disk, so unsaved text hides the saved file of that path.
        auto buffer = buffers_.find(path);
        if (buffer != buffers_.end()) {
            text = buffer->second;
            return true;
        }
        // Only plain files: a device or a FIFO could be endless.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::ostringstream all;
        all << in.rdbuf();
        text = std::move(all).str();
        return true;
    }

    std::string directory_;
    std::map<std::string, std::string> buffers_;
};

// One definition as it was reported. entry points into the run's symbol table and is valid only
// while the context lives; value is a copy taken at the event, because the entry's own value moves
// on when a name is set again.
struct definition_event {
    const symbol* entry;
    std::string path;
    int32_t line, last_line;
    Segment segment;
    int pass;
    int32_t value;
};

// What the run shows of itself, copied out of the views the events carry.
class collector : public run_observer {
public:
    // Both references must outlive the collector; analyze passes the analysis and its own
    // working_directory, which is settled before the run starts.
    collector(analysis& a, const std::string& directory) : a_(a), directory_(directory) {}

    void diagnostic_raised(const diagnostic& d) override {
        diagnostic_record r;
        r.written = d.file;
        if (!d.file.empty()) r.file = clean_path(std::string(d.path.empty() ? d.file : d.path), directory_);
        r.line = d.line;
        r.level = d.level;
        r.number = d.number;
        r.text = d.text;
        const char* kind = d.level == severity::error ? "error : " : d.level == severity::warning ? "warning : " : "";
        if (d.file.empty())
            r.printed_line = kind + r.text;
        else
            r.printed_line = r.written + "(" + std::to_string(d.line) + ") : " + kind + r.text;
        a_.diagnostics.push_back(std::move(r));
    }

    void symbol_defined(const symbol_definition& d) override {
        // A register alias carries its number in info, the other kinds their value in value;
        // gather_symbols makes the same choice for the final value.
        const int32_t value = d.entry->kind == SYM_REGISTER ? d.entry->info : d.entry->value;
        definitions.push_back({d.entry, cleaned(d.path), d.line, d.last_line, d.segment, d.pass, value});
    }

    void file_included(const inclusion& i) override {
        // A later pass goes through the same includes again, so only the first one is recorded.
        if (i.pass != 1) return;
        a_.included_.push_back({clean_path(std::string(i.includer_path), directory_), i.line,
                                clean_path(std::string(i.path), directory_)});
    }

    void line_listed(const listed_line& l) override {
        // The file's map is looked up again only when the path changes. The null test covers the
        // first event, whose path could equal the still empty listed_path_.
        if (!lines_ || l.path != listed_path_) {
            listed_path_ = l.path;
            lines_ = &a_.listing[cleaned(l.path)];
        }
        listed_entry e;
        e.address = l.address;
        e.values.assign(l.values, l.values + l.count);
        e.digits = l.digits;
        e.in_macro = l.in_macro;
        // Lines come in order within a file: the end is the place to look first.
        auto at = lines_->try_emplace(
            lines_->empty() || lines_->rbegin()->first < l.line ? lines_->end() : lines_->lower_bound(l.line), l.line);
        // try_emplace leaves an existing line alone, so a line listed several times, as a macro's
        // can be, gathers its entries in the order they came.
        at->second.push_back(std::move(e));
    }

    std::vector<definition_event> definitions;

private:
    analysis& a_;
    const std::string& directory_;
    // A run names a few files many times: the last one's cleaned path is kept.
    const std::string& cleaned(std::string_view path) {
        if (path != path_) {
            path_ = path;
            clean_ = clean_path(path_, directory_);
        }
        return clean_;
    }
    std::string path_, clean_, listed_path_;
    std::map<int32_t, std::vector<listed_entry>>* lines_ = nullptr;
};

// "/p/a.asm" gives "/p", "/a.asm" gives "/" and not an empty string, and a bare "a.asm" gives ".".
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string current_directory() {
    // getcwd fails when the path does not fit the buffer or the directory is gone; the root then
    // stands in, so that clean_path still has an absolute directory.
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer)) return buffer;
    return "/";
}

// Macros and registers must be told apart first, because their info is no sub-kind: it holds a
// body position or a register number. An alias with info 4 would otherwise pass for SV_LABEL.
symbol_kind kind_of(const symbol& s) {
    if (s.kind == SYM_MACRO) return symbol_kind::macro;
    if (s.kind == SYM_REGISTER) return symbol_kind::register_alias;
    if (s.info == SV_SET) return symbol_kind::set;
    // A label of a macro is filed as the macro's name, a dot and the label, so the dot alone
    // separates the two kinds.
    if (s.info == SV_LABEL) return std::strchr(s.name, '.') ? symbol_kind::macro_label : symbol_kind::label;
    return symbol_kind::equ;
}

// The groups names are kept apart in, as the symbol table keeps them by kind.
size_t group_of(symbol_kind kind) {
    switch (kind) {
        case symbol_kind::register_alias:
            return 1;
        case symbol_kind::macro:
            return 2;
        // Labels, macro labels, .equ and .set names share this group, so a search for a plain
        // label also finds a constant of that name.
        default:
            return 0;
    }
}

// The name's span on its defining line: the label, or the name a directive defines.
text_range name_range(std::string_view line_text, int32_t line, std::string_view name, symbol_kind kind) {
    line_scanner scanner(line_text);
    scanned_token t;
    text_range fallback{line, 0, 0};
    bool fallback_set = false;
    while (scanner.next(t)) {
        if (t.kind != TK_IDENT || t.text != name) continue;
        const text_range r{line, t.start, t.start + t.length};
        const bool labelled = kind == symbol_kind::label || kind == symbol_kind::macro_label;
        // A label must stand where the scanner sees a label; any other kind must be the first
        // operand of a directive. If no token fits, the first mention of the name is used, and if
        // there is none, an empty range at column 0.
        if (labelled ? t.label : t.operand == 0 && t.directive != 0) return r;
        if (!fallback_set) fallback = r;
        fallback_set = true;
    }
    return fallback;
}

}  // namespace

const char* symbol_kind_name(symbol_kind kind) {
    // Indexed by the enumerator's value, so the texts must stay in the order of symbol_kind, and a
    // new kind needs its text here.
    static constexpr const char* kNames[] = {"label",           "macro label",           "constant (.equ)",
                                             "variable (.set)", "register alias (.def)", "macro"};
    return kNames[static_cast<size_t>(kind)];
}

// The address takes at least six hex digits, then each value is padded to entry.digits: address
// 0x1a with the values 0x940e and 0x40 at four digits gives "00001a 940e 0040".
std::string listed_text(const listed_entry& entry) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(entry.address));
    std::string out = text;
    for (uint32_t v : entry.values) {
        std::snprintf(text, sizeof text, " %0*lx", entry.digits, static_cast<unsigned long>(v));
        out += text;
    }
    return out;
}

std::string analysis::clean_path(const std::string& name) const {
    return editor::clean_path(name, working_directory);
}

// Returns a position in symbols, or -1. The index holds full names, so a macro label is looked up
// with its macro in front: "loop" in "delay" is found as "delay.loop". macro is ignored for the
// other kinds.
long analysis::find_symbol(std::string_view name, symbol_kind kind, std::string_view macro) const {
    const auto& index = index_[group_of(kind)];
    auto it =
        kind == symbol_kind::macro_label ? index.find(std::string(macro) + "." + std::string(name)) : index.find(name);
    return it == index.end() ? -1 : static_cast<long>(it->second);
}

// Lines count from 1; an unknown file or a line out of range gives an empty view. It needs the
// starts that index_lines made, and the view points into texts, so it lasts only as long as that
// text.
std::string_view analysis::line_text(const std::string& file, int32_t line) const {
    auto text = texts.find(file);
    auto starts = line_starts_.find(file);
    if (text == texts.end() || starts == line_starts_.end() || line < 1) return {};
    const std::vector<uint32_t>& s = starts->second;
    if (static_cast<size_t>(line) > s.size()) return {};
    const uint32_t from = s[static_cast<size_t>(line) - 1];
    const uint32_t to = static_cast<size_t>(line) < s.size() ? s[static_cast<size_t>(line)]
                                                             : static_cast<uint32_t>(text->second.size());
    std::string_view v(text->second.data() + from, to - from);
    if (!v.empty() && v.back() == '\n') v.remove_suffix(1);
    if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
    return v;
}

int32_t analysis::line_count(const std::string& file) const {
    auto starts = line_starts_.find(file);
    return starts == line_starts_.end() ? 0 : static_cast<int32_t>(starts->second.size());
}

known_names analysis::names() const {
    known_names n;
    for (const symbol_info& s : symbols) {
        if (s.kind == symbol_kind::register_alias) n.registers.insert(s.name);
        if (s.kind == symbol_kind::macro) n.macros.insert(s.name);
    }
    return n;
}

namespace {

// The symbols from the definitions the run reported, in the order first defined.
void gather_symbols(analysis& a, const std::vector<definition_event>& events) {
    // Events of all passes come through here, so the same definition is usually met more than
    // once. The index makes one symbol of them, and the sites are merged by place.
    for (const definition_event& e : events) {
        const symbol_kind kind = kind_of(*e.entry);
        std::string name = e.entry->name, macro;
        if (kind == symbol_kind::macro_label) {
            const size_t dot = name.find('.');
            macro = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        // Filed under the full name, so equal labels of two macros stay apart. The number offered
        // is the place the push_back below fills; for a known name emplace changes nothing, and it
        // leads to the symbol made earlier.
        auto [it, fresh] = a.index_[group_of(kind)].emplace(e.entry->name, a.symbols.size());
        if (fresh) {
            symbol_info s;
            s.name = name;
            s.macro = macro;
            s.kind = kind;
            s.segment = e.segment;
            a.symbols.push_back(std::move(s));
        }
        // Taken only after the push_back, which may move the vector's elements.
        symbol_info& s = a.symbols[it->second];
        // The value at the end of the run; the entries live until the context goes.
        s.value = kind == symbol_kind::register_alias ? e.entry->info : e.entry->value;
        const std::string_view text = a.line_text(e.path, e.line);
        const location where{e.path, name_range(text, e.line, name, kind)};
        // A name set on two lines has two sites; the same line met in another pass has the same
        // range and only updates its site.
        auto site =
            std::find_if(s.sites.begin(), s.sites.end(), [&](const definition_site& d) { return d.where == where; });
        if (site == s.sites.end())
            s.sites.push_back({where, e.value});
        else
            site->value = e.value;  // a later pass gives the value it keeps
        // The spelling as the source has it. An empty range leaves it empty, so the next
        // definition gets a chance to fill it.
        if (s.written.empty())
            s.written = std::string(text.substr(where.range.start, where.range.end - where.range.start));
        if (kind == symbol_kind::macro) {
            // The lines of the opening and closing directives; the body is what lies strictly
            // between them.
            s.body_first_line = e.line;
            s.body_last_line = e.last_line;
        }
    }
}

// A macro's parameters: the reader replaces '@' and a digit anywhere before the comment.
void count_parameters(analysis& a) {
    for (symbol_info& s : a.symbols) {
        if (s.kind != symbol_kind::macro) continue;
        const std::string& file = s.definition().file;
        for (int32_t line = s.body_first_line + 1; line < s.body_last_line; ++line) {
            const std::string_view text = a.line_text(file, line);
            // The highest digit counts, not the number of different ones: a body using only @0 and
            // @2 has three parameters. The bound is written as i + 1 so that an empty line does
            // not wrap around.
            for (size_t i = 0; i + 1 < text.size() && text[i] != ';'; ++i)
                if (text[i] == '@' && text[i + 1] >= '0' && text[i + 1] <= '9')
                    s.parameter_count = std::max(s.parameter_count, text[i + 1] - '0' + 1);
        }
    }
}

// A macro's body within one file, both ends exclusive. macro points at a name inside the analysis'
// symbols, which must not change while the range is used.
struct body_range {
    int32_t first, last;
    const std::string* macro;
};

// Every name of every file read that names a symbol, found by the place it stands in.
void gather_references(const analysis& a, std::vector<reference>& references, std::vector<include_info>& includes) {
    std::map<std::string, std::vector<body_range>> bodies;
    // Most names of a source are no symbol's (mnemonics above all): a name whose hash no
    // symbol has is passed over without a lookup.
    std::bitset<1 << 14> hashes;
    for (const symbol_info& s : a.symbols) {
        // Uses the bare name, without the macro in front, because that is what stands in the
        // source and what the scanner hashes. Two names that share a bit cost only a needless
        // lookup; find_symbol decides.
        hashes.set(sym_name_hash(s.name.c_str()) % hashes.size());
        if (s.kind == symbol_kind::macro)
            bodies[s.definition().file].push_back({s.body_first_line, s.body_last_line, &s.name});
    }
    for (const auto& [file, text] : a.texts) {
        const std::vector<body_range>& in_file = bodies[file];
        const int32_t lines = a.line_count(file);
        for (int32_t line = 1; line <= lines; ++line) {
            const std::string_view line_text = a.line_text(file, line);
            const std::string* macro = nullptr;
            for (const body_range& b : in_file)
                if (line > b.first && line < b.last) macro = b.macro;
            line_scanner scanner(line_text);
            scanned_token t;
            while (scanner.next(t)) {
                if (t.kind == TK_STRING && t.directive == DIR_INCLUDE && t.operand == 0) {
                    include_info inc;
                    inc.where = {file, {line, t.start, t.start + t.length}};
                    inc.name = t.text;
                    // Matched by file and line against what the run really included. An include it
                    // never reached, such as one in a skipped condition, keeps an empty resolved.
                    for (const analysis::included_file& e : a.included_)
                        if (e.includer == file && e.line == line) inc.resolved = e.path;
                    includes.push_back(std::move(inc));
                    continue;
                }
                // The operand of the device directive is a device's name, so a symbol spelled the
                // same is not meant there.
                if (t.kind != TK_IDENT || t.directive == DIR_DEVICE || !hashes.test(t.hash % hashes.size())) continue;
                long found = -1;
                // The place decides the group before the name is looked up, since a macro, a label
                // and a register alias may all have the same name. A name in the statement's place
                // can only be a macro call here; mnemonics end up without a match.
                if (t.statement_name) {
                    found = a.find_symbol(t.text, symbol_kind::macro);
                } else if (t.operand == 0 && t.directive == DIR_MACRO) {
                    found = a.find_symbol(t.text, symbol_kind::macro);
                } else if (t.operand == 0 && t.directive == DIR_DEF) {
                    found = a.find_symbol(t.text, symbol_kind::register_alias);
                } else {
                    // Inside a macro its own label hides a global one: in "delay", "loop" is tried
                    // as "delay.loop" and then as "loop". Register aliases come last, and not for
                    // a token that is itself a label.
                    if (macro) found = a.find_symbol(t.text, symbol_kind::macro_label, *macro);
                    if (found < 0) found = a.find_symbol(t.text, symbol_kind::label);
                    if (found < 0 && !t.label) found = a.find_symbol(t.text, symbol_kind::register_alias);
                }
                if (found < 0) continue;
                reference r;
                r.where = {file, {line, t.start, t.start + t.length}};
                r.symbol = static_cast<size_t>(found);
                // Definitions are in the list too, marked by defines. Comparing exact places works
                // because name_range takes its ranges from the same scanner.
                for (const definition_site& d : a.symbols[r.symbol].sites) r.defines = r.defines || d.where == r.where;
                references.push_back(std::move(r));
            }
        }
    }
}

void index_lines(analysis& a) {
    for (const auto& [file, text] : a.texts) {
        // "a\nb\n" gets the starts 0 and 2 and so two lines. An empty text gets an empty list,
        // which makes its line count 0.
        std::vector<uint32_t>& starts = a.line_starts_[file];
        // A text that ends with its last line's LF has no line after it.
        for (size_t at = 0; at < text.size();) {
            starts.push_back(static_cast<uint32_t>(at));
            const size_t lf = text.find('\n', at);
            if (lf == std::string::npos) break;
            at = lf + 1;
        }
    }
}

}  // namespace

const std::vector<reference>& analysis::references() const {
    // The names are resolved on the first request, not in analyze, as that means scanning each
    // line of each file. call_once lets several threads ask at the same time; one does the work,
    // and the others wait for it.
    std::call_once(names_found_, [this] { gather_references(*this, references_, includes_); });
    return references_;
}

const std::vector<include_info>& analysis::includes() const {
    // Called for its effect: the same scan fills includes_.
    references();
    return includes_;
}

// Sets up a context on the overlay, runs the assembler with the collector watching, then turns the
// recorded events into symbols. The result is never null: if the source cannot be opened or the
// tables cannot be set up, it comes back early with one diagnostic and exit status 1, without
// texts or symbols.
std::unique_ptr<analysis> analyze(const project_input& input) {
    auto a = std::make_unique<analysis>();
    const std::string cwd = current_directory();
    // A main source named from the root is assembled in its own directory, as one runs
    // tevasm beside it; a relative one where this process runs, as the name says.
    const bool rooted = !input.main_source.empty() && input.main_source[0] == '/';
    a->working_directory = !input.working_directory.empty() ? clean_path(input.working_directory, cwd)
                           : rooted                         ? directory_of(clean_path(input.main_source, cwd))
                                                            : cwd;
    // Comes after working_directory is set, because the member clean_path resolves against it.
    a->main_file = a->clean_path(input.main_source);

    // Declared before the context, which keeps plain pointers to both, so they are still there
    // when it is destroyed on any return.
    overlay_file_system fs(input, a->working_directory);
    collector seen(*a, a->working_directory);
    auto ctx = std::make_unique<asm_context>();
    auto console = std::make_shared<std::string>();
    MemoryStream printed(console);
    ctx->fs = &fs;
    ctx->include_dirs = input.include_dirs;
    ctx->defines = input.defines;
    ctx->output_format = FMT_INTEL;

    // Opened through the overlay like any include, so an unsaved main source is used and its text
    // is kept for the queries.
    std::unique_ptr<Stream> source = fs.open_read(input.main_source);
    if (!source) {
        diagnostic_record r;
        r.text = "Unable to open input file '" + input.main_source + "'";
        r.printed_line = "ERROR: " + r.text;
        a->diagnostics.push_back(std::move(r));
        a->exit_status = 1;
        a->error_count = 1;
        return a;
    }
    // owned_channel holds the stream's lifetime and io_channel the plain pointer the run reads
    // through, so the pointer is taken only after the move.
    ctx->owned_channel[CH_SOURCE] = std::move(source);
    ctx->io_channel[CH_SOURCE] = ctx->owned_channel[CH_SOURCE].get();
    ctx->owned_file_list = fs.create_temp();
    ctx->file_list = ctx->owned_file_list.get();
    ctx->file_list->print(input.main_source.c_str());
    ctx->file_list->print("\n");
    const char* failure = nullptr;
    if (io_init_tables(*ctx, &failure) != ST_OK) {
        diagnostic_record r;
        r.text = failure;
        r.printed_line = failure;
        a->diagnostics.push_back(std::move(r));
        a->exit_status = 1;
        return a;
    }
    // The "Creating" lines name no file here: the console is bound after them.
    io_begin_run(*ctx, input.main_source, "", "", "", "");
    ctx->io_channel[CH_CONSOLE] = &printed;
    ctx->io_channel[CH_MESSAGES] = &printed;
    // Bound last, so that the events come from the run alone and not from the setup.
    ctx->observer = &seen;

    int32_t errors = 0, code_words = 0;
    const int status = asm_run(*ctx, input.main_source.c_str(), 1, input.wrap_jumps ? 1 : 0, errors, code_words);
    // ST_EOF is the normal end. Any other status stopped the run, so it is reported while the
    // observer and the channels are still bound, and counted, which makes the exit status 1 even
    // if no other error was found.
    if (status != ST_EOF) {
        io_report_fatal(*ctx, status, false);
        ++errors;
    }
    a->error_count = errors;
    a->exit_status = errors > 0 ? 1 : 0;
    // Aliases share a code, so the first name in the table is the one shown. Without a matching
    // row device keeps its initial value.
    for (const device_row& d : kDevices)
        if (d.code == ctx->device_id) {
            a->device = d.name;
            break;
        }
    // The order matters from here on: line_text needs the texts and their line starts,
    // gather_symbols needs line_text, and count_parameters needs the body lines gather_symbols
    // fills in. The texts are copied because the overlay goes when this function returns.
    for (auto& [path, text] : fs.texts) a->texts[path] = *text;
    index_lines(*a);
    // The symbol entries are read while the context still holds them.
    gather_symbols(*a, seen.definitions);
    // From here the entry pointers in the collector's events are dead; what follows reads only the
    // analysis.
    ctx.reset();
    count_parameters(*a);
    return a;
}

}  // namespace tev::editor

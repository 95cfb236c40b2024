// Analysis of a project in memory: the core assembles the main source with the unsaved
// buffers in place of their files, writing nothing anywhere, and what it saw comes back
// as plain data (diagnostics, symbols, references, macros, includes, each line's words).
// Two analyses share nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "context.h"
#include "diagnostics.h"
#include "token_classes.h"

namespace tev::editor {

// Positions: lines count from 1 as the assembler counts them, columns are byte offsets
// into the line from 0. Files are named by their path made absolute against the
// project's working directory and cleaned of "." and ".." parts (no link is followed).
struct text_range {
    int32_t line = 0;
    uint32_t start = 0;  // first byte
    uint32_t end = 0;    // one past the last byte
    bool operator==(const text_range&) const = default;
};

struct location {
    std::string file;
    text_range range;
    bool operator==(const location&) const = default;
};

struct project_input {
    std::string main_source;  // as a command line would name it
    // Texts that take the place of files on disk, by path (cleaned like the results').
    std::map<std::string, std::string> buffers;
    std::vector<std::pair<std::string, std::string>> defines;  // name, expression text
    std::vector<std::string> include_dirs;
    bool wrap_jumps = false;
    // Where names as written are found, as tevasm run there would find them; empty:
    // the main source's directory when it is named from the root, else the current one.
    std::string working_directory;
};

// One diagnostic exactly as tevasm prints it.
struct diagnostic_record {
    std::string file;     // cleaned path; empty for a diagnostic of the whole run
    std::string written;  // the name tevasm prints
    int32_t line = 0;     // 0 with no position
    severity level = severity::error;
    int number = MSG_OWN_TEXT;
    std::string text;          // the message alone
    std::string printed_line;  // the console line, without its newline
};

enum class symbol_kind : uint8_t {
    label,           // "name:"
    macro_label,     // a label inside a macro body, known within the macro only
    equ,             // .equ
    set,             // .set
    register_alias,  // .def
    macro,           // .macro
};

const char* symbol_kind_name(symbol_kind kind);

struct definition_site {
    location where;     // the name at its defining statement
    int32_t value = 0;  // the value the statement gave (.set, .def: each its own)
};

struct symbol_info {
    std::string name;     // in lower case as the assembler keeps it; a macro label as "label"
    std::string written;  // as its definition spells it
    std::string macro;    // macro_label: the macro it belongs to
    symbol_kind kind = symbol_kind::label;
    // The value at the end of the run: an address (labels: in words in the code segment,
    // in bytes in the data and EEPROM segments; macro labels: words from the macro's
    // start), a constant, a register number, a macro's words.
    int32_t value = 0;
    Segment segment = Segment::Code;
    std::vector<definition_site> sites;  // the first defines it; .set and .def may follow
    // Macros: the parameters its body uses (the highest @n plus 1) and its body's lines.
    int parameter_count = 0;
    int32_t body_first_line = 0;
    int32_t body_last_line = 0;  // the .endm line

    const location& definition() const { return sites.front().where; }
};

// A name in the source that reads or defines a symbol.
struct reference {
    location where;
    size_t symbol = 0;  // index into analysis::symbols
    bool defines = false;
};

struct include_info {
    location where;        // the string of the .include, its quotes included
    std::string name;      // as written
    std::string resolved;  // the file it opened (cleaned); empty when it was not found
};

// A line the listing shows with an address: its values as listed.
struct listed_entry {
    uint32_t address = 0;
    std::vector<uint32_t> values;
    int digits = 0;         // hexadecimal digits of each value (4 for words, 2 for bytes)
    bool in_macro = false;  // from the expansion of the line's macro call
};

// The listing's head of an entry: "%06lx" and each value, as the listing starts the line.
std::string listed_text(const listed_entry& entry);

struct analysis {
    std::string main_file;
    std::string working_directory;
    std::vector<diagnostic_record> diagnostics;
    std::vector<symbol_info> symbols;
    // Per file, per line: what the listing shows there.
    std::map<std::string, std::map<int32_t, std::vector<listed_entry>>> listing;
    // Every file the run read, as it read it.
    std::map<std::string, std::string> texts;
    int32_t error_count = 0;
    int exit_status = 0;  // tevasm's for this run
    std::string device;   // the name of the .device in force, or empty

    // The symbol named so (lower case) of a kind group: variables (labels, .equ, .set),
    // register aliases, macros; macro labels by their macro. -1 when none.
    long find_symbol(std::string_view name, symbol_kind kind, std::string_view macro = {}) const;
    // The text of a line of a file read, without its line end; empty when out of range.
    std::string_view line_text(const std::string& file, int32_t line) const;
    // .def aliases and macro names, for classify_line.
    known_names names() const;
    // Every name of the files read that reads or defines a symbol, by file, then line,
    // then column; and every .include. Found at the first question that needs them, so
    // that the diagnostics never wait for them; safe to ask from several threads.
    const std::vector<reference>& references() const;
    const std::vector<include_info>& includes() const;
    // Lines of a file read (0 when it was not read).
    int32_t line_count(const std::string& file) const;
    // The path as results name it.
    std::string clean_path(const std::string& name) const;

    // Filled by analyze(): the line starts of each text, the symbols by kind group and name.
    std::map<std::string, std::vector<uint32_t>> line_starts_;
    // Indexed by symbol_group(); a macro label is filed as "macro.label", a name no
    // statement can write.
    std::unordered_map<std::string, size_t, name_hash, std::equal_to<>> index_[3];
    // The files the run included: includer (cleaned), the .include's line, the file opened.
    struct included_file {
        std::string includer;
        int32_t line = 0;
        std::string path;
    };
    std::vector<included_file> included_;
    // The references and includes, once found.
    mutable std::once_flag names_found_;
    mutable std::vector<reference> references_;
    mutable std::vector<include_info> includes_;
};

// Runs the core over the project. Nothing is written to disk: no output, no scratch
// file. A file that cannot be read is a diagnostic, as in tevasm.
std::unique_ptr<analysis> analyze(const project_input& input);

// A path made absolute against `directory` and cleaned of ".", ".." and doubled '/'.
std::string clean_path(const std::string& name, const std::string& directory);

}  // namespace tev::editor

// Questions an editor asks of an analysis at a position: what is there, where it is
// defined and used, its hover text, completion, the symbols of a document or of the
// project, and the edits of a rename.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "instructions.h"

namespace tev::editor {

enum class target_kind : uint8_t {
    none,
    symbol,  // a label, macro label, .equ/.set name, .def alias or macro
    mnemonic,
    directive,
    register_name,  // r0-r31, x, y, z
    function,
    number,
    include,          // the string of an .include
    macro_parameter,  // @0-@9
};

struct target {
    target_kind kind = target_kind::none;
    text_range range;
    std::string text;                   // as written
    long symbol = -1;                   // symbol: index into analysis::symbols
    const mnemonic_row* row = nullptr;  // mnemonic
    int32_t value = 0;                  // number, register number, directive or function code, parameter number
    long include = -1;                  // include: index into analysis::includes()
};

// What the name, number or string at (file, line, column) is; a column just behind a
// word still finds it, as a caret there does.
target target_at(const analysis& a, const std::string& file, int32_t line, uint32_t column);

// Where the symbol at the position is defined; for an include, the start of the file.
std::optional<location> definition_at(const analysis& a, const std::string& file, int32_t line, uint32_t column);

// Every place that names the symbol at the position, in file and position order.
std::vector<location> references_at(const analysis& a, const std::string& file, int32_t line, uint32_t column,
                                    bool with_definitions = true);

// A plain text of a few lines about the target at the position; empty for none.
std::string hover_at(const analysis& a, const std::string& file, int32_t line, uint32_t column);
// The hover text of a mnemonic alone: its forms, operand classes, encoding, size and the
// devices that lack it.
std::string mnemonic_help(const mnemonic_row& row);

enum class completion_kind : uint8_t { mnemonic, directive, register_name, symbol, device, macro, function };

struct completion_item {
    std::string label;  // the text to insert
    completion_kind kind = completion_kind::symbol;
    std::string detail;  // a short note: operands, value, parameter count
};

// What may be written at `column` of `line_text` (the line as the editor holds it now):
// device names after .device, a statement's names in its place (mnemonics, directives,
// macros), operand names elsewhere (registers and aliases, symbols, functions). Items
// start with the word before the column. The analysis may be older than the text, or none.
std::vector<completion_item> completions(const analysis* a, const std::string& file, std::string_view line_text,
                                         int32_t line, uint32_t column);

// The kinds of an outline: the symbols' own, and the segment directives.
enum class outline_kind : uint8_t { label, macro_label, equ, set, register_alias, macro, segment };

struct document_symbol {
    std::string name;  // as its definition spells it; a segment by its directive (".dseg")
    outline_kind kind = outline_kind::label;
    std::string detail;  // its value, or a macro's parameter count
    location where;      // the name
    // The whole statement; a macro's from .macro to .endm.
    int32_t first_line = 0;
    int32_t last_line = 0;
    long symbol = -1;  // index into analysis::symbols; -1 for a segment
};

// Labels, macros, .equ and .set names, .def aliases and segment directives of one file,
// in line order.
std::vector<document_symbol> document_symbols(const analysis& a, const std::string& file);

// Symbols of the whole project whose name contains `query` (case ignored), best first.
std::vector<document_symbol> workspace_symbols(const analysis& a, std::string_view query);

struct text_edit {
    location where;
    std::string new_text;
};

// The edits that rename the label, macro label, .equ/.set name or macro at the position
// in every file of the project. Empty with *refusal set when it cannot be renamed (not
// such a symbol, a name the assembler would not read as one, or one already taken).
std::vector<text_edit> rename_at(const analysis& a, const std::string& file, int32_t line, uint32_t column,
                                 const std::string& new_name, std::string* refusal = nullptr);

}  // namespace tev::editor

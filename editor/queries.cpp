// Questions an editor asks of an analysis at a position.
#include "queries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devices.h"
#include "expressions.h"
#include "instruction_help.h"
#include "line_scanner.h"

namespace tev::editor {

namespace {

// Only the ASCII letters A to Z change; other bytes, such as those of UTF-8 text, pass through
// whatever the locale. Prefixes, queries and new names go through here before they are compared
// with the lower-case names of the tables and symbols.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The dot is left out, so code that walks back over a word stops behind a directive's dot and has
// to test for it itself, as completions() does.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The reference whose name covers the range, if any.
const reference* reference_at(const analysis& a, const std::string& file, const text_range& r) {
    // A binary search, so it needs a.references() sorted by file, then line, then start column;
    // the comparison must keep to that same order. The key holds a pointer to the file name to
    // avoid copying the string.
    auto it = std::lower_bound(a.references().begin(), a.references().end(), std::make_pair(&file, r),
                               [](const reference& ref, const std::pair<const std::string*, text_range>& key) {
                                   if (ref.where.file != *key.first) return ref.where.file < *key.first;
                                   if (ref.where.range.line != key.second.line)
                                       return ref.where.range.line < key.second.line;
                                   return ref.where.range.start < key.second.start;
                               });
    // lower_bound gives the first reference not before the key, which may belong to another place.
    // Only an equal file and range count, so a name with the same start but another length finds
    // nothing. The pointer returned leads into the analysis's own list.
    if (it == a.references().end() || it->where.file != file || !(it->where.range == r)) return nullptr;
    return &*it;
}

// A path as the project's user reads it: below the working directory without it.
std::string shown_path(const analysis& a, const std::string& file) {
    const std::string& dir = a.working_directory;
    // The test for '/' behind the directory keeps a sibling with the same beginning from matching:
    // with "/work/app", the file "/work/app/io.inc" becomes "io.inc", while "/work/app2/io.inc"
    // stays whole.
    if (dir.size() > 1 && file.size() > dir.size() && file.compare(0, dir.size(), dir) == 0 && file[dir.size()] == '/')
        return file.substr(dir.size() + 1);
    return file;
}

// The value passes through uint32_t before it is widened, so a negative one shows eight hex digits
// even where long has 64 bits: -1 gives "0xffffffff (-1)", and 10 gives "0x000a (10)".
std::string hex_and_decimal(int32_t v) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%04lx (%ld)", static_cast<unsigned long>(static_cast<uint32_t>(v)),
                  static_cast<long>(v));
    return text;
}

const char* segment_name(Segment s) {
    switch (s) {
        case Segment::Data:
            return "data segment";
        case Segment::Eeprom:
            return "EEPROM segment";
        default:
            return "code segment";
    }
}

// The three pointer registers have codes of their own and are tested first; any other number is
// shown as it is, with no range check.
std::string register_text(int n) {
    if (n == REG_X) return "x: pointer register X (r27:r26)";
    if (n == REG_Y) return "y: pointer register Y (r29:r28)";
    if (n == REG_Z) return "z: pointer register Z (r31:r30)";
    return "r" + std::to_string(n) + ": general register " + std::to_string(n);
}

// What s.value means depends on the kind: a register number for an alias, a size in words for a
// macro, an offset from the macro's start for its labels, and otherwise the symbol's value. The
// spelling of the source is preferred to the lower-case name.
std::string symbol_text(const analysis& a, const symbol_info& s) {
    std::string out = s.written.empty() ? s.name : s.written;
    switch (s.kind) {
        case symbol_kind::register_alias:
            out += ": register alias (.def) of r" + std::to_string(s.value);
            break;
        case symbol_kind::macro:
            out += ": macro, " + std::to_string(s.parameter_count) +
                   (s.parameter_count == 1 ? " parameter, " : " parameters, ") + std::to_string(s.value) +
                   (s.value == 1 ? " word" : " words");
            break;
        case symbol_kind::macro_label:
            out += ": label of macro " + s.macro + ", " + std::to_string(s.value) + " words from its start";
            break;
        default:
            out += std::string(": ") + symbol_kind_name(s.kind) + " = " + hex_and_decimal(s.value);
            if (s.kind == symbol_kind::label) out += std::string(", ") + segment_name(s.segment);
            break;
    }
    const location& d = s.definition();
    // A define of the project stands before the main source's first line.
    if (d.range.line < 1)
        out += "\nDefined before the first line (a define of the project)";
    else
        out += "\nDefined at " + shown_path(a, d.file) + ":" + std::to_string(d.range.line);
    // The kind is part of the loop's condition, so only a .set symbol lists further sites.
    // Counting starts at the second site, each shown with the value it assigns.
    for (size_t i = 1; i < s.sites.size() && s.kind == symbol_kind::set; ++i)
        out += "\nSet again at " + shown_path(a, s.sites[i].where.file) + ":" +
               std::to_string(s.sites[i].where.range.line) + " to " + hex_and_decimal(s.sites[i].value);
    return out;
}

// Shows one value in every notation: 65 gives "65 = 0x41 = 0b1000001 = 0101 = 'A'". All but the
// decimal form show the 32-bit pattern, so a negative number appears there in two's complement.
std::string number_text(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    std::string binary;
    // Leading zeros are dropped by appending nothing until the first set bit; bit 0 is always
    // appended, so that zero gives "0" and not an empty string.
    for (int bit = 31; bit >= 0; --bit)
        if (!binary.empty() || (u >> bit) & 1 || bit == 0) binary += ((u >> bit) & 1) ? '1' : '0';
    // The longest result is that of -2147483648, 76 characters with its 32 binary digits, so
    // nothing is cut.
    char text[160];
    std::snprintf(text, sizeof text, "%ld = 0x%lx = 0b%s = 0%lo", static_cast<long>(v), static_cast<unsigned long>(u),
                  binary.c_str(), static_cast<unsigned long>(u));
    std::string out = text;
    // Only printable ASCII gets a character form; control characters and DEL (0x7F) would not
    // show.
    if (u >= 0x20 && u < 0x7F) out += std::string(" = '") + static_cast<char>(u) + "'";
    return out;
}

}  // namespace

std::string mnemonic_help(const mnemonic_row& row) {
    return mnemonic_text(row);
}

// Works in two steps: the line is scanned from its start, since what a word means depends on its
// place in the statement, and the token touching the column is then classified. A column in blanks
// or in a comment, touching no token, gives a default target. A token that fits no case keeps its
// range and text but gets no kind.
target target_at(const analysis& a, const std::string& file, int32_t line, uint32_t column) {
    target found;
    const std::string_view text = a.line_text(file, line);
    line_scanner scanner(text);
    scanned_token t, hit;
    bool have = false;
    auto named = [](const scanned_token& s) {
        return s.kind == TK_IDENT || s.kind == TK_DIRECTIVE || s.kind == TK_NUMBER || s.kind == TK_STRING ||
               s.kind == TK_MACRO_PARAMETER;
    };
    while (scanner.next(t)) {
        // Tokens come in order of their start, so the first one beyond the column ends the search.
        if (t.start > column) break;
        // A token ending exactly at the column still counts, so a cursor just behind a word finds
        // it.
        if (column > t.start + t.length) continue;
        // Of a token ending at the column and one starting there, a word or number wins
        // over punctuation, else the one starting there.
        if (have && named(hit) && !named(t)) break;
        // In "ldi r16,5" column 7 touches both "r16" and the comma, and the name is kept; at
        // column 8 the comma is taken first and then replaced by the "5" that starts there.
        hit = t;
        have = true;
        // The text is copied at once because hit.text views the scanner's token storage, which the
        // next call of next() uses again. After the loop only found.text may be read.
        found.text = hit.kind == TK_IDENT || hit.kind == TK_DIRECTIVE ? std::string(hit.text) : std::string();
        // With the column strictly inside the token, no neighbour can touch it.
        if (column < t.start + t.length) break;
    }
    if (!have) return found;
    found.range = {line, hit.start, hit.start + hit.length};
    // Numbers, strings and punctuation take their text from the source line as written, whereas
    // names were stored above in lower case.
    if (found.text.empty()) found.text = std::string(text.substr(hit.start, hit.length));
    found.value = hit.value;
    switch (hit.kind) {
        case TK_IDENT: {
            // The program's own symbols are looked up before the vocabulary, so a name recorded as
            // a reference is reported as the symbol even if the assembler has a word of that
            // spelling.
            if (const reference* r = reference_at(a, file, found.range)) {
                found.kind = target_kind::symbol;
                found.symbol = static_cast<long>(r->symbol);
                return found;
            }
            const vocabulary_word* w = find_word(found.text);
            if (!w) return found;
            switch (w->kind) {
                case vocabulary_word::mnemonic:
                    // A mnemonic counts only as the first word of a statement, and a register only
                    // elsewhere. In the wrong place either one leaves the target without a kind.
                    if (hit.statement_name) {
                        found.kind = target_kind::mnemonic;
                        found.row = w->row;
                    }
                    break;
                case vocabulary_word::register_name:
                    if (!hit.statement_name) {
                        found.kind = target_kind::register_name;
                        found.value = w->code;
                    }
                    break;
                case vocabulary_word::function:
                    found.kind = target_kind::function;
                    found.value = w->code;
                    break;
                default:
                    break;
            }
            return found;
        }
        case TK_DIRECTIVE: {
            const vocabulary_word* w = find_word(found.text);
            if (w && w->kind == vocabulary_word::directive) {
                found.kind = target_kind::directive;
                found.value = w->code;
            }
            return found;
        }
        case TK_NUMBER:
            found.kind = target_kind::number;
            return found;
        case TK_MACRO_PARAMETER:
            found.kind = target_kind::macro_parameter;
            return found;
        case TK_STRING:
            // A string is an include only if its range equals that of a recorded one; other
            // strings, such as data, keep the default kind.
            for (size_t i = 0; i < a.includes().size(); ++i)
                if (a.includes()[i].where.file == file && a.includes()[i].where.range == found.range) {
                    found.kind = target_kind::include;
                    found.include = static_cast<long>(i);
                }
            return found;
        default:
            return found;
    }
}

// An include leads to the start of the file it resolved to: lines count from 1 and columns from 0.
// An unresolved include, like any target that is neither symbol nor include, has no definition.
std::optional<location> definition_at(const analysis& a, const std::string& file, int32_t line, uint32_t column) {
    const target t = target_at(a, file, line, column);
    if (t.kind == target_kind::symbol) return a.symbols[static_cast<size_t>(t.symbol)].definition();
    if (t.kind == target_kind::include && !a.includes()[static_cast<size_t>(t.include)].resolved.empty())
        return location{a.includes()[static_cast<size_t>(t.include)].resolved, {1, 0, 0}};
    return std::nullopt;
}

std::vector<location> references_at(const analysis& a, const std::string& file, int32_t line, uint32_t column,
                                    bool with_definitions) {
    std::vector<location> out;
    const target t = target_at(a, file, line, column);
    if (t.kind != target_kind::symbol) return out;
    // The places come out in the order of the analysis's list, across all its files. The symbol is
    // compared by index and not by name, so equal names of different symbols stay apart.
    for (const reference& r : a.references())
        if (r.symbol == static_cast<size_t>(t.symbol) && (with_definitions || !r.defines)) out.push_back(r.where);
    return out;
}

// target_at() decides what stands at the position, and each kind has its own text. An empty string
// means there is nothing to show.
std::string hover_at(const analysis& a, const std::string& file, int32_t line, uint32_t column) {
    const target t = target_at(a, file, line, column);
    switch (t.kind) {
        case target_kind::symbol:
            return symbol_text(a, a.symbols[static_cast<size_t>(t.symbol)]);
        case target_kind::mnemonic:
            return mnemonic_text(*t.row);
        case target_kind::directive:
            return directive_text(t.text);
        case target_kind::function:
            return function_text(t.text);
        case target_kind::register_name: {
            std::string out = register_text(t.value), aliases;
            // Every alias of the register is listed, so hovering over r16 also shows the names
            // that .def gave it.
            for (const symbol_info& s : a.symbols)
                if (s.kind == symbol_kind::register_alias && s.value == t.value)
                    aliases += (aliases.empty() ? "" : ", ") + (s.written.empty() ? s.name : s.written);
            if (!aliases.empty()) out += "\nNamed by .def: " + aliases;
            return out;
        }
        case target_kind::number:
            return number_text(t.value);
        // Parameters are written from 0 but counted for the reader from 1: "@0" is parameter 1 of
        // the call.
        case target_kind::macro_parameter: {
            std::string out =
                "@" + std::to_string(t.value) + ": parameter " + std::to_string(t.value + 1) + " of the call";
            // The macro is the one of this file whose body lies around the line, both bounds
            // excluded. Outside a body the text simply names no macro.
            for (const symbol_info& s : a.symbols)
                if (s.kind == symbol_kind::macro && s.definition().file == file && line > s.body_first_line &&
                    line < s.body_last_line)
                    out += " of macro " + (s.written.empty() ? s.name : s.written);
            return out;
        }
        case target_kind::include: {
            const include_info& inc = a.includes()[static_cast<size_t>(t.include)];
            if (inc.resolved.empty()) return "\"" + inc.name + "\": not found";
            return "\"" + inc.name + "\": " + inc.resolved;
        }
        default:
            return "";
    }
}

// The line's text comes from the caller and not from the analysis. The analysis may be null: the
// assembler's own words are still offered, and only the program's symbols are left out.
std::vector<completion_item> completions(const analysis* a, const std::string& file, std::string_view line_text,
                                         int32_t line, uint32_t column) {
    std::vector<completion_item> items;
    // A column beyond the end of the line is cut to its length, so the walk back over the word
    // starts inside the text.
    const size_t end = std::min<size_t>(column, line_text.size());
    size_t word = end;
    while (word > 0 && is_name_char(line_text[word - 1])) --word;
    // The dot joins the prefix, so ".e" is compared with directive names including their dot.
    const bool dotted = word > 0 && line_text[word - 1] == '.';
    if (dotted) --word;
    const std::string prefix = lower(line_text.substr(word, end - word));
    // Where the word stands: the scanner reads the line up to it.
    line_scanner scanner(line_text.substr(0, word));
    scanned_token t;
    // The tokens themselves are dropped; only the state the scanner ends in matters. The word
    // being typed is kept out of the scan because it would count as the statement's first word and
    // move the scanner past the statement's start.
    while (scanner.next(t)) {
    }
    // A comment that starts before the word makes the word part of it, and nothing is offered
    // there.
    if (scanner.comment_start() >= 0) return items;
    auto add = [&](std::string label, completion_kind kind, std::string detail) {
        // The prefix is in lower case and labels are compared as they stand. An empty prefix
        // matches every label, so a bare position offers the full list.
        if (label.compare(0, prefix.size(), prefix) == 0) items.push_back({std::move(label), kind, std::move(detail)});
    };
    // Operands of this directive can only be device names, so this case comes first and returns
    // before registers, functions and symbols are added.
    if (!scanner.at_statement_start() && scanner.directive() == DIR_DEVICE) {
        for (const device_row& d : kDevices) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "%ld words%s", static_cast<long>(d.flash_words),
                          d.has_eeprom ? ", EEPROM" : "");
            add(d.name, completion_kind::device, detail);
        }
        return items;
    }
    // A statement can begin with a directive, a mnemonic or a macro call, so no other symbols are
    // offered here. Behind a dot only directives remain.
    if (dotted || scanner.at_statement_start()) {
        for (const directive_row& d : kDirectives) add(d.name, completion_kind::directive, directive_text(d.name));
        if (dotted) return items;
        for (const mnemonic_row& m : kMnemonics) add(m.name, completion_kind::mnemonic, operand_text(m));
        if (a)
            for (const symbol_info& s : a->symbols)
                if (s.kind == symbol_kind::macro)
                    add(s.name, completion_kind::macro,
                        std::to_string(s.parameter_count) + (s.parameter_count == 1 ? " parameter" : " parameters"));
        return items;
    }
    for (int n = 0; n < REGISTER_COUNT; ++n) add(kRegisterNames[n], completion_kind::register_name, register_text(n));
    for (const function_row& f : kFunctions) add(f.name, completion_kind::function, function_text(f.name));
    add("pc", completion_kind::symbol, "the location counter");
    if (!a) return items;
    for (const symbol_info& s : a->symbols) {
        if (s.kind == symbol_kind::macro) continue;
        // Labels of a macro are offered only between the bounds of that macro's body and in its
        // file, the same bounds hover_at() uses for parameters. A label whose macro is not found
        // is skipped.
        if (s.kind == symbol_kind::macro_label) {
            const long m = a->find_symbol(s.macro, symbol_kind::macro);
            if (m < 0) continue;
            const symbol_info& macro = a->symbols[static_cast<size_t>(m)];
            if (macro.definition().file != file || line <= macro.body_first_line || line >= macro.body_last_line)
                continue;
        }
        add(s.name, s.kind == symbol_kind::register_alias ? completion_kind::register_name : completion_kind::symbol,
            s.kind == symbol_kind::register_alias
                ? "r" + std::to_string(s.value)
                : std::string(symbol_kind_name(s.kind)) + " " + hex_and_decimal(s.value));
    }
    return items;
}

namespace {

document_symbol outline_of(const analysis& a, const symbol_info& s, size_t index) {
    document_symbol d;
    d.name = s.written.empty() ? s.name : s.written;
    // The cast needs outline_kind to number these kinds exactly as symbol_kind does; a change to
    // one enumeration must be made in the other too.
    d.kind = static_cast<outline_kind>(s.kind);
    d.where = s.definition();
    d.first_line = d.last_line = d.where.range.line;
    // The index leads back to the symbol; workspace_symbols() needs it to sort by name.
    d.symbol = static_cast<long>(index);
    if (s.kind == symbol_kind::macro) {
        // Only a macro spans several lines, up to the end of its body; every other entry keeps its
        // single line.
        d.last_line = s.body_last_line;
        d.detail = std::to_string(s.parameter_count) + (s.parameter_count == 1 ? " parameter" : " parameters");
    } else if (s.kind == symbol_kind::register_alias) {
        d.detail = "r" + std::to_string(s.value);
    } else {
        d.detail = hex_and_decimal(s.value);
    }
    (void)a;
    return d;
}

}  // namespace

// Joins two sources: the symbols of the analysis, and the segment directives, which are no symbols
// and are found by scanning the file's text again. The sort at the end merges both into source
// order.
std::vector<document_symbol> document_symbols(const analysis& a, const std::string& file) {
    std::vector<document_symbol> out;
    for (size_t i = 0; i < a.symbols.size(); ++i) {
        const location& d = a.symbols[i].definition();
        // Defines of the project have a line below 1 and no place in the text, so the outline
        // leaves them out.
        if (d.file == file && d.range.line >= 1) out.push_back(outline_of(a, a.symbols[i], i));
    }
    const int32_t lines = a.line_count(file);
    for (int32_t line = 1; line <= lines; ++line) {
        const std::string_view text = a.line_text(file, line);
        // A directive contains a dot, so lines without one are passed over without the cost of a
        // scan.
        if (text.find(".") == std::string_view::npos) continue;
        line_scanner scanner(text);
        scanned_token t;
        while (scanner.next(t)) {
            // Each token of a statement carries its directive's code; testing for the statement's
            // first word gives one entry per directive. Scanning on to the end of the line also
            // finds one behind a label or a later backslash.
            if (!t.statement_name || (t.directive != DIR_CSEG && t.directive != DIR_DSEG && t.directive != DIR_ESEG))
                continue;
            document_symbol d;
            d.name = std::string(t.text);
            d.kind = outline_kind::segment;
            d.where = {file, {line, t.start, t.start + t.length}};
            d.first_line = d.last_line = line;
            out.push_back(std::move(d));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const document_symbol& x, const document_symbol& y) {
        if (x.where.range.line != y.where.range.line) return x.where.range.line < y.where.range.line;
        return x.where.range.start < y.where.range.start;
    });
    return out;
}

// Ranks names that begin with the query before those that merely contain it: for "led", "led_on"
// comes before "my_led". An empty query is found at position 0 of every name and so returns all
// symbols by name.
std::vector<document_symbol> workspace_symbols(const analysis& a, std::string_view query) {
    const std::string q = lower(query);
    std::vector<std::pair<int, document_symbol>> ranked;
    for (size_t i = 0; i < a.symbols.size(); ++i) {
        const size_t at = a.symbols[i].name.find(q);
        if (at == std::string::npos) continue;
        ranked.push_back({at == 0 ? 0 : 1, outline_of(a, a.symbols[i], i)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        // Sorting uses the lower-case name behind the index, not the spelling shown, so upper case
        // does not affect the order.
        return a.symbols[static_cast<size_t>(x.second.symbol)].name <
               a.symbols[static_cast<size_t>(y.second.symbol)].name;
    });
    std::vector<document_symbol> out;
    for (auto& r : ranked) out.push_back(std::move(r.second));
    return out;
}

// Either every edit of the renaming is returned or, with the reason in refusal, none. The caller
// may pass null for refusal, and it is left untouched on success.
std::vector<text_edit> rename_at(const analysis& a, const std::string& file, int32_t line, uint32_t column,
                                 const std::string& new_name, std::string* refusal) {
    auto refuse = [&](const char* why) {
        if (refusal) *refusal = why;
        return std::vector<text_edit>{};
    };
    const target t = target_at(a, file, line, column);
    if (t.kind != target_kind::symbol)
        return refuse("Only labels, .equ, .set and .def names and macros can be renamed");
    const symbol_info& s = a.symbols[static_cast<size_t>(t.symbol)];
    // The new name must read back as one name the assembler keeps whole.
    line_scanner scanner(new_name);
    scanned_token n;
    // One identifier has to start at column 0 and cover the whole string: "led 1" fails because
    // its first token is 3 characters of 5, and an empty string has no token at all. Names over
    // the kept length are refused because the assembler would cut them.
    if (!scanner.next(n) || n.kind != TK_IDENT || n.start != 0 || n.length != new_name.size() ||
        new_name.size() > static_cast<size_t>(NAME_MAX_LENGTH))
        return refuse("The new name is not a name");
    const std::string name = lower(new_name);
    // A symbol with the name of an instruction, directive, register or function, or "pc", would
    // collide with the vocabulary, so these are refused in any case of letters.
    if (find_word(name)) return refuse("The new name is one of the assembler's own words");
    // A change of case alone, such as "loop" to "Loop", skips this test, since the lookup would
    // find the symbol itself and refuse.
    if (name != s.name) {
        // A macro's label is looked up among the labels of its own macro, so the same name in
        // another macro does not stand in the way.
        const bool taken = s.kind == symbol_kind::macro_label
                               ? a.find_symbol(name, symbol_kind::macro_label, s.macro) >= 0
                               : a.find_symbol(name, s.kind) >= 0;
        if (taken) return refuse("The new name is taken");
    }
    std::vector<text_edit> edits;
    // Definitions are edited along with uses, in every file of the list, so the flag r.defines is
    // not tested. The new name goes in as typed, not in the lower-case form used for the checks.
    for (const reference& r : a.references())
        if (r.symbol == static_cast<size_t>(t.symbol)) edits.push_back({r.where, new_name});
    return edits;
}

}  // namespace tev::editor

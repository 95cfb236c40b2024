// Token classes of a source line for colouring: spans found by the core's own tokenizer
// and tables, so that what is coloured is what the assembler reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tev::editor {

enum class token_class : uint8_t {
    mnemonic,         // a name of the instruction table in a statement's place
    directive,        // a directive name the assembler knows
    register_name,    // r0-r31, x, y, z, and names given by .def
    number,           // decimal, $/0x hexadecimal, 0b binary, octal
    string,           // "..." (or `...`), quotes included
    character,        // 'c'
    comment,          // from ';' to the end of the line
    label,            // a name defined by "name:" at the start of the line
    macro_parameter,  // @0-@9
    macro,            // a macro's name where it is called or defined
    function,         // a built-in function before its '('
    identifier,       // any other name: symbols, unknown statements
    operator_,        // punctuation: , + - * / ( ) : = \ and the others
    invalid,          // what the tokenizer rejects: a bad number, an unknown directive, a stray character
};

// One coloured run of a line: byte offsets into the line as given.
struct token_span {
    uint32_t start = 0;
    uint32_t length = 0;
    token_class cls = token_class::identifier;
    bool operator==(const token_span&) const = default;
};

// Names looked up without a copy of the text.
struct name_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using name_set = std::unordered_set<std::string, name_hash, std::equal_to<>>;

// Names a caller knows from an analysis of the project, in lower case as the
// assembler keeps them: .def aliases are coloured as registers, macros as macros.
struct known_names {
    name_set registers;
    name_set macros;
};

// The spans of one line (without its line end), left to right; text between spans
// (blanks, and whatever lies beyond the length the assembler reads) has none.
void classify_line(std::string_view line, std::vector<token_span>& spans, const known_names* known = nullptr);
std::vector<token_span> classify_line(std::string_view line, const known_names* known = nullptr);

// The name of a class, for tests and for callers that map classes to their own names.
const char* token_class_name(token_class cls);

}  // namespace tev::editor

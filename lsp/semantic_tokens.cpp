// The token classes mapped onto the protocol's standard token types, so that any theme
// colours them; classes without a fitting type (plain names, what the tokenizer
// refuses) are left to the editor.
#include "semantic_tokens.h"

#include <iterator>

namespace tev::lsp {

namespace {

using editor::token_class;

// The legend, and the type of each class (-1: none).
constexpr const char* LEGEND[] = {"keyword", "macro",     "variable", "label",    "number",
                                  "string",  "comment",   "parameter", "function", "operator"};

struct ClassType {
    token_class cls;
    int type;
};

constexpr ClassType CLASS_TYPES[] = {
    {token_class::mnemonic, 0},        {token_class::directive, 1}, {token_class::register_name, 2},
    {token_class::number, 4},          {token_class::string, 5},    {token_class::character, 5},
    {token_class::comment, 6},         {token_class::label, 3},     {token_class::macro_parameter, 7},
    {token_class::macro, 8},           {token_class::function, 8},  {token_class::operator_, 9},
    {token_class::identifier, -1},     {token_class::invalid, -1},
};
static_assert(std::size(CLASS_TYPES) == static_cast<size_t>(token_class::invalid) + 1, "every class has a row");

int type_of(token_class cls) {
    for (const ClassType& row : CLASS_TYPES)
        if (row.cls == cls) return row.type;
    return -1;
}

}  // namespace

std::vector<const char*> semantic_token_types() { return {std::begin(LEGEND), std::end(LEGEND)}; }

std::vector<uint32_t> semantic_tokens(std::string_view text, const editor::known_names* known, Encoding encoding) {
    std::vector<uint32_t> data;
    std::vector<editor::token_span> spans;
    const LineIndex lines(text);
    uint32_t previous_line = 0, previous_column = 0;
    for (size_t number = 0; number < lines.line_count(); ++number) {
        const std::string_view line = lines.line(number);
        editor::classify_line(line, spans, known);
        for (const editor::token_span& span : spans) {
            const int type = type_of(span.cls);
            if (type < 0 || span.length == 0) continue;
            const auto column = static_cast<uint32_t>(column_of_byte(line, span.start, encoding));
            const auto end = static_cast<uint32_t>(column_of_byte(line, span.start + span.length, encoding));
            const auto line_number = static_cast<uint32_t>(number);
            data.push_back(line_number - previous_line);
            data.push_back(line_number == previous_line ? column - previous_column : column);
            data.push_back(end - column);
            data.push_back(static_cast<uint32_t>(type));
            data.push_back(0);
            previous_line = line_number;
            previous_column = column;
        }
    }
    return data;
}

}  // namespace tev::lsp

// Token classes of a source line for colouring.
#include "token_classes.h"

#include "line_scanner.h"

namespace tev::editor {

namespace {

// Place in the statement decides before the tables do, so a label spelled like a mnemonic stays a
// label. With `known` null, uses of aliases and macros fall through to identifier.
token_class name_class(const scanned_token& t, const known_names* known) {
    const vocabulary_word* w = find_word(t);
    if (t.label) return token_class::label;
    if (t.statement_name) {
        // An unknown directive is invalid, but an unknown plain name in the same place stays an
        // identifier.
        if (t.kind == TK_DIRECTIVE)
            return w && w->kind == vocabulary_word::directive ? token_class::directive : token_class::invalid;
        if (w && w->kind == vocabulary_word::mnemonic) return token_class::mnemonic;
        if (known && known->macros.contains(t.text)) return token_class::macro;
        return token_class::identifier;
    }
    // The name a .def or .macro statement introduces.
    if (t.operand == 0 && t.directive == DIR_DEF) return token_class::register_name;
    // Classed by its place alone, so a name being defined is coloured even when `known` lacks it.
    if (t.operand == 0 && t.directive == DIR_MACRO) return token_class::macro;
    if (w && w->kind == vocabulary_word::register_name) return token_class::register_name;
    if (known && known->registers.contains(t.text)) return token_class::register_name;
    return token_class::identifier;
}

}  // namespace

void classify_line(std::string_view line, std::vector<token_span>& spans, const known_names* known) {
    // The caller may pass the same vector for line after line.
    spans.clear();
    line_scanner scanner(line);
    scanned_token t;
    while (scanner.next(t)) {
        // Token kinds without a case below keep this class.
        token_class cls = token_class::operator_;
        switch (t.kind) {
            case TK_IDENT:
                cls = name_class(t, known);
                // Only a name with no better class can become a function, and only before a '('; a
                // symbol that shares a function's name keeps its own colour elsewhere.
                if (cls == token_class::identifier && !t.statement_name && scanner.peek_char() == '(') {
                    const vocabulary_word* w = find_word(t);
                    if (w && w->kind == vocabulary_word::function) cls = token_class::function;
                }
                break;
            case TK_DIRECTIVE:
                cls = name_class(t, known);
                break;
            case TK_NUMBER:
                // Character constants arrive as TK_NUMBER too, so the opening quote in the source
                // tells 'A' from 65.
                cls = line[t.start] == '\'' ? token_class::character : token_class::number;
                break;
            case TK_STRING:
                cls = token_class::string;
                break;
            case TK_MACRO_PARAMETER:
                cls = token_class::macro_parameter;
                break;
            case TK_BADNUM:
            case TK_OTHER:
                cls = token_class::invalid;
                break;
            default:
                break;
        }
        spans.push_back({t.start, t.length, cls});
    }
    // A negative start means no comment. Otherwise the span runs to the line's end: a start of 10
    // in a 30-byte line gives length 20.
    if (scanner.comment_start() >= 0) {
        const auto from = static_cast<uint32_t>(scanner.comment_start());
        spans.push_back({from, static_cast<uint32_t>(line.size()) - from, token_class::comment});
    }
}

std::vector<token_span> classify_line(std::string_view line, const known_names* known) {
    std::vector<token_span> spans;
    classify_line(line, spans, known);
    return spans;
}

const char* token_class_name(token_class cls) {
    static constexpr const char* kNames[] = {
        "mnemonic", "directive",       "register", "number",   "string",     "character", "comment",
        "label",    "macro_parameter", "macro",    "function", "identifier", "operator",  "invalid",
    };
    // The names are indexed by the enum's value. This checks only their count, and only while
    // `invalid` is the last enumerator; the order must be kept in step by hand.
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(token_class::invalid) + 1);
    return kNames[static_cast<size_t>(cls)];
}

}  // namespace tev::editor

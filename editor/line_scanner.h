// The tokens of one source line as the assembler reads them, with their place in the
// statement; the editor's classes, targets and references are built on it.
#pragma once

#include <cstdint>
#include <string_view>

#include "context.h"
#include "instructions.h"
#include "token.h"

namespace tev::editor {

// A word of the assembler's vocabulary.
struct vocabulary_word {
    enum kind_t : uint8_t { mnemonic, directive, register_name, function, location } kind;
    const mnemonic_row* row = nullptr;  // mnemonic
    int code = 0;                       // directive code, register number, function code
};
struct scanned_token;
// The word a lower-case name is, or null.
const vocabulary_word* find_word(std::string_view name);
// The word a scanned name is, found by the hash taken while it was scanned.
const vocabulary_word* find_word(const scanned_token& t);

// Pseudo kind of "@n" in a line: a macro parameter.
constexpr int16_t TK_MACRO_PARAMETER = 100;

struct scanned_token {
    uint32_t start = 0;
    uint32_t length = 0;
    int16_t kind = TK_END;
    std::string_view text;  // names in lower case as the assembler keeps them; a string's contents
    int32_t value = 0;
    uint32_t hash = 0;            // names: the symbol table's hash of text
    bool label = false;           // "name" of a "name:" at the start of the line
    bool statement_name = false;  // the first word of a statement
    int16_t directive = 0;        // the statement's directive code, 0 for none
    int operand = -1;             // the operand's number within the statement (commas counted); -1: none
};

class line_scanner {
public:
    explicit line_scanner(std::string_view line);
    line_scanner(const line_scanner&) = delete;
    line_scanner& operator=(const line_scanner&) = delete;
    // The next token; false at the end of what the assembler reads of the line.
    bool next(scanned_token& t);
    // Where the comment starts, or -1 when the line has none.
    int64_t comment_start() const { return comment_; }
    // The first character of the token after the current one ('\0' at the end).
    char peek_char() const;
    // Where the next token would stand: a statement's first word, or which operand of
    // which directive's statement.
    bool at_statement_start() const { return statement_start_; }
    int16_t directive() const { return directive_; }
    int operand() const { return operand_; }

private:
    char buffer_[LINE_SIZE + 8];
    int pos_ = 0;
    int64_t comment_ = -1;
    token tok_;
    bool line_start_ = true;
    bool statement_start_ = true;
    int16_t directive_ = 0;
    int operand_ = -1;
    int depth_ = 0;
};

}  // namespace tev::editor

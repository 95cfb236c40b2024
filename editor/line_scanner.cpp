// The tokens of one source line as the assembler reads them, with their place in the statement.
#include "line_scanner.h"

#include <cstring>
#include <string>

#include "expressions.h"
#include "reader.h"
#include "symbols.h"

namespace tev::editor {

namespace {

// The reader keeps this many bytes of a line; the rest is cut.
constexpr size_t KEPT_LENGTH = LINE_SIZE - 2;

// The vocabulary filed by the symbol table's own name hash, which the tokenizer takes
// while it scans a name: open addressing, a few cells per word.
class vocabulary {
public:
    vocabulary() {
        for (const mnemonic_row& m : kMnemonics) add(m.name, {vocabulary_word::mnemonic, &m, 0});
        for (const directive_row& d : kDirectives) add(d.name, {vocabulary_word::directive, nullptr, d.code});
        for (int n = 0; n < REGISTER_COUNT; ++n) add(kRegisterNames[n], {vocabulary_word::register_name, nullptr, n});
        for (const function_row& f : kFunctions) add(f.name, {vocabulary_word::function, nullptr, f.code});
        add("pc", {vocabulary_word::location, nullptr, 0});
    }

    const vocabulary_word* find(std::string_view name, uint32_t hash) const {
        for (uint32_t i = hash % CELLS;; i = (i + 1) % CELLS) {
            const cell& c = cells_[i];
            if (!c.name) return nullptr;
            if (c.hash == hash && name == c.name) return &c.word;
        }
    }

private:
    static constexpr uint32_t CELLS = 1024;
    struct cell {
        const char* name = nullptr;
        uint32_t hash = 0;
        vocabulary_word word{};
    };
    void add(const char* name, vocabulary_word word) {
        const uint32_t hash = sym_name_hash(name);
        uint32_t i = hash % CELLS;
        while (cells_[i].name) i = (i + 1) % CELLS;
        cells_[i] = {name, hash, word};
    }
    cell cells_[CELLS];
};
static_assert(MNEMONIC_COUNT + DIRECTIVE_COUNT + REGISTER_COUNT + FUNCTION_COUNT + 1 < 1024 / 4);

const vocabulary& words() {
    static const vocabulary v;
    return v;
}

}  // namespace

const vocabulary_word* find_word(std::string_view name) {
    return words().find(name, sym_name_hash(std::string(name).c_str()));
}

const vocabulary_word* find_word(const scanned_token& t) {
    if (t.kind != TK_IDENT && t.kind != TK_DIRECTIVE) return nullptr;
    return words().find(t.text, t.hash);
}

line_scanner::line_scanner(std::string_view line) {
    // The significant part as the reader makes it, of the bytes it keeps of a line.
    const size_t i = significant_part(line.substr(0, KEPT_LENGTH), buffer_, sizeof buffer_);
    if (i < line.size() && i < KEPT_LENGTH && line[i] == ';') comment_ = static_cast<int64_t>(i);
    // The tokenizer reads blanks eight bytes at a time: the bytes behind the NUL are set too.
    std::memset(buffer_ + i, 0, sizeof(uint64_t) + 1);
}

char line_scanner::peek_char() const {
    int p = pos_;
    while (buffer_[p] == ' ') ++p;
    return buffer_[p];
}

bool line_scanner::next(scanned_token& t) {
    while (buffer_[pos_] == ' ') ++pos_;
    if (buffer_[pos_] == '\0') return false;
    t = scanned_token{};
    t.start = static_cast<uint32_t>(pos_);
    // The reader puts a call's argument in place of '@' and one digit.
    if (buffer_[pos_] == '@' && buffer_[pos_ + 1] >= '0' && buffer_[pos_ + 1] <= '9') {
        t.kind = TK_MACRO_PARAMETER;
        t.value = buffer_[pos_ + 1] - '0';
        pos_ += 2;
    } else {
        t.kind = scan_token_at(buffer_, pos_, tok_);
        t.value = tok_.value;
        t.hash = tok_.hash;
    }
    t.length = static_cast<uint32_t>(pos_) - t.start;
    // A name's text is as long as the name, up to the length names keep.
    if (t.kind == TK_IDENT || t.kind == TK_DIRECTIVE)
        t.text = std::string_view(tok_.text, std::min<uint32_t>(t.length, NAME_MAX_LENGTH));
    else if (t.kind == TK_STRING)
        t.text = tok_.text;

    if (statement_start_) {
        // Only the line's first statement may start with a label.
        if (line_start_ && t.kind == TK_IDENT && peek_char() == ':') {
            t.label = true;
            line_start_ = false;
            return true;
        }
        line_start_ = false;
        if (t.kind == TK_COLON) return true;
        statement_start_ = false;
        t.statement_name = t.kind == TK_IDENT || t.kind == TK_DIRECTIVE;
        directive_ = 0;
        if (t.kind == TK_DIRECTIVE) {
            const vocabulary_word* w = find_word(t);
            if (w && w->kind == vocabulary_word::directive) directive_ = static_cast<int16_t>(w->code);
        }
        t.directive = directive_;
        operand_ = 0;
        depth_ = 0;
        return true;
    }
    t.directive = directive_;
    switch (t.kind) {
        case TK_BACKSLASH:
            statement_start_ = true;
            operand_ = -1;
            return true;
        case TK_LPAREN:
            ++depth_;
            break;
        case TK_RPAREN:
            if (depth_ > 0) --depth_;
            break;
        case TK_COMMA:
            if (depth_ == 0) {
                t.operand = operand_;
                ++operand_;
                return true;
            }
            break;
        default:
            break;
    }
    t.operand = operand_;
    return true;
}

}  // namespace tev::editor

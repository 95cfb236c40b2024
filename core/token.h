// The token record that the tokenizer fills and its kinds.
#pragma once

#include <array>
#include <cstdint>

namespace tev {

enum : int16_t {
    TK_END = 1,
    TK_COMMA,
    TK_MINUS,
    TK_PLUS,
    TK_STAR,
    TK_SLASH,
    TK_NOT,
    TK_ANDAND,
    TK_OROR,
    TK_TILDE,
    TK_AMP,
    TK_BAR,
    TK_CARET,
    TK_EQEQ,
    TK_NE,
    TK_GT,
    TK_GE,
    TK_LT,
    TK_LE,
    TK_LPAREN,
    TK_RPAREN,
    TK_ASSIGN,
    TK_COLON,
    TK_HASH,
    TK_DIRECTIVE,
    TK_IDENT,
    TK_NUMBER,
    TK_STRING,
    TK_BACKSLASH,
    TK_BADNUM,
    TK_OTHER,
    TK_SHR,
    TK_SHL,
};
static_assert(TK_SHL == 33);

// Room for any token of one source line, so strings are never cut.
constexpr int TOKEN_TEXT_SIZE = 512;
// Names (identifiers, directive names) keep at most this many characters.
constexpr int NAME_MAX_LENGTH = 127;

// Each name character (letters, digits, '_') in lower case; 0 for a byte that ends a name.
inline constexpr auto kNameLower = [] {
    std::array<unsigned char, 256> t {};
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = static_cast<unsigned char>(c);
    t['_'] = '_';
    return t;
}();

struct token {
    char text[TOKEN_TEXT_SIZE] = {};
    int32_t value = 0;
    int16_t kind = TK_END;
    // TK_IDENT and TK_DIRECTIVE: sym_name_hash(text), taken while the name was scanned.
    uint32_t hash = 0;
};

}  // namespace tev

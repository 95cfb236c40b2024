// Source reader and tokenizer: significant lines in, tokens out.
#pragma once

#include <cstdint>
#include <string_view>

#include "context.h"
#include "token.h"

namespace tev {

// Reads the next significant line into line_buffer (status 7, 22, 23 or 54).
// Blank and comment lines are listed in pass 2 when listing_flag is 1.
int read_line(asm_context& ctx, int32_t& line_counter, int listing_flag, int pass, int expanding);

// Keeps the current line from the reader's position on (behind a backslash).
void keep_line_rest(asm_context& ctx, line_rest& rest);
// Puts a kept line back, the reader behind its backslash at its line number, and
// marks it taken.
void take_line_rest(asm_context& ctx, line_rest& rest);

// Scans the next token of the current line into tok; returns its kind.
int16_t scan_token(asm_context& ctx, token& tok);
// The same on a line of one's own: `line` is LINE_SIZE bytes, NUL-ended, as read_line
// leaves line_buffer (white space as spaces, no comment); pos moves past the token.
int16_t scan_token_at(const char* line, int& pos, token& tok);
// The name at scan_pos when it has at most eight characters: its word, as
// sym_lookup_word takes it, with scan_pos behind it and the blanks after it. 0 for
// anything else, scan_pos where it was.
uint64_t scan_short_name(asm_context& ctx);
// A number at pos (blanks before it skipped) in one of its plain forms: up to nine
// decimal digits without a leading zero, a lone 0, up to eight hexadecimal digits
// behind 0x or $, up to 32 binary digits behind 0b. Its value as scan_token gives it,
// and pos behind its digits; false for anything else (pos where it was): a suffix or a
// name character behind the digits is the caller's to refuse. Inline: the evaluators
// take most numbers so.
[[gnu::always_inline]] inline bool scan_plain_number(const char* s, int& pos, int32_t& value) {
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    auto is_xdigit = [&](char c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
    int p = pos;
    while (s[p] == ' ') ++p;
    const unsigned char c = static_cast<unsigned char>(s[p]);
    const unsigned char form = static_cast<unsigned char>(s[p + 1] | 0x20);
    uint32_t v = 0;
    int q = p;
    if (c >= '1' && c <= '9') {
        while (q - p < 9 && is_digit(s[q])) v = v * 10 + static_cast<uint32_t>(s[q++] - '0');
        if (is_digit(s[q])) return false;
    } else if (c == '$' || (c == '0' && form == 'x')) {
        const int from = q += c == '$' ? 1 : 2;
        while (q - from < 8 && is_xdigit(s[q])) {
            const char d = s[q++];
            v = v * 16 + static_cast<uint32_t>(is_digit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        if (q == from || is_xdigit(s[q])) return false;
    } else if (c == '0' && form == 'b') {
        const int from = q += 2;
        while (q - from < 32 && (s[q] == '0' || s[q] == '1')) v = (v << 1) | static_cast<uint32_t>(s[q++] - '0');
        if (q == from || s[q] == '0' || s[q] == '1') return false;
    } else if (c == '0') {
        // A lone zero; more digits are octal, the tokenizer's own way.
        if (is_digit(s[++q])) return false;
    } else {
        return false;
    }
    pos = q;
    value = static_cast<int32_t>(v);
    return true;
}

// The significant part of a text as read_line takes it (up to a line end, ';' or NUL,
// white space as spaces) into out, which holds `room` bytes, NUL-ended; returns how many
// bytes of text it took. Trailing blanks are kept, so positions stay those of text.
size_t significant_part(std::string_view text, char* out, size_t room);

// A line of a file that pass 1 can take where it lies in the source: blank, a comment,
// a label, a statement's first name with operands that hold no other statement, or a
// label and such a statement. Names come as scan_token gives them.
struct plain_line {
    size_t length = 0;       // bytes of the line, its LF included
    token* label = nullptr;  // the label defined, or none
    token* name = nullptr;   // the statement's first name, or none
    // A first name of at most eight characters comes as one word instead, as
    // sym_lookup_word takes it; `name` is not scanned then.
    uint64_t name_word = 0;
};
// Looks at the next line of the source without taking it; false when the line needs
// read_line. The names are scanned into `first` and `second`, but for a short first name
// of the statement (name_word).
bool peek_plain_line(asm_context& ctx, token& first, token& second, plain_line& line);
// Takes a line that peek_plain_line looked at, counting it.
void take_plain_line(asm_context& ctx, const plain_line& line);

// A `.equ NAME =` or `.set NAME =` line of a file as it lies in the source.
struct equ_line {
    const char* text = nullptr;        // its first byte
    const char* expression = nullptr;  // the text behind the '='
    const char* bound = nullptr;       // its LF must come before this
    bool set = false;                  // a .set line
};
// Looks at the next line of the source without taking it: true for a `.equ NAME =` or
// `.set NAME =` line, the name scanned into `name` as scan_token gives it; false for any
// other line.
bool peek_equ_line(asm_context& ctx, token& name, equ_line& line);
// The line that peek_equ_line looked at, to be taken by take_plain_line, when its
// statement ends at `end`: at its LF, or at a comment up to it. False when the line holds
// more there or ends beyond the bound.
bool end_equ_line(const equ_line& line, const char* end, plain_line& taken);

}  // namespace tev

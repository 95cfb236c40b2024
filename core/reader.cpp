// Source reader and tokenizer: significant lines in, tokens out.
#include "reader.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "diagnostics.h"
#include "host_io.h"

namespace tev {

namespace {

// POSIX-locale classes; bytes 0x80-0xFF belong to none.
constexpr bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_xdigit(unsigned char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool is_name_char(unsigned char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); }

// The number written after an '@', read like atol: blanks, sign, digits.
long parameter_number(const char* p) {
    while (is_space(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long n = 0;
    while (is_digit(static_cast<unsigned char>(*p))) {
        if (n < 1000000) n = n * 10 + (*p - '0');
        ++p;
    }
    return negative ? -n : n;
}

enum : uint8_t { LC_TEXT, LC_SPACE, LC_STOP };

// How the reader takes each byte of a line: the end of the line, a ';' and NUL stop it.
constexpr auto kLineClass = [] {
    std::array<uint8_t, 256> t {};
    for (int c = 0; c < 256; ++c) t[c] = is_space(static_cast<unsigned char>(c)) ? LC_SPACE : LC_TEXT;
    t['\n'] = t[';'] = t['\0'] = LC_STOP;
    return t;
}();

void warn_truncated(asm_context& ctx, int32_t line_counter) {
    io_printf(ctx, CH_CONSOLE, "%s(%ld) : ", io_current_file(ctx), static_cast<long>(line_counter));
    err_print(ctx, "warning : ", 55);
    ++ctx.warning_count;
}

// Rebuilds line_buffer from listing_line with @0-@9 replaced by the call's arguments.
// Text beyond the line's room is cut; returns 54, or 55 when cut, else 7.
int substitute_arguments(asm_context& ctx) {
    const char* src = ctx.listing_line;
    char* out = ctx.line_buffer;
    const size_t room = LINE_SIZE - 2;  // leaves space for the line end and the NUL
    size_t n = 0;
    bool cut = false;
    auto put = [&](char c) {
        if (n < room) out[n++] = c;
        else cut = true;
    };
    while (*src && *src != '\n') {
        if (*src == '@') {
            if (parameter_number(src + 1) >= 10) return ST_MACRO_PARAM;
            if (is_digit(static_cast<unsigned char>(src[1]))) {
                for (const char* a = ctx.macro_args[src[1] - '0']; *a; ++a) put(*a);
                src += 2;
                continue;
            }
        }
        put(*src++);
    }
    if (*src == '\n') out[n++] = '\n';
    out[n] = '\0';
    std::memcpy(ctx.listing_line, ctx.line_buffer, n + 1);
    return cut ? 55 : ST_OK;
}

}  // namespace

int read_line(asm_context& ctx, int32_t& line_counter, int listing_flag, int pass, int expanding) {
    for (;;) {
        if (!expanding) ++line_counter;
        // The line goes straight into listing_line; line_buffer is built from it below.
        long n = io_gets(ctx, ctx.listing_line, LINE_SIZE);
        if (n < 0) return io_at_end(ctx, CH_SOURCE) ? ST_EOF : ST_READ_ERROR;
        if (n >= LINE_SIZE - 1) {
            if (ctx.listing_line[LINE_SIZE - 2] != '\n') io_skip_line(ctx, CH_SOURCE);
            ctx.listing_line[LINE_SIZE - 2] = '\n';
            if (pass == 2) warn_truncated(ctx, line_counter);
        }
        if (expanding) {
            int status = substitute_arguments(ctx);
            if (status == ST_MACRO_PARAM) return status;
            if (status == 55 && pass == 2) warn_truncated(ctx, line_counter);
        }
        // The significant part: up to the line end or a ';', white space as spaces,
        // without the trailing blanks.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(ctx.listing_line);
        char* out = ctx.line_buffer;
        char* end = out;
        for (;; ++p, ++out) {
            const unsigned char c = *p;
            const uint8_t cls = kLineClass[c];
            if (cls == LC_STOP) break;
            if (cls == LC_SPACE) {
                *out = ' ';
            } else {
                *out = static_cast<char>(c);
                end = out + 1;
            }
        }
        *end = '\0';
        if (end == ctx.line_buffer) {
            if (pass == 2 && listing_flag == 1) io_print_prefixed(ctx, CH_LIST, "         ", ctx.listing_line);
            continue;
        }
        ctx.scan_pos = 0;
        return ST_OK;
    }
}

namespace {

// Copies s[from, to) into the token text, cut to what the text can hold.
void set_text(token& tok, const char* s, int from, int to, int limit = TOKEN_TEXT_SIZE - 1) {
    int n = std::min(to - from, limit);
    std::memcpy(tok.text, s + from, static_cast<size_t>(n));
    tok.text[n] = '\0';
}

int16_t finish(token& tok, int16_t kind) {
    tok.kind = kind;
    return kind;
}

// Converts digits in a base; false when they do not fit 32 bits.
bool convert(const char* digits, int count, int base, int32_t& value) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        unsigned char c = static_cast<unsigned char>(digits[i]);
        int d = is_digit(c) ? c - '0' : lower(c) - 'a' + 10;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

int16_t scan_number(asm_context& ctx, token& tok, int start) {
    const char* s = ctx.line_buffer;
    int p = start;
    while (is_digit(static_cast<unsigned char>(s[p]))) ++p;
    int decimal_end = p;
    char stop = s[p];
    bool single_zero = decimal_end - start == 1 && s[start] == '0';

    if ((stop == '$' && decimal_end == start) || ((stop == 'x' || stop == 'X') && single_zero)) {
        int from = ++p;
        while (is_xdigit(static_cast<unsigned char>(s[p]))) ++p;
        int to = p;
        if (s[p] == 'l' || s[p] == 'L') ++p;
        ctx.scan_pos = p;
        set_text(tok, s, from, p);
        if (to == from || !convert(s + from, to - from, 16, tok.value)) return finish(tok, TK_BADNUM);
        return finish(tok, TK_NUMBER);
    }
    if ((stop == 'b' || stop == 'B') && single_zero) {
        int from = ++p;
        uint32_t v = 0;
        while (s[p] == '0' || s[p] == '1') v = (v << 1) | static_cast<uint32_t>(s[p++] - '0');
        ctx.scan_pos = p;
        set_text(tok, s, from, p);
        tok.value = static_cast<int32_t>(v);
        return finish(tok, TK_NUMBER);
    }
    if (stop == 'l' || stop == 'L') ++p;
    ctx.scan_pos = p;
    set_text(tok, s, start, p);
    if (s[start] == '0') {
        // Octal: every character of the text, a suffix included, must be 0-7.
        for (int i = start; i < p; ++i)
            if (s[i] < '0' || s[i] > '7') return finish(tok, TK_OTHER);
        if (!convert(s + start, decimal_end - start, 8, tok.value)) return finish(tok, TK_BADNUM);
        return finish(tok, TK_NUMBER);
    }
    if (!convert(s + start, decimal_end - start, 10, tok.value)) return finish(tok, TK_BADNUM);
    return finish(tok, TK_NUMBER);
}

struct Punctuation {
    char first;
    char second;  // 0: a single character
    int16_t kind;
};

// Longer forms first, so that '<<' wins over '<'.
constexpr Punctuation kPunctuation[] = {
    {'&', '&', TK_ANDAND}, {'|', '|', TK_OROR}, {'=', '=', TK_EQEQ}, {'!', '=', TK_NE},
    {'>', '=', TK_GE},     {'>', '>', TK_SHR},  {'<', '=', TK_LE},   {'<', '<', TK_SHL},
    {',', 0, TK_COMMA},    {'-', 0, TK_MINUS},  {'+', 0, TK_PLUS},   {'*', 0, TK_STAR},
    {'/', 0, TK_SLASH},    {'!', 0, TK_NOT},    {'~', 0, TK_TILDE},  {'&', 0, TK_AMP},
    {'|', 0, TK_BAR},      {'^', 0, TK_CARET},  {'>', 0, TK_GT},     {'<', 0, TK_LT},
    {'(', 0, TK_LPAREN},   {')', 0, TK_RPAREN}, {'=', 0, TK_ASSIGN}, {':', 0, TK_COLON},
    {'#', 0, TK_HASH},     {'\\', 0, TK_BACKSLASH},
};

}  // namespace

int16_t scan_token(asm_context& ctx, token& tok) {
    const char* s = ctx.line_buffer;
    int p = ctx.scan_pos;
    while (s[p] == ' ') ++p;
    unsigned char c = static_cast<unsigned char>(s[p]);

    if (c == '\0') {
        ctx.scan_pos = p;
        tok.text[0] = '\0';
        return finish(tok, TK_END);
    }
    if (is_digit(c) || c == '$') return scan_number(ctx, tok, p);
    if (is_alpha(c) || c == '_' || (c == '.' && is_alpha(static_cast<unsigned char>(s[p + 1])))) {
        int from = p++;
        while (is_name_char(static_cast<unsigned char>(s[p]))) ++p;
        int n = std::min(p - from, NAME_MAX_LENGTH);
        for (int i = 0; i < n; ++i) tok.text[i] = lower(static_cast<unsigned char>(s[from + i]));
        tok.text[n] = '\0';
        ctx.scan_pos = p;
        return finish(tok, c == '.' ? TK_DIRECTIVE : TK_IDENT);
    }
    if (c == '.') {
        ctx.scan_pos = p + 1;
        set_text(tok, s, p, p + 1);
        return finish(tok, is_digit(static_cast<unsigned char>(s[p + 1])) ? TK_BADNUM : TK_OTHER);
    }
    if (c == '\'') {
        // Always three characters, but never past the end of the line.
        int n = 1;
        while (n < 3 && s[p + n]) ++n;
        set_text(tok, s, p, p + n);
        ctx.scan_pos = p + n;
        tok.value = static_cast<int32_t>(static_cast<signed char>(s[p + 1]));
        return finish(tok, n == 3 && s[p + 2] == '\'' ? TK_NUMBER : TK_OTHER);
    }
    if (c == '"' || c == '`') {
        int from = ++p;
        while (s[p] && static_cast<unsigned char>(s[p]) != c) ++p;
        set_text(tok, s, from, p);
        ctx.scan_pos = s[p] ? p + 1 : p;
        return finish(tok, TK_STRING);
    }
    for (const Punctuation& row : kPunctuation) {
        if (row.first != static_cast<char>(c)) continue;
        if (row.second && s[p + 1] != row.second) continue;
        int len = row.second ? 2 : 1;
        set_text(tok, s, p, p + len);
        ctx.scan_pos = p + len;
        return finish(tok, row.kind);
    }
    set_text(tok, s, p, p + 1);
    ctx.scan_pos = p + 1;
    return finish(tok, TK_OTHER);
}

}  // namespace tev

// Source reader and tokenizer: significant lines in, tokens out.
#include "reader.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "byte_words.h"
#include "diagnostics.h"
#include "host_io.h"
#include "symbols.h"

namespace tev {

namespace {

// POSIX-locale classes; bytes 0x80-0xFF belong to none.
constexpr bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alpha(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_xdigit(unsigned char c) { return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
constexpr bool is_name_char(unsigned char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
constexpr char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); }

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

// Bits set in the bytes that are not a space and in no other: the lowest and the
// highest of them lie in the first and the last such byte.
constexpr uint64_t non_space_bytes(uint64_t w) { return w ^ each_byte(' '); }
// True when a byte of w is a control character (NUL, the line end and the white
// space other than the space among them) or a ';': those take the careful way.
// Bit 7 is set in such bytes; in the lowest of them it is exact, the borrow may flag
// bytes above it.
constexpr uint64_t care_bytes(uint64_t w) {
    // Each test is exact in its lowest byte, so their union is exact in the lowest of all.
    const uint64_t semicolons = w ^ each_byte(';');
    return (((w - each_byte(' ')) & ~w) | ((semicolons - each_byte(1)) & ~semicolons)) & HIGH_BITS;
}
constexpr bool needs_care(uint64_t w) { return care_bytes(w) != 0; }
static_assert(!needs_care(0x2020202020202020ull) && needs_care(0x2020202020200920ull) &&
              needs_care(0x3B20202020202020ull) && !needs_care(0x8182838485868788ull) &&
              std::countr_zero(care_bytes(0x0A0A0909413B4141ull)) / 8 == 2);

void warn_truncated(asm_context& ctx, int32_t line_counter) {
    diagnostic d = diag_here(ctx, severity::warning, 55);
    d.line = line_counter;
    diag_raise(ctx, d, diag_route::split);
    ++ctx.warning_count;
}

// The bytes that end a run of a body line's text: an argument's '@', the line end, its NUL.
constexpr auto kArgumentStop = [] {
    std::array<bool, 256> t {};
    t['@'] = t['\n'] = t['\0'] = true;
    return t;
}();

// Rebuilds line_buffer from listing_line with @0-@9 replaced by the call's arguments.
// Text beyond the line's room is cut; returns 54, or 55 when cut, else 7.
int substitute_arguments(asm_context& ctx) {
    const char* src = ctx.listing_line;
    char* out = ctx.line_buffer;
    const size_t room = LINE_SIZE - 2;  // leaves space for the line end and the NUL
    size_t n = 0;
    bool cut = false;
    auto put = [&](const char* from, size_t count) {
        const size_t taken = std::min(count, room - n);
        std::memcpy(out + n, from, taken);
        n += taken;
        if (taken < count) cut = true;
    };
    for (;;) {
        const char* const run = src;
        while (!kArgumentStop[static_cast<unsigned char>(*src)]) ++src;
        put(run, static_cast<size_t>(src - run));
        if (*src != '@') break;
        if (parameter_number(src + 1) >= 10) return ST_MACRO_PARAM;
        if (is_digit(static_cast<unsigned char>(src[1]))) {
            const char* argument = ctx.macro_args[src[1] - '0'];
            put(argument, std::strlen(argument));
            src += 2;
        } else {
            put(src++, 1);
        }
    }
    if (*src == '\n') out[n++] = '\n';
    out[n] = '\0';
    std::memcpy(ctx.listing_line, ctx.line_buffer, n + 1);
    return cut ? 55 : ST_OK;
}

// The next line through the stream's gets, for any line: into listing_line, and its
// significant part into line_buffer, `end_of_text` behind its last text byte.
int read_line_text(asm_context& ctx, int32_t line_counter, int pass, int expanding, char*& end_of_text) {
    // The line goes straight into listing_line; line_buffer is built from it below.
    long n = io_gets(ctx, ctx.listing_line, LINE_SIZE);
    if (n < 0) return io_at_end(ctx, CH_SOURCE) ? ST_EOF : ST_READ_ERROR;
    if (n >= LINE_SIZE - 1) {
        if (ctx.listing_line[LINE_SIZE - 2] != '\n') io_skip_line(ctx, CH_SOURCE);
        ctx.listing_line[LINE_SIZE - 2] = '\n';
        // A line of a false branch is not reported.
        if (pass == 2 && !ctx.skipping) warn_truncated(ctx, line_counter);
    }
    if (expanding) {
        int status = substitute_arguments(ctx);
        if (status == ST_MACRO_PARAM) return status;
        if (status == 55 && pass == 2 && !ctx.skipping) warn_truncated(ctx, line_counter);
    }
    // The significant part: up to the line end or a ';', white space as spaces,
    // without the trailing blanks.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ctx.listing_line);
    char* out = ctx.line_buffer;
    char* end = out;
    // Eight bytes at a time while they hold nothing but text and spaces.
    const unsigned char* const last_word = p + LINE_SIZE - sizeof(uint64_t);
    bool stopped = false;
    while (p <= last_word) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (const uint64_t care = care_bytes(w)) {
            // The first such byte is exact: when it stops the line, the bytes before it
            // are text and spaces, and the word is taken up to it.
            const int at = std::countr_zero(care) / 8;
            if (kLineClass[p[at]] != LC_STOP) break;
            std::memcpy(out, &w, sizeof w);
            if (const uint64_t text = non_space_bytes(w) & ((uint64_t {1} << (8 * at)) - 1))
                end = out + (63 - std::countl_zero(text)) / 8 + 1;
            p += at;
            out += at;
            stopped = true;
            break;
        }
        std::memcpy(out, &w, sizeof w);
        if (const uint64_t text = non_space_bytes(w)) end = out + (63 - std::countl_zero(text)) / 8 + 1;
        p += sizeof w;
        out += sizeof w;
    }
    if (!stopped) {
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
    }
    *end = '\0';
    const size_t kept = static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(ctx.listing_line));
    ctx.listing_length = *p == '\n' ? kept + 1 : kept + std::strlen(reinterpret_cast<const char*>(p));
    // A NUL or the end of a file without a line end stops the line's text; its
    // listing (and a macro's body) keeps a line end all the same, or what is listed
    // next would join it.
    const size_t length = ctx.listing_length;
    if ((length == 0 || ctx.listing_line[length - 1] != '\n') && length < LINE_SIZE - 1) {
        ctx.listing_line[ctx.listing_length++] = '\n';
        ctx.listing_line[ctx.listing_length] = '\0';
    }
    end_of_text = end;
    return ST_OK;
}

#if defined(__SSE2__)
// The bytes of v from lo to hi.
__m128i bytes_within(__m128i v, char lo, char hi) {
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(lo)), v),
                         _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(hi)), v));
}
#endif

// A line's bytes a block at a time, copied to two places: masks tell which bytes need
// care (exact in the lowest of them) and which are text rather than spaces. Sixteen
// bytes where the processor compares so many at once, else eight.
#if defined(__SSE2__)
struct line_block {
    static constexpr size_t SIZE = 16;
    uint32_t care, text;  // a bit a byte
    line_block(const char* from, char* to, char* also) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(also), v);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
        const __m128i semicolon = _mm_cmpeq_epi8(v, _mm_set1_epi8(';'));
        care = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, semicolon)));
        text = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')))) & 0xFFFFu;
    }
    // Copies a block of a comment: its LF, CR and NUL bytes.
    static uint32_t line_ends(const char* from, char* to) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                       _mm_cmpeq_epi8(v, _mm_setzero_si128())));
        return static_cast<uint32_t>(_mm_movemask_epi8(ends));
    }
    static size_t first(uint32_t mask) { return static_cast<size_t>(std::countr_zero(mask)); }
    static size_t past_last(uint32_t mask) { return static_cast<size_t>(32 - std::countl_zero(mask)); }
    static uint32_t before(size_t at) { return (uint32_t {1} << at) - 1; }
};
#else
struct line_block {
    static constexpr size_t SIZE = sizeof(uint64_t);
    uint64_t care, text;  // bit 7 of each byte
    line_block(const char* from, char* to, char* also) {
        uint64_t w;
        std::memcpy(&w, from, sizeof w);
        std::memcpy(to, &w, sizeof w);
        std::memcpy(also, &w, sizeof w);
        care = care_bytes(w);
        text = non_space_bytes(w);
    }
    static uint64_t line_ends(const char* from, char* to) {
        uint64_t w;
        std::memcpy(&w, from, sizeof w);
        std::memcpy(to, &w, sizeof w);
        return bytes_equal(w, '\n') | bytes_equal(w, '\r') | zero_bytes(w);
    }
    static size_t first(uint64_t mask) { return static_cast<size_t>(std::countr_zero(mask)) / 8; }
    static size_t past_last(uint64_t mask) { return static_cast<size_t>(63 - std::countl_zero(mask)) / 8 + 1; }
    static uint64_t before(size_t at) { return (uint64_t {1} << (8 * at)) - 1; }
};
#endif

// The next line taken where the source holds it, in one pass over its bytes: into
// listing_line as the stream's gets would give it and into line_buffer as its
// significant part, ended behind its last text byte (returned). False, with nothing
// taken, for any line the general way must read: one near the end of what the stream
// holds, a long one, one with a NUL.
bool take_line_in_place(asm_context& ctx, char*& end) {
    Stream* source = ctx.io_channel[CH_SOURCE];
    size_t held = 0;
    const char* const text = source ? source->peek(LINE_SIZE, held) : nullptr;
    if (!text) return false;
    // The line end well inside the room: such a line is never cut. Blocks are read
    // only within the bytes held.
    const size_t bound = std::min(held, static_cast<size_t>(LINE_SIZE - 2));
    char* const listing = ctx.listing_line;
    char* const line = ctx.line_buffer;
    size_t kept = 0;  // line_buffer's bytes up to the last text byte
    size_t i = 0;
    size_t stored = 0, taken = 0;  // of listing_line; of the source
    for (;; i += line_block::SIZE) {
        if (i + line_block::SIZE > bound) return false;
        const line_block b(text + i, listing + i, line + i);
        if (!b.care) {
            if (b.text) kept = i + line_block::past_last(b.text);
            continue;
        }
        // The bytes before the first that needs care are text and spaces.
        const size_t at = line_block::first(b.care);
        if (const auto t = b.text & line_block::before(at)) kept = i + line_block::past_last(t);
        if (text[i + at] == '\n') {
            stored = taken = i + at + 1;
            goto line_end;
        }
        // A byte at a time through the rest of this block: white space as spaces, a stop
        // ends the text.
        for (size_t k = i + at; k < i + line_block::SIZE; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            if (c == '\n') {
                stored = taken = k + 1;
                goto line_end;
            }
            if (c == '\r' && text[k + 1] == '\n') {
                // A CR LF reads as one LF.
                listing[k] = '\n';
                stored = k + 1;
                taken = k + 2;
                goto line_end;
            }
            if (c == ';') {
                i = k;
                goto comment;
            }
            if (c == '\0') return false;
            if (kLineClass[c] == LC_SPACE) line[k] = ' ';
            else kept = k + 1;
        }
    }
comment:
    // The comment goes to the listing only: on to the line end, as the stream reads it,
    // a block at a time while no byte of it ends a line.
    for (size_t k = i;;) {
        if (k + line_block::SIZE > bound) return false;
        const auto stops = line_block::line_ends(text + k, listing + k);
        if (!stops) {
            k += line_block::SIZE;
            continue;
        }
        const size_t at = k + line_block::first(stops);
        if (text[at] == '\n') {
            stored = taken = at + 1;
            break;
        }
        if (text[at] == '\r' && text[at + 1] == '\n') {
            listing[at] = '\n';
            stored = at + 1;
            taken = at + 2;
            break;
        }
        if (text[at] == '\0') return false;
        k = at + 1;  // a CR of the comment's own
    }
line_end:
    listing[stored] = '\0';
    ctx.listing_length = stored;
    line[kept] = '\0';
    end = line + kept;
    source->consume(taken);
    return true;
}

}  // namespace

int read_line(asm_context& ctx, int32_t& line_counter, int listing_flag, int pass, int expanding) {
    for (;;) {
        // A chunk of pass 2 ends where the next one starts, before its first line.
        if (!expanding && ctx.lines_read >= ctx.chunk_watch && pass == 2) return CHUNK_END;
        // Lines of the body file are the call's line; a file included from a body has its own.
        if (!expanding || ctx.io_channel[CH_SOURCE] != ctx.io_channel[CH_MACROS]) ++line_counter;
        if (!expanding) ++ctx.lines_read;
        char* end = nullptr;
        if (expanding || !take_line_in_place(ctx, end)) {
            const int status = read_line_text(ctx, line_counter, pass, expanding, end);
            if (status != ST_OK) return status;
        }
        if (end == ctx.line_buffer) {
            if (pass == 2 && listing_flag == 1) io_list_source(ctx, 9);
            continue;
        }
        ctx.scan_pos = 0;
        return ST_OK;
    }
}

namespace {

// Copies s[from, to) into the token text, cut to what the text can hold.
// Lines are LINE_SIZE bytes: a short text is copied as one block of fixed size.
void set_text(token& tok, const char* s, int from, int to, int limit = TOKEN_TEXT_SIZE - 1) {
    constexpr int BLOCK = 16;
    int n = std::min(to - from, limit);
    if (n < BLOCK && from + BLOCK <= LINE_SIZE) std::memcpy(tok.text, s + from, BLOCK);
    else std::memcpy(tok.text, s + from, static_cast<size_t>(n));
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

// Kept out of the tokenizer's body, whose entry then saves fewer registers.
[[gnu::noinline]] int16_t scan_number(const char* s, int& pos, token& tok, int start) {
    int p = start;
    // The decimal value is taken on the way: exact for up to 19 digits.
    uint64_t decimal = 0;
    while (is_digit(static_cast<unsigned char>(s[p]))) decimal = decimal * 10 + static_cast<unsigned>(s[p++] - '0');
    int decimal_end = p;
    char stop = s[p];
    bool single_zero = decimal_end - start == 1 && s[start] == '0';

    if ((stop == '$' && decimal_end == start) || ((stop == 'x' || stop == 'X') && single_zero)) {
        int from = ++p;
        while (is_xdigit(static_cast<unsigned char>(s[p]))) ++p;
        int to = p;
        if (s[p] == 'l' || s[p] == 'L') ++p;
        pos = p;
        set_text(tok, s, from, p);
        if (to == from || !convert(s + from, to - from, 16, tok.value)) return finish(tok, TK_BADNUM);
        return finish(tok, TK_NUMBER);
    }
    if ((stop == 'b' || stop == 'B') && single_zero) {
        int from = ++p;
        uint32_t v = 0;
        while (s[p] == '0' || s[p] == '1') v = (v << 1) | static_cast<uint32_t>(s[p++] - '0');
        pos = p;
        set_text(tok, s, from, p);
        tok.value = static_cast<int32_t>(v);
        return finish(tok, TK_NUMBER);
    }
    if (stop == 'l' || stop == 'L') ++p;
    pos = p;
    set_text(tok, s, start, p);
    if (s[start] == '0') {
        // Octal: every character of the text, a suffix included, must be 0-7.
        for (int i = start; i < p; ++i)
            if (s[i] < '0' || s[i] > '7') return finish(tok, TK_OTHER);
        if (!convert(s + start, decimal_end - start, 8, tok.value)) return finish(tok, TK_BADNUM);
        return finish(tok, TK_NUMBER);
    }
    if (decimal_end - start <= 19) {
        if (decimal > 0xFFFFFFFFull) return finish(tok, TK_BADNUM);
        tok.value = static_cast<int32_t>(static_cast<uint32_t>(decimal));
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

// Grouped by first character, longer forms first, so that '<<' wins over '<'.
constexpr Punctuation kPunctuation[] = {
    {'&', '&', TK_ANDAND}, {'&', 0, TK_AMP},       {'|', '|', TK_OROR},  {'|', 0, TK_BAR},
    {'=', '=', TK_EQEQ},   {'=', 0, TK_ASSIGN},    {'!', '=', TK_NE},    {'!', 0, TK_NOT},
    {'>', '=', TK_GE},     {'>', '>', TK_SHR},     {'>', 0, TK_GT},      {'<', '=', TK_LE},
    {'<', '<', TK_SHL},    {'<', 0, TK_LT},        {',', 0, TK_COMMA},   {'-', 0, TK_MINUS},
    {'+', 0, TK_PLUS},     {'*', 0, TK_STAR},      {'/', 0, TK_SLASH},   {'~', 0, TK_TILDE},
    {'^', 0, TK_CARET},    {'(', 0, TK_LPAREN},    {')', 0, TK_RPAREN},  {':', 0, TK_COLON},
    {'#', 0, TK_HASH},     {'\\', 0, TK_BACKSLASH},
};
constexpr int PUNCTUATION_COUNT = sizeof kPunctuation / sizeof kPunctuation[0];

// How a token starts, by its first character.
enum : uint8_t { SC_OTHER, SC_END, SC_NUMBER, SC_NAME, SC_DOT, SC_QUOTE, SC_STRING, SC_PUNCTUATION };

// A punctuation character's token: one of two two-character forms when the next
// character is theirs (tried in order), else the character alone.
struct start_class {
    uint8_t cls;
    char second[2];    // SC_PUNCTUATION: the second characters of the longer forms, 0: none
    int8_t pair[2];    // their kinds
    int8_t single;     // the kind of the character alone
};

constexpr auto kStart = [] {
    std::array<start_class, 256> t {};
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        t[c].cls = is_digit(u) || c == '$' ? SC_NUMBER : is_alpha(u) || c == '_' ? SC_NAME : SC_OTHER;
    }
    t['\0'].cls = SC_END;
    t['.'].cls = SC_DOT;
    t['\''].cls = SC_QUOTE;
    t['"'].cls = t['`'].cls = SC_STRING;
    for (const Punctuation& row : kPunctuation) {
        auto& e = t[static_cast<unsigned char>(row.first)];
        e.cls = SC_PUNCTUATION;
        if (!row.second) {
            e.single = static_cast<int8_t>(row.kind);
            continue;
        }
        const int n = e.second[0] ? 1 : 0;
        e.second[n] = row.second;
        e.pair[n] = static_cast<int8_t>(row.kind);
    }
    return t;
}();

static_assert([] {
    // Every character has its form alone, after at most two longer ones: the table
    // above keeps them all.
    for (int i = 0; i < PUNCTUATION_COUNT; ++i) {
        int longer = 0, alone = 0;
        for (int j = 0; j < PUNCTUATION_COUNT; ++j) {
            if (kPunctuation[j].first != kPunctuation[i].first) continue;
            if (kPunctuation[j].second) {
                if (alone) return false;
                ++longer;
            } else {
                ++alone;
            }
        }
        if (longer > 2 || alone != 1) return false;
    }
    return true;
}());

static_assert([] {
    for (int c = 0; c < 256; ++c)
        if (kNameLower[c] != (is_name_char(static_cast<unsigned char>(c)) ? lower(static_cast<unsigned char>(c)) : 0))
            return false;
    return true;
}());

// Scans a name from s[p] on: lower case into the text, cut to NAME_MAX_LENGTH, hashed as stored.
// The first character ('.' of a directive name included) is taken as it comes.
int scan_name(token& tok, const char* s, int p) {
    unsigned char c = static_cast<unsigned char>(lower(static_cast<unsigned char>(s[p])));
    uint32_t hash = NAME_HASH_SEED;
    int n = 0;
    do {
        if (n < NAME_MAX_LENGTH) {
            tok.text[n++] = static_cast<char>(c);
            hash = name_hash_step(hash, c);
        }
        c = kNameLower[static_cast<unsigned char>(s[++p])];
    } while (c);
    tok.text[n] = '\0';
    tok.hash = hash;
    return p;
}

// scan_name on a line of LINE_SIZE bytes: a name shorter than sixteen characters is
// taken sixteen bytes at a time where the processor compares so many at once.
int scan_line_name(token& tok, const char* s, int p) {
#if defined(__SSE2__)
    if (p + 16 <= LINE_SIZE) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const __m128i letters = bytes_within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
        const __m128i name = _mm_or_si128(_mm_or_si128(letters, _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))),
                                          bytes_within(v, '0', '9'));
        const int n = std::countr_zero(~static_cast<uint32_t>(_mm_movemask_epi8(name)));
        if (n < 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tok.text),
                             _mm_or_si128(v, _mm_and_si128(letters, _mm_set1_epi8(0x20))));
            tok.text[n] = '\0';
            uint32_t hash = NAME_HASH_SEED;
            for (int i = 0; i < n; ++i) hash = name_hash_step(hash, static_cast<unsigned char>(tok.text[i]));
            tok.hash = hash;
            return p + n;
        }
    }
#endif
    return scan_name(tok, s, p);
}

// Longest line taken in place: well short of the length read_line cuts.
constexpr size_t PLAIN_LINE_LIMIT = LINE_SIZE - 32;

// White space within a line: the LF ends it.
constexpr bool is_blank(unsigned char c) { return is_space(c) && c != '\n'; }
// A name starts here, as scan_token takes it.
constexpr bool starts_name(unsigned char c) { return kStart[c].cls == SC_NAME; }

// Runs of spaces (indentation above all) eight at a time while they lie before bound;
// inlined into the in-place readers, which step over blanks several times a line.
[[gnu::always_inline]] inline const char* skip_blanks(const char* p, const char* bound) {
    for (; p + sizeof(uint64_t) <= bound; p += sizeof(uint64_t)) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if (const uint64_t text = non_space_bytes(w)) {
            p += std::countr_zero(text) / 8;
            break;
        }
    }
    while (is_blank(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The first LF, NUL or backslash in [p, bound), or bound: read_line would stop at a
// NUL, and a backslash starts another statement.
const char* statement_end(const char* p, const char* bound) {
    for (; p + sizeof(uint64_t) <= bound; p += sizeof(uint64_t)) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        // Most words hold neither a control character nor a backslash: one cheap test
        // (exact in the lowest control character) passes them.
        if (!(((w - each_byte(' ')) & ~w & HIGH_BITS) | bytes_equal(w, '\\'))) continue;
        if (const uint64_t hit = bytes_equal(w, '\n') | zero_bytes(w) | bytes_equal(w, '\\'))
            return p + std::countr_zero(hit) / 8;
    }
    for (; p < bound; ++p)
        if (*p == '\n' || *p == '\0' || *p == '\\') return p;
    return bound;
}

// Steps over the name at p. One of at most eight characters is left in `word`, in
// lower case, as sym_lookup_word takes it; a longer one is scanned into tok (word 0).
[[gnu::always_inline]] inline const char* skip_name(const char* p, token& tok, uint64_t& word) {
    word = 0;
    for (int n = 0; n < static_cast<int>(sizeof word); ++n) {
        const unsigned char c = kNameLower[static_cast<unsigned char>(p[n])];
        if (!c) return p + n;
        word |= uint64_t {c} << (8 * n);
    }
    if (!kNameLower[static_cast<unsigned char>(p[sizeof word])]) return p + sizeof word;
    word = 0;
    return p + scan_name(tok, p, 0);
}

// A short name's token from the word skip_name left, as scan_name would fill it.
void name_from_word(token& tok, uint64_t word) {
    std::memcpy(tok.text, &word, sizeof word);
    tok.text[sizeof word] = '\0';
    uint32_t hash = NAME_HASH_SEED;
    for (; word; word >>= 8) hash = name_hash_step(hash, static_cast<unsigned char>(word));
    tok.hash = hash;
}

// The LF that ends a comment or blank rest starting at p, or null within bound.
const char* rest_end(const char* p, const char* bound) {
    if (p >= bound) return nullptr;
    if (*p == '\n') return p;
    return static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(bound - p)));
}

}  // namespace

bool peek_plain_line(asm_context& ctx, token& first, token& second, plain_line& line) {
    Stream* source = ctx.io_channel[CH_SOURCE];
    size_t held = 0;
    const char* text = source ? source->peek(PLAIN_LINE_LIMIT, held) : nullptr;
    if (!text) return false;
    // The line's LF must come before this; the NUL behind the bytes stops every scan.
    const char* const bound = text + std::min(held, PLAIN_LINE_LIMIT);
    line = plain_line{};
    const char* end = nullptr;
    const char* p = skip_blanks(text, bound);
    if (*p == '\n' || *p == ';') {
        end = rest_end(p, bound);
    } else {
        if (!starts_name(static_cast<unsigned char>(*p))) return false;
        token* name = &first;
        p = skip_name(p, first, line.name_word);
        p = skip_blanks(p, bound);
        if (*p == ':') {
            // The label is taken as scan_token takes it; a short one from its word.
            if (line.name_word) name_from_word(first, line.name_word);
            line.name_word = 0;
            line.label = &first;
            // A label is mostly a new name, whose cell lies beyond the caches.
            ctx.symbols.sym_prefetch(SYM_VARIABLE, first.hash);
            p = skip_blanks(p + 1, bound);
            name = nullptr;
            if (*p == '\n' || *p == ';') {
                end = rest_end(p, bound);
            } else {
                if (!starts_name(static_cast<unsigned char>(*p))) return false;
                name = &second;
                p = skip_name(p, second, line.name_word);
            }
        }
        if (name) {
            line.name = name;
            end = statement_end(p, bound);
            if (end == bound || *end != '\n') return false;
        }
    }
    if (!end) return false;
    line.length = static_cast<size_t>(end - text) + 1;
    return true;
}

void take_plain_line(asm_context& ctx, const plain_line& line) {
    ++ctx.line_number;
    ++ctx.lines_read;
    ctx.io_channel[CH_SOURCE]->consume(line.length);
}

bool peek_equ_line(asm_context& ctx, token& name, equ_line& line) {
    Stream* source = ctx.io_channel[CH_SOURCE];
    size_t held = 0;
    const char* text = source ? source->peek(PLAIN_LINE_LIMIT, held) : nullptr;
    if (!text) return false;
    const char* const bound = text + std::min(held, PLAIN_LINE_LIMIT);
    const char* p = skip_blanks(text, bound);
    // The directive in any case, as the tokenizer lowers it, with no name character behind it.
    const auto is = [p](const char* directive) {
        for (int i = 0; i < 3; ++i)
            if (kNameLower[static_cast<unsigned char>(p[1 + i])] != directive[i]) return false;
        return true;
    };
    // Each test stops at the first byte that differs, so none reads past the NUL behind the bytes.
    if (p[0] != '.') return false;
    const bool set = is("set");
    if ((!set && !is("equ")) || kNameLower[static_cast<unsigned char>(p[4])]) return false;
    p = skip_blanks(p + 4, bound);
    if (!starts_name(static_cast<unsigned char>(*p))) return false;
    p += scan_name(name, p, 0);
    p = skip_blanks(p, bound);
    if (p[0] != '=' || p[1] == '=') return false;
    // The name is mostly new: its cell is brought in while the expression is read.
    ctx.symbols.sym_prefetch(SYM_VARIABLE, name.hash);
    line = equ_line {text, p + 1, bound, set};
    return true;
}

bool end_equ_line(const equ_line& line, const char* end, plain_line& taken) {
    if (*end == ';') end = rest_end(end, line.bound);
    if (!end || end >= line.bound || *end != '\n') return false;
    taken = plain_line {};
    taken.length = static_cast<size_t>(end - line.text) + 1;
    return true;
}

namespace {

// The tokens that start with a dot, a quote or a character of no class: few, and kept
// out of the tokenizer's body, whose entry then saves fewer registers.
[[gnu::noinline]] int16_t scan_rare(const char* s, int& pos, token& tok, int p) {
    const unsigned char c = static_cast<unsigned char>(s[p]);
    switch (kStart[c].cls) {
    case SC_DOT:
        if (is_alpha(static_cast<unsigned char>(s[p + 1]))) {
            pos = scan_name(tok, s, p);
            return finish(tok, TK_DIRECTIVE);
        }
        pos = p + 1;
        set_text(tok, s, p, p + 1);
        return finish(tok, is_digit(static_cast<unsigned char>(s[p + 1])) ? TK_BADNUM : TK_OTHER);
    case SC_QUOTE: {
        // Always three characters, but never past the end of the line.
        int n = 1;
        while (n < 3 && s[p + n]) ++n;
        set_text(tok, s, p, p + n);
        pos = p + n;
        tok.value = static_cast<int32_t>(static_cast<signed char>(s[p + 1]));
        return finish(tok, n == 3 && s[p + 2] == '\'' ? TK_NUMBER : TK_OTHER);
    }
    case SC_STRING: {
        int from = ++p;
        while (s[p] && static_cast<unsigned char>(s[p]) != c) ++p;
        set_text(tok, s, from, p);
        pos = s[p] ? p + 1 : p;
        return finish(tok, TK_STRING);
    }
    default:
        set_text(tok, s, p, p + 1);
        pos = p + 1;
        return finish(tok, TK_OTHER);
    }
}

}  // namespace

// The tokenizer itself, inlined into both entry points: the core scans its line buffer
// at every token.
[[gnu::always_inline]] static inline int16_t scan_in(const char* s, int& pos, token& tok) {
    int p = pos;
    // Mostly one blank stands between tokens; longer runs (indentation above all) are
    // stepped over eight at a time, and the line's NUL ends any run within the buffer.
    if (s[p] == ' ') ++p;
    while (s[p] == ' ') {
        if (p + static_cast<int>(sizeof(uint64_t)) > LINE_SIZE) {
            ++p;
            continue;
        }
        uint64_t w;
        std::memcpy(&w, s + p, sizeof w);
        const uint64_t text = non_space_bytes(w);
        p += text ? std::countr_zero(text) / 8 : static_cast<int>(sizeof w);
    }
    const unsigned char c = static_cast<unsigned char>(s[p]);
    const start_class& start = kStart[c];
    switch (start.cls) {
    case SC_NAME:
        pos = scan_line_name(tok, s, p);
        return finish(tok, TK_IDENT);
    case SC_END:
        pos = p;
        tok.text[0] = '\0';
        return finish(tok, TK_END);
    case SC_PUNCTUATION: {
        const char next = s[p + 1];
        int16_t kind = start.single;
        char second = 0;
        for (int i = 0; i < 2; ++i) {
            if (start.second[i] && next == start.second[i]) {
                kind = start.pair[i];
                second = next;
                break;
            }
        }
        tok.text[0] = static_cast<char>(c);
        tok.text[1] = second;
        tok.text[2] = '\0';
        pos = p + (second ? 2 : 1);
        return finish(tok, kind);
    }
    case SC_NUMBER: {
        // Up to nine decimal digits without a suffix fit 32 bits: taken here.
        if (c != '0' && c != '$') {
            uint32_t v = static_cast<uint32_t>(c - '0');
            int end = p + 1;
            while (end - p < 9 && is_digit(static_cast<unsigned char>(s[end])))
                v = v * 10 + static_cast<uint32_t>(s[end++] - '0');
            const unsigned char stop = static_cast<unsigned char>(s[end]);
            if (!is_digit(stop) && stop != 'l' && stop != 'L') {
                set_text(tok, s, p, end);
                pos = end;
                tok.value = static_cast<int32_t>(v);
                return finish(tok, TK_NUMBER);
            }
        }
        return scan_number(s, pos, tok, p);
    }
    default:
        return scan_rare(s, pos, tok, p);
    }
}

void keep_line_rest(asm_context& ctx, line_rest& rest) {
    rest.pending = true;
    rest.line_buffer = ctx.line_buffer;
    rest.listing_line.assign(ctx.listing_line, ctx.listing_length);
    rest.scan_pos = ctx.scan_pos;
    rest.line_number = ctx.line_number;
}

void take_line_rest(asm_context& ctx, line_rest& rest) {
    rest.pending = false;
    std::memcpy(ctx.line_buffer, rest.line_buffer.c_str(), rest.line_buffer.size() + 1);
    std::memcpy(ctx.listing_line, rest.listing_line.c_str(), rest.listing_line.size() + 1);
    ctx.listing_length = rest.listing_line.size();
    ctx.scan_pos = rest.scan_pos;
    ctx.line_number = rest.line_number;
}

uint64_t scan_short_name(asm_context& ctx) {
    const char* const s = ctx.line_buffer;
    int p = ctx.scan_pos;
#if defined(__SSE2__)
    // Most lines hold their indentation in sixteen bytes, and the name and the blanks
    // behind it in the sixteen after the indentation.
    if (p + 32 <= LINE_SIZE) {
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
        const int indent = std::countr_zero(~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(head, blank))));
        p += indent;
        if (indent < 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p));
            const __m128i letters = bytes_within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
            const __m128i starts = _mm_or_si128(letters, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
            const uint32_t name =
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(starts, bytes_within(v, '0', '9'))));
            const int n = std::countr_zero(~name);
            if (!(_mm_movemask_epi8(starts) & 1) || n > static_cast<int>(sizeof(uint64_t))) return 0;
            // Letters in lower case, the bytes behind the name cleared.
            uint64_t word =
                static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(v, _mm_and_si128(letters, _mm_set1_epi8(0x20)))));
            if (n < static_cast<int>(sizeof word)) word &= (uint64_t {1} << (8 * n)) - 1;
            const uint32_t after = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))) >> n;
            ctx.scan_pos = p + n + std::countr_zero(~after);
            return word;
        }
    }
#endif
    while (s[p] == ' ') ++p;
    // Room for the name and the byte behind it within the line.
    if (p + static_cast<int>(sizeof(uint64_t)) >= LINE_SIZE || !starts_name(static_cast<unsigned char>(s[p])))
        return 0;
    uint64_t word = 0;
    for (int n = 0; n <= static_cast<int>(sizeof word); ++n) {
        const unsigned char c = kNameLower[static_cast<unsigned char>(s[p + n])];
        if (!c) {
            for (p += n; s[p] == ' ';) ++p;
            ctx.scan_pos = p;
            return word;
        }
        if (n == static_cast<int>(sizeof word)) break;
        word |= uint64_t {c} << (8 * n);
    }
    return 0;
}

int16_t scan_token(asm_context& ctx, token& tok) { return scan_in(ctx.line_buffer, ctx.scan_pos, tok); }

int16_t scan_token_at(const char* line, int& pos, token& tok) { return scan_in(line, pos, tok); }

size_t significant_part(std::string_view text, char* out, size_t room) {
    size_t n = 0;
    for (; n + 1 < room && n < text.size(); ++n) {
        const uint8_t cls = kLineClass[static_cast<unsigned char>(text[n])];
        if (cls == LC_STOP) break;
        out[n] = cls == LC_SPACE ? ' ' : text[n];
    }
    out[n] = '\0';
    return n;
}

}  // namespace tev

// The host layer the core reads and prints through: channels and the include stack.
#include "host_io.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "diagnostics.h"
#include "image_writers.h"
#include "run_files.h"
#include "run_observer.h"

namespace tev {

// A channel with no stream swallows the text and still reports ST_OK, so callers can print without
// asking whether the channel is open.
int io_print(asm_context& ctx, const char* text, int channel) {
    if (Stream* s = ctx.io_channel[channel]) s->print(text);
    return ST_OK;
}

// Formats the few conversions handled here directly and hands the whole format to vsnprintf as
// soon as it meets another. Like vsnprintf, it returns the length the full text would have, even
// when the buffer held less.
int io_vformat(char* out, size_t size, const char* format, va_list args) {
    va_list fallback;
    // Copied before the first va_arg moves args on, so the fallback can start again from the first
    // argument.
    va_copy(fallback, args);
    size_t n = 0;
    auto put = [&](char c) {
        // n counts characters that no longer fit too, which gives the full length. The test keeps
        // the last byte for the terminator, and with size 0 nothing is stored.
        if (n + 1 < size) out[n] = c;
        ++n;
    };
    auto put_text = [&](const char* text, size_t len) {
        // The same bound for a block: with size 8 and n at 5, at most 2 bytes are copied, yet n
        // grows by the whole len.
        if (n + 1 < size) std::memcpy(out + n, text, std::min(len, size - 1 - n));
        n += len;
    };
    // Digits are collected lowest first and put out backwards. For v 0x1f, base 16 and width 4, k
    // is 2, so two zeros come before "1f". The do loops run at least once, so zero prints as "0".
    auto put_digits = [&](unsigned long v, unsigned base, int width) {
        char digits[24];
        int k = 0;
        // Shifts for hexadecimal: every listing line has several such numbers.
        if (base == 16) {
            do {
                digits[k++] = "0123456789abcdef"[v & 0xF];
                v >>= 4;
            } while (v);
        } else {
            do {
                digits[k++] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v);
        }
        for (int i = k; i < width; ++i) put('0');
        while (k) put(digits[--k]);
    };
    bool handled = true;
    for (const char* f = format; *f && handled; ++f) {
        if (*f != '%') {
            // Literal text up to the next '%' is copied in one go. f stops on the last character
            // of the run because the loop's own ++f steps off it.
            const char* run = f;
            while (f[1] && f[1] != '%') ++f;
            put_text(run, static_cast<size_t>(f - run + 1));
            continue;
        }
        ++f;
        // Flag, width and 'l' are read in this fixed order: "%06lx" gives zero, width 6 and
        // is_long. Any other modifier reaches the switch as an unknown conversion.
        bool zero = *f == '0';
        if (zero) ++f;
        int width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + (*f++ - '0');
        bool is_long = *f == 'l';
        if (is_long) ++f;
        const bool plain = !zero && width == 0 && !is_long;
        switch (*f) {
        case 's':
            if (!plain) handled = false;
            else {
                const char* text = va_arg(args, const char*);
                // strlen must not see a null pointer, so a null argument prints as this text.
                if (!text) text = "(null)";
                put_text(text, std::strlen(text));
            }
            break;
        case 'c':
            if (!plain) handled = false;
            else put(static_cast<char>(va_arg(args, int)));
            break;
        case 'x':
            // A width without the zero flag means padding with blanks, which put_digits does not
            // do.
            if (width && !zero) handled = false;
            else put_digits(is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned), 16, width);
            break;
        case 'd':
            // Just the bare "%ld" is handled; "%d" and padded forms go to the fallback.
            if (!is_long || zero || width) {
                handled = false;
            } else {
                long v = va_arg(args, long);
                if (v < 0) put('-');
                // The negation is done in unsigned arithmetic, since negating the smallest long as
                // a long would overflow.
                put_digits(v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v), 10, 0);
            }
            break;
        case '%':
            if (!plain) handled = false;
            else put('%');
            break;
        default:
            handled = false;
            break;
        }
        // Leaves before the loop's ++f: after a lone '%' at the end, f already stands on the
        // terminator and must not step past it.
        if (!handled) break;
    }
    // vsnprintf writes from the start of out, replacing whatever was put there so far. A negative
    // result comes back out as negative through the final cast to int.
    if (!handled) n = static_cast<size_t>(std::vsnprintf(out, size, format, fallback));
    else if (size) out[std::min(n, size - 1)] = '\0';
    va_end(fallback);
    return static_cast<int>(n);
}

// Nothing is formatted for a closed channel. The text goes through the context's one print_buffer,
// so each call overwrites the previous text.
void io_vprintf(asm_context& ctx, int channel, const char* format, va_list args) {
    if (!ctx.io_channel[channel]) return;
    int n = io_vformat(ctx.print_buffer, sizeof ctx.print_buffer, format, args);
    if (n <= 0) return;
    // n may exceed the buffer, being the untruncated length; what was really stored is at most one
    // byte less than the buffer's size.
    size_t len = std::min(static_cast<size_t>(n), sizeof ctx.print_buffer - 1);
    ctx.io_channel[channel]->write(ctx.print_buffer, len);
}

void io_printf(asm_context& ctx, int channel, const char* format, ...) {
    va_list args;
    va_start(args, format);
    io_vprintf(ctx, channel, format, args);
    va_end(args);
}

namespace {

// A head of at most this many bytes comes before the listing line: an address of
// up to 8 digits, two words and their gaps.
constexpr size_t LIST_HEAD_SIZE = 32;
// A listing line with its head.
using ListLine = OutputPiece<LIST_HEAD_SIZE + LINE_SIZE>;
// A data line: the address and a few values of up to 8 digits, each behind a space.
constexpr size_t LIST_DATA_SIZE = LIST_HEAD_SIZE + 8 * 9;

}  // namespace

// The observer is called before the stream is checked, so it hears of the line even when no
// listing is written.
void io_list_address(asm_context& ctx, uint32_t address, const char* gap) {
    observe_listed(ctx, address, nullptr, 0, 0);
    Stream* s = ctx.io_channel[CH_LIST];
    if (!s) return;
    ListLine line(*s);
    char* const start = line.begin();
    char* o = io_put_hex(start, address, 6);
    // The gap is cut to what the head has left, 26 bytes behind a six-digit address, so the rest
    // of the piece stays free for the source line.
    const size_t g = std::min(std::strlen(gap), LIST_HEAD_SIZE - static_cast<size_t>(o - start));
    std::memcpy(o, gap, g);
    line.done(io_put_listing_line(ctx, o + g));
}

// A null second means a one-word line. The words are gathered into an array just when an observer
// is there to receive them.
void io_list_words(asm_context& ctx, uint32_t address, uint16_t word, const uint16_t* second) {
    if (ctx.observer) {
        const uint32_t words[2] = {word, second ? *second : 0u};
        notify_listed(ctx, address, words, second ? 2 : 1, 4);
    }
    Stream* s = ctx.io_channel[CH_LIST];
    if (!s) return;
    ListLine line(*s);
    char* o = io_put_hex(line.begin(), address, 6);
    *o++ = ' ';
    o = io_put_hex(o, word, 4);
    if (second) {
        *o++ = ' ';
        o = io_put_hex(o, *second, 4);
        *o++ = ' ';
    } else {
        // Six blanks take the place of a blank, four digits and a blank, so the source text starts
        // in the same column with one word or two.
        std::memcpy(o, "      ", 6);
        o += 6;
    }
    line.done(io_put_listing_line(ctx, o));
}

// A data line carries no source text and ends right after its values. The observer gets the values
// and digits as passed, before the limits on width and line length below.
void io_list_data(asm_context& ctx, uint32_t address, std::initializer_list<uint32_t> values, int digits) {
    observe_listed(ctx, address, values.begin(), static_cast<int>(values.size()), digits);
    Stream* s = ctx.io_channel[CH_LIST];
    if (!s) return;
    const int width = std::min(digits, 8);
    OutputPiece<LIST_DATA_SIZE> line(*s);
    char* const start = line.begin();
    char* o = io_put_hex(start, address, 6);
    for (uint32_t v : values) {
        // Ten bytes are a blank, eight digits and the closing newline. Behind a six-digit address
        // ten values of eight digits fit; further ones are left off the line.
        if (o + 10 > start + LIST_DATA_SIZE) break;
        *o++ = ' ';
        o = io_put_hex(o, v, width);
    }
    *o++ = '\n';
    line.done(o);
}

// Without a source stream the result is -1.
long io_gets(asm_context& ctx, char* buffer, int size) {
    Stream* s = ctx.io_channel[CH_SOURCE];
    return s ? s->gets(buffer, size) : -1;
}

// A missing channel counts as being at its end, so a loop that reads until then stops at once.
bool io_at_end(asm_context& ctx, int channel) {
    Stream* s = ctx.io_channel[channel];
    return !s || s->at_end();
}

int io_skip_line(asm_context& ctx, int channel) {
    Stream* s = ctx.io_channel[channel];
    return s ? s->skip_line() : EOF;
}

void io_rewind(asm_context& ctx, int channel) {
    if (Stream* s = ctx.io_channel[channel]) s->rewind();
}

long io_tell(asm_context& ctx, int channel) {
    Stream* s = ctx.io_channel[channel];
    return s ? s->tell() : -1;
}

int io_seek(asm_context& ctx, int channel, long offset, int origin) {
    Stream* s = ctx.io_channel[channel];
    return s ? s->seek(offset, origin) : -1;
}

// May be called repeatedly: once the channel exists, later calls keep it and the bodies already
// stored. False means memory ran out.
bool io_open_macro_file(asm_context& ctx) {
    if (ctx.io_channel[CH_MACROS]) return true;
    // The bodies stay in memory: every expansion seeks to its body, and a file
    // would pay a system call for each one.
    try {
        ctx.owned_channel[CH_MACROS] = std::make_unique<MemoryStream>(std::make_shared<std::string>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // io_channel borrows the pointer while owned_channel keeps the stream alive, so the owner must
    // not be reset while the channel is in use.
    ctx.io_channel[CH_MACROS] = ctx.owned_channel[CH_MACROS].get();
    return true;
}

// io_push_include goes one level deeper without testing the limit, so this has to be asked first.
bool io_include_full(asm_context& ctx) { return ctx.include_depth >= INCLUDE_LIMIT - 1; }

// The name as the include gave it; io_current_path gives the candidate that opened. Both pointers
// last until the entry changes, as a push or pop may do.
const char* io_current_file(asm_context& ctx) { return ctx.include_stack[ctx.include_depth].name.c_str(); }

const char* io_current_path(asm_context& ctx) { return ctx.include_stack[ctx.include_depth].path.c_str(); }

// Folds just the letters A to Z, so the result does not depend on the locale.
static bool same_name_ignoring_case(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Joins chunks until a newline, so a line may be longer than the chunk. An empty line returns true
// with line empty, and a last line without a newline still counts; false means nothing was left to
// read.
bool io_read_list_line(Stream& list, std::string& line) {
    line.clear();
    char chunk[256];
    long n;
    while ((n = list.gets(chunk, sizeof chunk)) > 0) {
        line.append(chunk, static_cast<size_t>(n));
        if (line.back() == '\n') break;
    }
    if (line.empty()) return false;
    if (line.back() == '\n') line.pop_back();
    return true;
}

// Index of a name in file_list, appending it when it is new; -1 when the list is full.
static int file_index_of(asm_context& ctx, const char* name) {
    Stream* list = ctx.file_list;
    // Without a list each file gets index 0, which is not a failure.
    if (!list) return 0;
    list->rewind();
    std::string line;
    int index = 0;
    while (io_read_list_line(*list, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Names that differ just in case share one index: "A.ASM" finds an earlier "a.asm".
        if (same_name_ignoring_case(line, name)) return index;
        ++index;
    }
    if (index >= MAX_SOURCE_FILES) return -1;
    // A name's index is its line number in the list, counted from 0, so new names must go behind
    // the last line.
    list->seek(0, SEEK_END);
    list->print(name);
    list->print("\n");
    ctx.file_count = static_cast<int16_t>(index + 1);
    return index;
}

// Empty pieces are dropped: "a::b:" gives "a" and "b". A null list gives no directories.
std::vector<std::string> io_split_search_path(const char* list) {
    std::vector<std::string> dirs;
    if (!list) return dirs;
    for (const char* p = list;;) {
        const char* end = std::strchr(p, ':');
        if (!end) end = p + std::strlen(p);
        if (end > p) dirs.emplace_back(p, end);
        if (!*end) return dirs;
        p = end + 1;
    }
}

// The names an include is tried under, in order. An absolute name is only itself.
static std::vector<std::string> include_candidates(const asm_context& ctx, const std::string& name,
                                                   const std::string& includer) {
    std::vector<std::string> names{name};
    if (name.empty() || name[0] == '/') return names;
    const size_t slash = includer.rfind('/');
    // A file included by "src/main.asm" as "regs.inc" is also tried as "src/regs.inc". An includer
    // without a slash adds nothing, as that would be the same name again.
    if (slash != std::string::npos) names.push_back(includer.substr(0, slash + 1) + name);
    // back() needs a non-empty directory, which io_split_search_path ensures for the lists it
    // splits.
    for (const std::string& dir : ctx.include_dirs) names.push_back(dir.back() == '/' ? dir + name : dir + "/" + name);
    return names;
}

// Opens the first candidate that exists; one that the run writes ends the search
// unopened, however it was reached: it grows while it is read, so including it would
// never end. A control character would split the file list.
static void open_include(asm_context& ctx, include_entry& entry, const std::string& includer) {
    if (!ctx.fs || io_has_control_character(entry.name)) return;
    for (const std::string& candidate : include_candidates(ctx, entry.name, includer)) {
        // A search directory can bring one in as well.
        if (io_has_control_character(candidate)) continue;
        if (io_writes_to(ctx, candidate)) return;
        entry.owned = ctx.fs->open_read(candidate);
        if (!entry.owned) continue;
        // The path that opened is kept beside the name: it goes into the file list, and the file's
        // own includes are looked up from its directory.
        entry.path = candidate;
        return;
    }
}

// Saves the line to resume at, fills the next stack entry, opens the file and enters it in the
// file list. CH_SOURCE is switched last, so after a refusal the includer is still being read.
int io_push_include(asm_context& ctx, int32_t includer_line, const char* name, int pass) {
    ctx.include_stack[ctx.include_depth].resume_line = includer_line;
    // The path, not the name, so that nested includes are looked up from where the includer was
    // really found.
    const std::string includer = ctx.include_stack[ctx.include_depth].path;
    ++ctx.include_depth;
    include_entry& entry = ctx.include_stack[ctx.include_depth];
    entry.name = name;
    entry.path.clear();
    entry.owned.reset();
    entry.rest = {};
    open_include(ctx, entry, includer);
    entry.stream = entry.owned.get();
    // A file that cannot be read is the includer's error, at its .include line: the
    // caller reports it once.
    auto refuse = [&](int status) {
        entry.owned.reset();
        entry.stream = nullptr;
        entry.name.clear();
        entry.path.clear();
        --ctx.include_depth;
        return status;
    };
    if (!entry.stream) return refuse(ST_FILE_ACCESS);
    int index = file_index_of(ctx, entry.path.c_str());
    if (index < 0) return refuse(ST_TOO_MANY_FILES);
    entry.file_index = static_cast<int16_t>(index);
    if (ctx.observer) {
        // The depth has already gone up, so the includer is one entry below.
        const include_entry& from = ctx.include_stack[ctx.include_depth - 1];
        ctx.observer->file_included({entry.name, entry.path, from.name, from.path, includer_line, pass});
    }
    // Lines of an include met during an expansion still come in through the
    // include file; the expansion resumes when the file ends.
    ctx.io_channel[CH_SOURCE] = entry.stream;
    return ST_OK;
}

// Returns the line the includer resumes at, or -1 in the outermost file, where nothing is changed.
int32_t io_pop_include(asm_context& ctx) {
    if (ctx.include_depth == 0) return -1;
    include_entry& entry = ctx.include_stack[ctx.include_depth];
    entry.owned.reset();
    entry.stream = nullptr;
    entry.name.clear();
    entry.path.clear();
    entry.rest = {};
    --ctx.include_depth;
    include_entry& back = ctx.include_stack[ctx.include_depth];
    // A file included from a body goes back to the body; one it included in turn, to it.
    const bool to_body = ctx.in_macro && ctx.include_depth == ctx.macro_depth;
    // If an expansion began at depth 1, a file included from its body sits at depth 2. Leaving
    // that one returns to the macro channel, while leaving a file at depth 3 returns to the stream
    // at depth 2.
    ctx.io_channel[CH_SOURCE] = to_body ? ctx.io_channel[CH_MACROS] : back.stream;
    return back.resume_line;
}

// Needs io_open_macro_file to have succeeded. saved_source holds a single stream, so each call is
// to be paired with io_leave_macro_input before the next. io_pop_include compares against the
// macro_depth noted here.
void io_enter_macro_input(asm_context& ctx) {
    ctx.saved_source = ctx.io_channel[CH_SOURCE];
    ctx.macro_depth = ctx.include_depth;
    ctx.io_channel[CH_SOURCE] = ctx.io_channel[CH_MACROS];
}

void io_leave_macro_input(asm_context& ctx) {
    ctx.io_channel[CH_SOURCE] = ctx.saved_source;
    ctx.saved_source = nullptr;
}

void io_set_address_mode(asm_context& ctx, int16_t mode) { ctx.hex_segment_records = mode; }

// A chunk's writes, in order: address, value, which image, kind.
static void log_image(Stream& log, int32_t address, uint16_t value, char image, int kind) {
    // Eight bytes per event: address in 0 to 3, value in 4 and 5, image in 6, kind in 7. The
    // numbers are in the machine's own byte order, so a reader must take them back the same way.
    char event[8];
    std::memcpy(event, &address, 4);
    std::memcpy(event + 4, &value, 2);
    event[6] = image;
    event[7] = static_cast<char>(kind);
    log.append(event, sizeof event);
}

// Every program word that needs a writer's checks: kept out of io_write_program, which
// then saves no registers for the words that follow on.
[[gnu::noinline]] static void write_program_word(asm_context& ctx, int32_t address, uint16_t word, int kind) {
    Stream* s = ctx.io_channel[CH_PROGRAM];
    switch (ctx.output_format) {
    case FMT_GENERIC:
        // The generic format takes data alone and ignores other kinds; the two record formats are
        // handed the kind as well.
        if (kind == WR_DATA) gen_write_word(ctx, s, address, word);
        break;
    case FMT_MOTOROLA:
        srec_write_program(ctx, s, address, word, kind);
        break;
    case FMT_INTEL:
        ihex_write_program(ctx, s, address, word, kind);
        break;
    default:
        break;
    }
}

// With a log set, the write is recorded and no writer is touched. Otherwise a data word is first
// offered to image_word_follows, and the full writer runs when that returns false; other kinds go
// straight to the writer.
void io_write_program(asm_context& ctx, int32_t address, uint16_t word, int kind) {
    if (ctx.image_log) return log_image(*ctx.image_log, address, word, 'p', kind);
    if (kind == WR_DATA && image_word_follows(ctx, address, word)) return;
    write_program_word(ctx, address, word, kind);
}

void io_write_program_words(asm_context& ctx, int32_t address, const uint16_t* words, size_t n) {
    if (ctx.image_log) {
        // The log gets one event per word, the same as n calls of io_write_program with WR_DATA.
        // Addresses are added unsigned so that a wrap is well defined.
        for (size_t i = 0; i < n; ++i)
            log_image(*ctx.image_log, static_cast<int32_t>(static_cast<uint32_t>(address) + i), words[i], 'p', WR_DATA);
        return;
    }
    Stream* s = ctx.io_channel[CH_PROGRAM];
    switch (ctx.output_format) {
    case FMT_GENERIC:
        gen_write_words(ctx, s, address, words, n);
        break;
    case FMT_MOTOROLA:
        srec_write_program_words(ctx, s, address, words, n);
        break;
    case FMT_INTEL:
        ihex_write_program_words(ctx, s, address, words, n);
        break;
    default:
        break;
    }
}

void io_write_eeprom(asm_context& ctx, int32_t address, uint8_t value, int kind) {
    if (ctx.image_log) return log_image(*ctx.image_log, address, value, 'e', kind);
    // Counted when written, not when logged: the return above comes first, so a logged byte does
    // not raise the count.
    if (kind == WR_DATA) ++ctx.eeprom_data_count;
    Stream* s = ctx.io_channel[CH_EEPROM];
    switch (ctx.output_format) {
    case FMT_GENERIC:
        if (kind == WR_DATA) gen_write_byte(ctx, s, address, value);
        break;
    case FMT_MOTOROLA:
        srec_write_eeprom(ctx, s, address, value, kind);
        break;
    case FMT_INTEL:
        ihex_write_eeprom(ctx, s, address, value, kind);
        break;
    default:
        break;
    }
}

}  // namespace tev

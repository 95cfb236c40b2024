// The host layer the core reads and prints through: channels and the include stack.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "context.h"

namespace tev {

// Writes text unchanged to a channel; a channel that is none drops it.
int io_print(asm_context& ctx, const char* text, int channel);
// printf-style form of io_print, formatted through print_buffer.
void io_vprintf(asm_context& ctx, int channel, const char* format, va_list args);
__attribute__((format(printf, 3, 4))) void io_printf(asm_context& ctx, int channel, const char* format, ...);
// Two hexadecimal digits a byte, "00" to "ff" in the case of the digits given.
constexpr std::array<char, 512> hex_pair_table(const char (&digits)[17]) {
    std::array<char, 512> t{};
    for (int i = 0; i < 256; ++i) {
        t[2 * i] = digits[i >> 4];
        t[2 * i + 1] = digits[i & 0xF];
    }
    return t;
}
inline constexpr auto kHexPairs = hex_pair_table("0123456789abcdef");
// Exactly `digits` (an even count) lower-case hexadecimal digits of v, which fits them.
template <int digits>
inline char* io_put_hex_fixed(char* o, uint32_t v) {
    static_assert(digits > 0 && digits % 2 == 0 && digits <= 8);
    for (int i = digits - 2; i >= 0; i -= 2, v >>= 8) std::memcpy(o + i, &kHexPairs[2 * (v & 0xFF)], 2);
    return o + digits;
}
// Lower-case hexadecimal of v in at least `width` digits, as "%0*lx" gives it; returns the end.
inline char* io_put_hex(char* o, uint32_t v, int width) {
    // The listing's own widths, where the value fits them: no count of digits.
    if (width == 6 && v <= 0xFFFFFF) return io_put_hex_fixed<6>(o, v);
    if (width == 4 && v <= 0xFFFF) return io_put_hex_fixed<4>(o, v);
    if (width == 2 && v <= 0xFF) return io_put_hex_fixed<2>(o, v);
    const int needed = (std::bit_width(v | 1u) + 3) / 4;
    int k = needed > width ? needed : width;
    char* const end = o + k;
    // From the last digit back, a byte at a time; the digits beyond v's own are zeros.
    for (char* p = end; k >= 2; k -= 2, v >>= 8) {
        p -= 2;
        std::memcpy(p, &kHexPairs[2 * (v & 0xFF)], 2);
    }
    if (k) *o = kHexPairs[2 * (v & 0xF) + 1];
    return end;
}
// The indents of listed lines are cut from these sixteen spaces.
inline constexpr char kListIndent[] = "                ";
// Listing lines are copied in blocks of this many bytes; the last block may run past
// the line's end, within listing_line and within the piece's room.
constexpr size_t LIST_COPY_BLOCK = 16;
static_assert(LINE_SIZE % LIST_COPY_BLOCK == 0);
// The listing line as read, at o; returns the end. o needs LINE_SIZE bytes of room:
// short lines are most lines, and a copy of fixed blocks needs no call.
inline char* io_put_listing_line(asm_context& ctx, char* o) {
    const size_t n = ctx.listing_length;
    for (size_t i = 0; i < n; i += LIST_COPY_BLOCK) std::memcpy(o + i, ctx.listing_line + i, LIST_COPY_BLOCK);
    return o + n;
}
// The listing line as read, behind `indent` spaces (at most 16), to CH_LIST.
inline void io_list_source(asm_context& ctx, int indent) {
    Stream* s = ctx.io_channel[CH_LIST];
    if (!s) return;
    const size_t gap = static_cast<size_t>(std::clamp(indent, 0, static_cast<int>(sizeof kListIndent - 1)));
    // Most lines of a listing are such lines: inline, straight into the block. All
    // sixteen spaces go in, the line over those beyond the indent.
    OutputPiece<sizeof kListIndent + LINE_SIZE> line(*s);
    char* const o = line.begin();
    std::memcpy(o, kListIndent, sizeof kListIndent - 1);
    line.done(io_put_listing_line(ctx, o + gap));
}
// An address and the listing line, "%06lx<gap>%s", to CH_LIST.
void io_list_address(asm_context& ctx, uint32_t address, const char* gap);
// An instruction's listing line, as "%06lx %04x      %s" or, with a second word,
// "%06lx %04x %04x %s" print it with the listing line, to CH_LIST.
void io_list_words(asm_context& ctx, uint32_t address, uint16_t word, const uint16_t* second);
// A data line to CH_LIST: the address, then each value in `digits` digits, as
// "%06lx %0*x\n" prints one value ("%06lx %02x %02x\n" two).
void io_list_data(asm_context& ctx, uint32_t address, std::initializer_list<uint32_t> values, int digits);
// vsnprintf for the core's texts, quicker on the conversions they use (%s, %c, %ld,
// %x and %lx with a zero-padded width); any other conversion goes to vsnprintf.
int io_vformat(char* out, size_t size, const char* format, va_list args);

// One line of at most size-1 bytes from CH_SOURCE; -1 when nothing was read.
long io_gets(asm_context& ctx, char* buffer, int size);
bool io_at_end(asm_context& ctx, int channel);
int io_skip_line(asm_context& ctx, int channel);
void io_rewind(asm_context& ctx, int channel);
long io_tell(asm_context& ctx, int channel);
int io_seek(asm_context& ctx, int channel, long offset, int origin);

// Creates the run's macro body file unless CH_MACROS already holds one.
bool io_open_macro_file(asm_context& ctx);

// Reads one whole line of file_list, however long, without its newline; false at its end.
bool io_read_list_line(Stream& list, std::string& line);

// The directories of a ':'-separated list, in order; empty entries are skipped.
std::vector<std::string> io_split_search_path(const char* list);

// Include stack: push opens the file and finds its index in file_list (7, 8, 11, 64).
// A name not found as written is looked for beside the including file, then in each
// of ctx.include_dirs; file_list records the name the file was opened by.
int io_push_include(asm_context& ctx, int32_t includer_line, const char* name, int pass);
// Closes the current include file; returns the includer's line, -1 at the main file.
int32_t io_pop_include(asm_context& ctx);
bool io_include_full(asm_context& ctx);
const char* io_current_file(asm_context& ctx);
// Where the current file was opened: the name a search found it by.
const char* io_current_path(asm_context& ctx);

void io_enter_macro_input(asm_context& ctx);
void io_leave_macro_input(asm_context& ctx);

// Writer dispatch by output_format.
void io_write_program(asm_context& ctx, int32_t address, uint16_t word, int kind);
// Program data words at consecutive addresses from `address`: what as many calls of
// io_write_program give, for a fraction of the cost.
void io_write_program_words(asm_context& ctx, int32_t address, const uint16_t* words, size_t n);
void io_write_eeprom(asm_context& ctx, int32_t address, uint8_t value, int kind);
void io_set_address_mode(asm_context& ctx, int16_t mode);

}  // namespace tev

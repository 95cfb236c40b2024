// Program and EEPROM image writers: generic, Motorola S-record and Intel HEX.
#include "image_writers.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host_io.h"

namespace tev {

namespace {

// Byte addresses an extended segment address record can reach.
constexpr uint32_t SEGMENT_REACH = 0x100000;

constexpr auto kUpperHexPairs = hex_pair_table("0123456789ABCDEF");

// Upper-case hexadecimal digits of one byte, at o; returns the position behind them.
char* put_hex_byte(char* o, unsigned value) {
    std::memcpy(o, &kUpperHexPairs[2 * (value & 0xFF)], 2);
    return o + 2;
}

// Room for the longest record: a header with a 252-byte name.
constexpr size_t RECORD_TEXT_SIZE = 2 + 2 + 4 + 2 * 252 + 2 + 1;

void reset(record_writer& r) {
    r.count = 0;
    r.start = 0;
    r.next = 0;
}

// Motorola data record: S1 with a 16-bit address, S2 when the address needs 24 bits.
void srec_flush(Stream* out, record_writer& r) {
    if (r.count == 0) return;
    const bool wide = r.start > 0xFFFF;
    const unsigned address_bytes = wide ? 3 : 2;
    const unsigned count = static_cast<unsigned>(r.count) + address_bytes + 1;
    OutputPiece<RECORD_TEXT_SIZE> line(*out);
    char* o = line.begin();
    *o++ = 'S';
    *o++ = wide ? '2' : '1';
    unsigned sum = count;
    o = put_hex_byte(o, count);
    for (int shift = static_cast<int>(address_bytes - 1) * 8; shift >= 0; shift -= 8) {
        unsigned b = (r.start >> shift) & 0xFF;
        o = put_hex_byte(o, b);
        sum += b;
    }
    for (int i = 0; i < r.count; ++i) {
        o = put_hex_byte(o, r.data[i]);
        sum += r.data[i];
    }
    o = put_hex_byte(o, ~sum & 0xFF);
    *o++ = '\n';
    line.done(o);
    r.count = 0;
}

void srec_header(Stream* out, const std::string& name) {
    // The count byte limits the name a header can carry.
    const size_t n = std::min<size_t>(name.size(), 252);
    char line[RECORD_TEXT_SIZE];
    char* o = line;
    *o++ = 'S';
    *o++ = '0';
    unsigned count = static_cast<unsigned>(n) + 3;
    unsigned sum = count;
    o = put_hex_byte(o, count);
    for (int i = 0; i < 4; ++i) *o++ = '0';
    for (size_t i = 0; i < n; ++i) {
        unsigned b = static_cast<unsigned char>(name[i]);
        o = put_hex_byte(o, b);
        sum += b;
    }
    o = put_hex_byte(o, ~sum & 0xFF);
    *o++ = '\n';
    out->append(line, static_cast<size_t>(o - line));
}

void srec_item(Stream* out, record_writer& r, uint32_t address, uint32_t record_address, const uint8_t* bytes,
               int n, int kind, const std::string& name) {
    if (!out) return;
    if (kind == WR_BEGIN) {
        srec_header(out, name);
        reset(r);
        return;
    }
    if (kind == WR_END) {
        srec_flush(out, r);
        out->print("S9030000FC\n");
        reset(r);
        return;
    }
    // An S1 record names 16-bit addresses only: bytes from 0x10000 on start an S2 record.
    const bool crosses_64k = r.start <= 0xFFFF && record_address > 0xFFFF;
    if ((address != r.next || crosses_64k) && r.count > 0) srec_flush(out, r);
    if (r.count == 0) r.start = record_address;
    for (int i = 0; i < n; ++i) {
        const int at = r.count & (RECORD_BYTES - 1);
        r.data[at] = bytes[i];
        r.count = at + 1;
    }
    if (r.count >= RECORD_BYTES) srec_flush(out, r);
    r.next = address + 1;
}

void ihex_record(Stream* out, unsigned count, unsigned address, unsigned type, const uint8_t* data) {
    OutputPiece<RECORD_TEXT_SIZE> line(*out);
    char* o = line.begin();
    *o++ = ':';
    unsigned sum = count + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
    o = put_hex_byte(o, count);
    o = put_hex_byte(o, address >> 8);
    o = put_hex_byte(o, address);
    o = put_hex_byte(o, type);
    for (unsigned i = 0; i < count; ++i) {
        o = put_hex_byte(o, data[i]);
        sum += data[i];
    }
    o = put_hex_byte(o, (0x100 - (sum & 0xFF)) & 0xFF);
    *o++ = '\n';
    line.done(o);
}

void ihex_flush(Stream* out, record_writer& r) {
    if (r.count == 0) return;
    ihex_record(out, static_cast<unsigned>(r.count), r.start & 0xFFFF, 0, r.data);
    r.count = 0;
}

void ihex_end(Stream* out, record_writer& r) {
    ihex_flush(out, r);
    out->print(":00000001FF\n");
    reset(r);
}

// Before a program word at byte address b: the header, the record of b's window when b
// leaves the window the records are in, and a new record when b does not follow on.
void ihex_place_word(asm_context& ctx, Stream* out, record_writer& r, uint32_t b) {
    if (ctx.hex_segment_records && !r.header_written) {
        out->print(":020000020000FC\n");
        r.header_written = true;
    }
    // Without segment records an image still reaches past 64 KB: such a word
    // gets the record of its window rather than landing on a low address.
    const uint32_t window = r.linear ? static_cast<uint32_t>(r.linear) << 16 : static_cast<uint32_t>(r.segment) * 16;
    if ((ctx.hex_segment_records || b > 0xFFFF || window != 0) && (b < window || b - window > 0xFFFF)) {
        // A segment reaches 1 MiB only; above it the window is named by a linear address record.
        const uint32_t base = b & 0xFFFF0000u;
        r.linear = static_cast<uint16_t>(base < SEGMENT_REACH ? 0 : base >> 16);
        r.segment = static_cast<uint16_t>(base < SEGMENT_REACH ? base >> 4 : 0);
        r.segment_pending = true;
    }
    if ((b != r.next || r.segment_pending) && r.count > 0) ihex_flush(out, r);
    if (r.segment_pending) {
        const uint16_t value = r.linear ? r.linear : r.segment;
        const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        ihex_record(out, 2, 0, r.linear ? 4 : 2, bytes);
        r.segment_pending = false;
    }
    if (r.count == 0) r.start = b & 0xFFFF;
}

// Puts up to `n` words behind the last word of the record under way, as long as they
// leave it room and `limit` allows; returns how many it took.
size_t fill_record(record_writer& r, const uint16_t* words, size_t n, size_t limit) {
    const size_t k = std::min({n, static_cast<size_t>(RECORD_BYTES - r.count) / 2, limit});
    uint8_t* o = r.data + r.count;
    for (size_t i = 0; i < k; ++i) {
        o[2 * i] = static_cast<uint8_t>(words[i]);
        o[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    r.count += static_cast<int>(2 * k);
    return k;
}

// Program words at consecutive word addresses from `a`. The first of each record goes
// through `one`, the writer of a single word with all its checks; the words behind it
// fill the record as far as `unchecked(a)`, the words from `a` on that need no check,
// allows. The writer counts `unit` addresses a word.
template <class One, class Unchecked, class Flush>
void write_words(record_writer& r, uint32_t a, const uint16_t* words, size_t n, uint32_t unit, One&& one,
                 Unchecked&& unchecked, Flush&& flush) {
    while (n > 0) {
        one(a, *words);
        ++a, ++words, --n;
        if (r.count == 0) continue;
        const size_t k = fill_record(r, words, n, unchecked(a));
        a += static_cast<uint32_t>(k), words += k, n -= k;
        r.next = a * unit;
        if (r.count >= RECORD_BYTES) flush();
    }
}

}  // namespace

void gen_write_words(asm_context& ctx, Stream* out, int32_t address, const uint16_t* words, size_t n) {
    if (!out) return;
    // Lines a batch at a time in one piece of output, while the addresses take six digits.
    constexpr size_t LINE = 12, BATCH = 64;
    uint32_t a = static_cast<uint32_t>(address);
    while (n > 0) {
        const size_t k = std::min(n, BATCH);
        if (a > 0xFFFFFF - BATCH) {
            for (size_t i = 0; i < k; ++i) gen_write_word(ctx, out, static_cast<int32_t>(a + i), words[i]);
        } else {
            OutputPiece<LINE * BATCH> piece(*out);
            char* o = piece.begin();
            for (size_t i = 0; i < k; ++i) {
                o = io_put_hex_fixed<6>(o, a + static_cast<uint32_t>(i));
                *o++ = ':';
                o = io_put_hex_fixed<4>(o, words[i]);
                *o++ = '\n';
            }
            piece.done(o);
        }
        a += static_cast<uint32_t>(k), words += k, n -= k;
    }
}

void gen_write_word(asm_context&, Stream* out, int32_t address, uint16_t word) {
    if (!out) return;
    // "%06lx:%04x\n"
    OutputPiece<32> line(*out);
    char* o = io_put_hex(line.begin(), static_cast<uint32_t>(address), 6);
    *o++ = ':';
    o = io_put_hex(o, word, 4);
    *o++ = '\n';
    line.done(o);
}

void gen_write_byte(asm_context&, Stream* out, int32_t address, uint8_t value) {
    if (!out) return;
    // "%04lx:%02x\n"
    OutputPiece<32> line(*out);
    char* o = io_put_hex(line.begin(), static_cast<uint32_t>(address), 4);
    *o++ = ':';
    o = io_put_hex(o, value, 2);
    *o++ = '\n';
    line.done(o);
}

void srec_write_program(asm_context& ctx, Stream* out, int32_t address, uint16_t word, int kind) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
    const uint32_t a = static_cast<uint32_t>(address);
    srec_item(out, ctx.srec_program, a, (a * 2) & 0xFFFFFF, bytes, 2, kind, ctx.program_file_name);
}

void srec_write_program_words(asm_context& ctx, Stream* out, int32_t address, const uint16_t* words, size_t n) {
    if (!out) return;
    record_writer& r = ctx.srec_program;
    auto one = [&](uint32_t a, uint16_t word) { srec_write_program(ctx, out, static_cast<int32_t>(a), word, WR_DATA); };
    // A record that starts below 64 KB ends there.
    auto unchecked = [&r](uint32_t a) -> size_t {
        const uint32_t at = (a * 2) & 0xFFFFFF;
        return r.start > 0xFFFF ? SIZE_MAX : at > 0xFFFF ? 0 : (0x10000 - at) / 2;
    };
    write_words(r, static_cast<uint32_t>(address), words, n, 1, one, unchecked, [&] { srec_flush(out, r); });
}

void srec_write_eeprom(asm_context& ctx, Stream* out, int32_t address, uint8_t value, int kind) {
    const uint32_t a = static_cast<uint32_t>(address);
    srec_item(out, ctx.srec_eeprom, a, a & 0xFFFFFF, &value, 1, kind, ctx.eeprom_file_name);
}

void ihex_write_program(asm_context& ctx, Stream* out, int32_t address, uint16_t word, int kind) {
    if (!out) return;
    record_writer& r = ctx.ihex_program;
    if (kind == WR_BEGIN) {
        reset(r);
        r.segment = 0;
        r.linear = 0;
        r.segment_pending = false;
        r.header_written = false;
        return;
    }
    if (kind == WR_END) {
        ihex_end(out, r);
        return;
    }
    const uint32_t b = static_cast<uint32_t>(address) * 2;
    // The next word of the record under way needs none of the checks: windows are 64 KB
    // apart, so it stays in the window of the word before it unless it starts a new 64 KB.
    const bool next_in_record = b == r.next && r.count > 0 && r.count <= RECORD_BYTES - 2 && (b & 0xFFFF) != 0 &&
                                (r.header_written || !ctx.hex_segment_records);
    if (!next_in_record) ihex_place_word(ctx, out, r, b);
    if (r.count <= RECORD_BYTES - 2) {
        r.data[r.count++] = static_cast<uint8_t>(word);
        r.data[r.count++] = static_cast<uint8_t>(word >> 8);
    }
    if (r.count >= RECORD_BYTES) ihex_flush(out, r);
    r.next = b + 2;
}

void ihex_write_program_words(asm_context& ctx, Stream* out, int32_t address, const uint16_t* words, size_t n) {
    if (!out) return;
    record_writer& r = ctx.ihex_program;
    auto one = [&](uint32_t a, uint16_t word) { ihex_write_program(ctx, out, static_cast<int32_t>(a), word, WR_DATA); };
    // The first word of the next 64 KB window is checked.
    auto unchecked = [](uint32_t a) -> size_t {
        const uint32_t at = (a * 2) & 0xFFFF;
        return at == 0 ? 0 : (0x10000 - at) / 2;
    };
    write_words(r, static_cast<uint32_t>(address), words, n, 2, one, unchecked, [&] { ihex_flush(out, r); });
}

void ihex_write_eeprom(asm_context& ctx, Stream* out, int32_t address, uint8_t value, int kind) {
    if (!out) return;
    record_writer& r = ctx.ihex_eeprom;
    if (kind == WR_BEGIN) {
        reset(r);
        return;
    }
    if (kind == WR_END) {
        ihex_end(out, r);
        return;
    }
    const uint32_t a = static_cast<uint32_t>(address);
    if (a != r.next && r.count > 0) ihex_flush(out, r);
    if (r.count == 0) r.start = a;
    // Unsigned: the compiler cannot tell that the count is never negative.
    if (static_cast<unsigned>(r.count) < RECORD_BYTES) r.data[r.count++] = value;
    if (r.count >= RECORD_BYTES) ihex_flush(out, r);
    r.next = a + 1;
}

}  // namespace tev

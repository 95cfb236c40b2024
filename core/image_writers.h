// Program and EEPROM image writers: generic, Motorola S-record and Intel HEX.
#pragma once

#include <cstddef>
#include <cstdint>

#include "context.h"

namespace tev {

// Data bytes a record holds.
constexpr int RECORD_BYTES = 16;
static_assert(sizeof record_writer{}.data == RECORD_BYTES);

// Puts the next word of a program record under way in place, when it needs none of the
// writers' checks (it follows the record's last word and leaves room in it); false
// leaves the word to the writer itself.
inline bool image_word_follows(asm_context& ctx, int32_t address, uint16_t word) {
    const uint32_t a = static_cast<uint32_t>(address);
    record_writer* r;
    uint32_t next;
    if (ctx.output_format == FMT_INTEL) {
        r = &ctx.ihex_program;
        const uint32_t b = a * 2;
        // The writer's own test for the next word of its record; it writes any header first.
        if (b != r->next || (b & 0xFFFF) == 0 || (!r->header_written && ctx.hex_segment_records)) return false;
        next = b + 2;
    } else if (ctx.output_format == FMT_MOTOROLA) {
        r = &ctx.srec_program;
        // An S1 record ends before byte 0x10000.
        if (a != r->next || (r->start <= 0xFFFF && ((a * 2) & 0xFFFFFF) > 0xFFFF)) return false;
        next = a + 1;
    } else {
        return false;
    }
    if (r->count <= 0 || r->count > RECORD_BYTES - 4) return false;
    r->data[r->count++] = static_cast<uint8_t>(word);
    r->data[r->count++] = static_cast<uint8_t>(word >> 8);
    r->next = next;
    return true;
}

// Program data words at consecutive addresses from `address`, each as the writer of one
// word would put it: the first of each record goes through its checks, the rest of the
// record is filled straight from the words.
void gen_write_words(asm_context& ctx, Stream* out, int32_t address, const uint16_t* words, size_t n);
void srec_write_program_words(asm_context& ctx, Stream* out, int32_t address, const uint16_t* words, size_t n);
void ihex_write_program_words(asm_context& ctx, Stream* out, int32_t address, const uint16_t* words, size_t n);

void gen_write_word(asm_context& ctx, Stream* out, int32_t address, uint16_t word);
void gen_write_byte(asm_context& ctx, Stream* out, int32_t address, uint8_t value);
void srec_write_program(asm_context& ctx, Stream* out, int32_t address, uint16_t word, int kind);
void srec_write_eeprom(asm_context& ctx, Stream* out, int32_t address, uint8_t value, int kind);
void ihex_write_program(asm_context& ctx, Stream* out, int32_t address, uint16_t word, int kind);
void ihex_write_eeprom(asm_context& ctx, Stream* out, int32_t address, uint8_t value, int kind);

}  // namespace tev

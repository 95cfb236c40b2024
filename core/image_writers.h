// Program and EEPROM image writers: generic, Motorola S-record and Intel HEX.
#pragma once

#include <cstdint>

#include "context.h"

namespace tev {

void gen_write_word(asm_context& ctx, Stream* out, int32_t address, uint16_t word);
void gen_write_byte(asm_context& ctx, Stream* out, int32_t address, uint8_t value);
void srec_write_program(asm_context& ctx, Stream* out, int32_t address, uint16_t word, int kind);
void srec_write_eeprom(asm_context& ctx, Stream* out, int32_t address, uint8_t value, int kind);
void ihex_write_program(asm_context& ctx, Stream* out, int32_t address, uint16_t word, int kind);
void ihex_write_eeprom(asm_context& ctx, Stream* out, int32_t address, uint8_t value, int kind);

}  // namespace tev

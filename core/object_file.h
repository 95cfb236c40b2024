// The debug object file: one record per program word, then the source names.
#pragma once

#include <cstdint>

#include "context.h"

namespace tev {

// WR_BEGIN writes the header, WR_DATA one record, WR_END the name table and the patches.
void obj_write(asm_context& ctx, int32_t line_number, int32_t address, uint16_t word, int kind);

// Highest program word address passed with WR_DATA in this run.
int32_t io_max_program_address(asm_context& ctx);

}  // namespace tev

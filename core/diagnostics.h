// Diagnostics: formatting a message line and the pass rules of reporting.
#pragma once

#include <cstddef>
#include <cstdint>

#include "context.h"

namespace tev {

// prefix + message text + newline into buffer; returns the length.
int err_format(char* buffer, size_t size, const char* prefix, int number);
// Formats like err_format and prints to CH_MESSAGES, then CH_LIST.
void err_print(asm_context& ctx, const char* prefix, int number);

// Errors: 11 always printed, 20 printed in pass 1 only (into pass1_error_count),
// all others in pass 2 only (into counter). Returns number.
int asm_report_error(asm_context& ctx, int32_t& counter, int pass, int number);
// Warnings: printed and counted in pass 1 only.
int asm_report_warning(asm_context& ctx, int32_t& counter, int pass, int number);

// Prints the position prefix "file(line) : " on CH_CONSOLE.
void print_position(asm_context& ctx);

}  // namespace tev

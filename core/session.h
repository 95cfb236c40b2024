// One whole assembly as a host runs it: open and bind, initialise, run, report, clean up.
#pragma once

#include <cstdint>
#include <string>

#include "context.h"

namespace tev {

struct run_request {
    std::string input;
    std::string listing;
    std::string program;
    std::string object;
    std::string eeprom;
    int16_t output_format = FMT_INTEL;
    int16_t wrap_jumps = 0;
};

// Object and EEPROM names from the input name: everything after its first '.'
// becomes the suffix, or the suffix is appended when there is no '.'.
std::string derive_name(const std::string& input, const char* suffix);

// Opens the five files and the file list into ctx's channels, prints the
// "Creating" lines and starts the writers. False after printing why not.
bool io_open_files(asm_context& ctx, const run_request& request);

void io_print_result(asm_context& ctx, int32_t error_count);

// Ends the writers, closes every channel, deletes the outputs a run does not
// keep and empties the symbol table. Returns the exit status.
int io_cleanup(asm_context& ctx, int32_t error_count, int32_t code_word_count);

// The whole sequence for one source. console and messages stay the caller's.
int assemble(asm_context& ctx, FileSystem& fs, Stream& console, Stream& messages, const run_request& request);

}  // namespace tev

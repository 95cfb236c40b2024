// One whole assembly as a host runs it: open and bind, initialise, run, report, clean up.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    diag_form diagnostics = diag_form::classic;
    std::vector<std::string> include_dirs;  // searched after the includer's directory
    // Names defined before the first line, as by ".equ name = expression", in order.
    std::vector<std::pair<std::string, std::string>> defines;
    // Reports beside the outputs; empty: not written. The symbol file goes with a failed
    // run like the images; the make rules are written only by a run without errors.
    std::string symbols;
    std::string dependencies;
    // Processes pass 2 may run in at once (0 or 1: in this one), and the lines a chunk
    // of it is given (0: the core's own choice). Only for a host that may fork.
    int pass2_jobs = 0;
    uint64_t chunk_lines = 0;
};

// An output name from the input name: everything after the first '.' of its
// file-name part (after the last '/') becomes the suffix, or the suffix is
// appended when that part has no '.'. The result stays beside the input.
std::string derive_name(const std::string& input, const std::string& suffix);

// The banner's first line: name, version, build date and time, newline.
std::string io_banner_line();
// The banner every run starts with: name, version, build date and time, copyright, blank line.
void io_print_banner(Stream& out);
// The build's date ("Jan 27 1999") and time ("01:30:00"), as the banner shows them.
const char* io_build_date();
const char* io_build_time();

// Checks the names (io_check_names), opens the five files and the file list into
// ctx's channels, then io_begin_run. False after printing why not.
bool io_open_files(asm_context& ctx, const run_request& request);

// Drops every file of a run that ends before io_cleanup: outputs not yet moved into
// place go with their streams, so no final name is touched. The console and the
// messages stay the caller's.
void io_drop_files(asm_context& ctx);

// What follows the opening of the files, for a host that opened them itself
// (file_list included): prints the "Creating" lines, sets up include entry 0 and
// starts the writers. Returns 0.
int io_begin_run(asm_context& ctx, const std::string& source, const std::string& listing,
                 const std::string& program, const std::string& object, const std::string& eeprom);

// Enters the expression functions, then the instruction table. ST_OK, or the
// failed status with *failure set to the text that introduces it.
int io_init_tables(asm_context& ctx, const char** failure);

// Reports a status of asm_run other than ST_EOF as one error line on CH_MESSAGES,
// and on CH_LIST too when to_listing is set.
void io_report_fatal(asm_context& ctx, int status, bool to_listing);

void io_print_result(asm_context& ctx, int32_t error_count);

// Runs the core once over what io_begin_run set up and ends the run: a final status
// other than ST_EOF is one more error (io_report_fatal), write errors are counted
// before the result line, then io_cleanup. Returns its exit status.
int io_run_to_end(asm_context& ctx, const std::string& source, int16_t wrap_jumps, bool fatal_to_listing);

// Ends the writers, settles the outputs (io_settle_outputs: deletes what the run
// does not keep, moves the rest into place, counts write errors), closes every
// channel and empties the symbol table. Returns the exit status.
int io_cleanup(asm_context& ctx, int32_t error_count, int32_t code_word_count);

// The whole sequence for one source. console and messages stay the caller's.
int assemble(asm_context& ctx, FileSystem& fs, Stream& console, Stream& messages, const run_request& request);

}  // namespace tev

// The state of one assembly run, owned by the host and passed to every core part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "streams.h"
#include "symbols.h"
#include "token.h"

namespace tev {

class run_observer;
class run_reports;

// Channel numbers.
enum : int {
    CH_SOURCE = 0,
    CH_LIST = 1,
    CH_PROGRAM = 2,
    CH_OBJECT = 3,
    CH_MACROS = 4,
    CH_CONSOLE = 5,
    CH_MESSAGES = 6,
    CH_EEPROM = 7,
    // Reports a host may ask for, written at the end of the run.
    CH_SYMBOLS = 8,
    CH_DEPENDENCIES = 9,
    CHANNEL_COUNT = 10
};

// Image formats.
enum : int16_t { FMT_GENERIC = 1, FMT_MOTOROLA = 2, FMT_INTEL = 3 };

// Writer call kinds.
enum : int { WR_BEGIN = 0, WR_DATA = 1, WR_END = 2 };

// Status values that are not plain messages.
enum : int {
    ST_GARBAGE = 0,
    ST_OK = 7,
    ST_DUPLICATE = 8,
    ST_FILE_ACCESS = 11,
    ST_EOF = 22,
    ST_READ_ERROR = 23,
    ST_MACRO_PARAM = 54,
    ST_TOO_MANY_FILES = 64,
    // Where a pass loop ends: the end of the main file; where a chunk of pass 2 ends.
    PASS_DONE = -1,
    CHUNK_END = -2,
};

constexpr double TEVASM_VERSION = 1.30;
constexpr int INCLUDE_LIMIT = 10;
constexpr int MACRO_ARG_COUNT = 10;
// An argument is built from tokens of one line; numbers grow to "0x%x" text,
// so this holds any argument a line can give.
constexpr int MACRO_ARG_SIZE = 2048;
constexpr int LINE_SIZE = 512;
// The object file's file index and name count are one byte each.
constexpr int MAX_SOURCE_FILES = 255;

enum class Segment { Code, Data, Eeprom };

// How diagnostics read on the console: "file(line) : error : text", or as GNU tools
// write them, "file:line: error: text". The listing always has the first form.
enum class diag_form : uint8_t { classic, gnu };

// Moves a location counter on by `by`, wrapping at 32 bits like every other
// value of the assembler; returns the counter as it was.
inline int32_t advance(int32_t& counter, uint32_t by) {
    const int32_t before = counter;
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + by);
    return before;
}

// A statement whose value pass 1 could not compute: reported when pass 2 meets it again.
struct pass1_failure {
    int16_t file_index;
    int32_t line;
    int column;  // where the statement's operands begin: tells statements of one line apart
    long body_at;  // in an expansion, where its body is read: tells its lines apart; else -1
    int number;
};

// The statements of a line behind a backslash, taken up where they stand once what
// the line started (a macro's expansion, an included file) is over.
struct line_rest {
    bool pending = false;
    std::string line_buffer, listing_line;
    int scan_pos = 0;  // behind the backslash
    int32_t line_number = 0;
};

// One open .if group.
struct conditional_frame {
    int32_t line = 0;       // of the .if: a missing .endif is reported there
    int32_t owner = 0;      // the file or expansion that opened it (conditional_owner)
    bool active = false;    // the lines of the current branch are assembled
    bool taken = false;     // a branch of the group has been assembled
    bool seen_else = false;
};

struct include_entry {
    Stream* stream = nullptr;  // owned by `owned`, or the host's main source
    std::unique_ptr<Stream> owned;
    int32_t resume_line = 0;
    int16_t file_index = 0;
    std::string name;  // as written: diagnostics name the file by it
    std::string path;  // as opened: where a search found it
    line_rest rest;  // of the line whose .include the file above this one came from
};

// What the run knows of one of its outputs beyond the channel's stream.
struct output_slot {
    OutputStream* stream = nullptr;  // the channel's stream when made by io_create_output
    bool failed = false;             // a write error was reported; never kept
    bool guarded = false;            // its final name holds a file the run refused to include
};

// Record of one image writer (Motorola or Intel, program or EEPROM).
struct record_writer {
    uint32_t start = 0;
    unsigned char data[16] = {};
    int count = 0;
    uint32_t next = 0;
    uint16_t segment = 0;
    uint16_t linear = 0;  // upper 16 bits of the window above 1 MiB; 0: the segment names it
    bool segment_pending = false;
    bool header_written = false;
};

// Where pass 2 may begin in the middle of a source: the run as pass 1 had it at the
// top of a line that no expansion, open group or waiting statement surrounds.
struct chunk_start {
    struct level {
        std::string name, path;
        int16_t file_index = 0;
        int32_t resume_line = 0;
        long offset = 0;  // of the file's next line
    };
    uint64_t lines = 0;  // file lines read before it
    int32_t line_number = 0;
    std::vector<level> files;  // the include stack, main file first
    int32_t cseg = 0, dseg = 0, eseg = 0;
    Segment segment = Segment::Code;
    int16_t listing_on = 1, listing_saved = 1;
    bool listing_seen = false;  // else pass 2 has pass 1's last switches there
    size_t decisions = 0, expansions = 0, defs = 0, call_labels = 0;
    std::vector<int32_t> set_values;  // of the first set_values.size() .set names
};

struct chunk_batch;
struct chunk_ahead;

// What pass 1 gathers so that pass 2 can run in chunks, each in a process of its own.
struct chunk_plan {
    uint64_t gap = 1;        // lines between starts noted
    uint64_t next_note = 0;  // lines read at which the next start may be noted
    std::vector<chunk_start> starts;
    std::vector<symbol*> set_names;                   // .set names in the order pass 1 made them
    std::vector<std::pair<std::string, int16_t>> defs;  // .def: name, register, in order
    // The labels of each macro's body and their offsets: pass 2 enters each under its own
    // name at the first expansion that has it, where the name is free. Pass 1 keeps each
    // name's first call, in order, with the address; `entered` are the ones pass 2 enters.
    std::unordered_map<const symbol*, std::vector<std::pair<std::string, int32_t>>> body_labels;
    std::vector<std::pair<std::string, int32_t>> call_labels;
    std::unordered_set<std::string> called_labels;
    std::vector<size_t> entered;
    // In a chunk's process: the labels its expansions entered, to be checked against those.
    std::vector<std::pair<std::string, int32_t>> made;
    size_t defs_met = 0;  // and the .def lines it met
    bool listing_seen = false;  // a .list or .nolist came before the line pass 1 is at
    bool refused = false;  // pass 1 met something only one pass 2 from the top gets right
    // Chunks set going while pass 1 reads on, in order; the lines they cover, and how many.
    std::vector<std::shared_ptr<chunk_batch>> batches;
    uint64_t batched_lines = 0;
    size_t batched_chunks = 0;
    bool no_batches = false;  // the run allows no chunks before pass 1 ends
    // Writes the batches' listing and object parts while pass 1 reads on; ends before them.
    std::shared_ptr<chunk_ahead> ahead;
    bool no_ahead = false;  // the outputs cannot be cut back: chunks are written after pass 1
};

// In a chunk's process set going before pass 1 ended: what its pass 2 read that pass 1
// could still have changed below where it stood, for the run to check once pass 1 ends.
struct chunk_guess;

struct asm_context {
    asm_context();
    asm_context(const asm_context&) = delete;
    asm_context& operator=(const asm_context&) = delete;

    // Channels: raw views; the streams themselves are owned below or by the host.
    Stream* io_channel[CHANNEL_COUNT] = {};
    std::unique_ptr<Stream> owned_channel[CHANNEL_COUNT];
    Stream* file_list = nullptr;
    std::unique_ptr<Stream> owned_file_list;
    FileSystem* fs = nullptr;

    // Location counters and segments.
    int32_t line_number = 0;
    int32_t cseg_counter = 0;
    int32_t dseg_counter = 0x60;
    int32_t eseg_counter = 0;
    Segment current_segment = Segment::Code;
    int32_t& counter();

    int16_t device_id = 23;
    int16_t listing_on = 1;
    int16_t listing_saved = 1;
    int16_t listmac_on = 0;
    int16_t in_macro = 0;
    std::string macro_name;
    int32_t macro_start_address = 0;
    Stream* saved_source = nullptr;
    int16_t macro_depth = 0;  // include_depth of the file that holds the call being expanded
    char macro_args[MACRO_ARG_COUNT][MACRO_ARG_SIZE] = {};
    line_rest call_line;  // of the macro call being expanded

    char line_buffer[LINE_SIZE] = {};
    char listing_line[LINE_SIZE] = {};
    size_t listing_length = 0;  // of listing_line, up to its first NUL
    int scan_pos = 0;
    char print_buffer[LINE_SIZE + 100 + TOKEN_TEXT_SIZE] = {};

    // The entries of r0 to r31, kept by instr_table_init: the encoder reads a numbered
    // register there rather than looking its name up (a .def changes the entry itself).
    symbol* numbered_registers[32] = {};
    uint16_t instr_word = 0;
    uint16_t instr_word2 = 0;
    int16_t instr_two_words = 0;
    // A value of the instruction just encoded that did not fit its field: the statement
    // warns about it under its listed line.
    struct {
        bool pending = false;
        int32_t value = 0, low = 0, high = 0;
    } instr_range;

    // Counters are wider than one would think: a wrapped count could report a
    // failed run as clean.
    int32_t* error_count = nullptr;
    int32_t warning_count = 0;
    int32_t pass1_error_count = 0;
    int32_t duplicate_label_count = 0;
    // In source order; printed and counted by pass 2 when it meets each statement again.
    std::vector<pass1_failure> pass1_failures;
    size_t pass1_failures_shown = 0;
    int32_t* code_word_count = nullptr;
    int32_t constant_word_count = 0;
    int16_t output_format = FMT_INTEL;
    int16_t wrap_jumps = 0;
    diag_form diagnostics = diag_form::classic;
    int32_t eeprom_data_count = 0;
    int pass = 1;

    // Include stack.
    include_entry include_stack[INCLUDE_LIMIT];
    int16_t include_depth = 0;
    int16_t file_count = 0;
    // Where an include not found under its own name is looked for next, in order.
    std::vector<std::string> include_dirs;

    // Writers.
    int16_t hex_segment_records = 1;
    record_writer srec_program, srec_eeprom, ihex_program, ihex_eeprom;
    int32_t max_program_address = 0;
    bool writers_ended = false;
    std::string program_file_name, object_file_name, eeprom_file_name, list_file_name;
    std::string symbol_file_name, dependency_file_name;  // empty: not asked for
    output_slot outputs[CHANNEL_COUNT];

    // Conditional assembly: the open groups, innermost last; groups opened inside a
    // false branch are only counted.
    std::vector<conditional_frame> conditionals;
    int32_t skipped_nesting = 0;
    bool skipping = false;  // the line being read belongs to a false branch
    // The truth of each condition pass 1 decided, in order; pass 2 takes them back in turn.
    std::vector<bool> pass1_decisions;
    size_t pass1_decisions_taken = 0;
    // Register names .def gave in pass 1, which enters them only in pass 2.
    std::unordered_set<std::string> pass1_defs;
    // Names entered as if by .equ before the first line: name, expression text.
    std::vector<std::pair<std::string, std::string>> defines;

    // Macros whose bodies hold conditionals: pass 1 expands their calls to size them,
    // and keeps each expansion's local label offsets for pass 2.
    std::unordered_set<const symbol*> conditional_macros;
    std::vector<std::vector<std::pair<symbol*, int32_t>>> expansion_labels;
    size_t expansion_count = 0;
    bool conditional_expansion = false;

    // File lines read outside expansions in this pass: both passes count the same lines.
    uint64_t lines_read = 0;
    // Lines read at which the pass loop looks at chunks: pass 1 notes a start there, a
    // chunk's pass 2 ends there. Never reached when no chunks are made.
    uint64_t chunk_watch = UINT64_MAX;
    // Processes pass 2 may run in at once (0 or 1: one, in this one) and the lines a
    // chunk of it is given.
    int pass2_jobs = 0;
    uint64_t chunk_lines = 65536;
    std::unique_ptr<chunk_plan> chunks;
    chunk_guess* guess = nullptr;
    int pass2_chunks = 0;  // the chunks of the last pass 2 whose outputs were used; 0: in one piece
    bool pass2_resumed = false;  // after them, pass 2 went on in one piece
    int pass2_early = 0;   // of those, the chunks set going before pass 1 ended
    int pass2_redone = 0;  // and those set going again: what they read changed below
    // In a chunk's process: the program and EEPROM writes, kept for the run to write in order.
    Stream* image_log = nullptr;

    // The listing header's date; a host may fix it (tests), else the clock.
    long long listing_time = -1;

    symbol_table symbols;

    // The host's watcher of the run (run_observer.h), or none.
    run_observer* observer = nullptr;
    // What the symbol file and the make rules are made from, when a host asked for them.
    run_reports* reports = nullptr;
};

}  // namespace tev

// The files of one run as both hosts handle them: names checked before anything is
// made, outputs created beside their final names, write errors counted, the kept
// outputs moved into place and the others deleted, includes refused when the run
// writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context.h"

namespace tev {

// True when the name holds a byte below 0x20 or 0x7f: a newline would split the
// file list, and any of them makes a name that cannot be shown on one line.
bool io_has_control_character(const std::string& name);
// The name as one line: each control character shown as \xNN.
std::string io_printable_name(const std::string& name);

// Refuses names that would make the run unsound, before anything is created: a
// control character in a name, an output that is the source, two outputs that are
// one file (a character device such as /dev/null may take several). Returns the
// reason as one line without "ERROR: " and newline, or "" when all is well.
// `reports` are further outputs (the symbol file, the make rules); empty names are none.
std::string io_check_names(FileSystem& fs, const std::string& source, const std::string& listing,
                           const std::string& program, const std::string& object, const std::string& eeprom,
                           const std::vector<std::string>& reports = {});

// Creates the output `name` (through ctx.fs) and binds it to `channel`, one of
// CH_LIST, CH_PROGRAM, CH_OBJECT, CH_EEPROM, CH_SYMBOLS, CH_DEPENDENCIES. False when
// it cannot be made.
// Dropping the channel's stream before io_cleanup discards what was written.
bool io_create_output(asm_context& ctx, int channel, const std::string& name);

// Ends the image and object writers once, whichever of the steps below comes first.
void io_end_writers(asm_context& ctx);

// Ends the writers and hands every output's text to its file; reports each output
// that could not be written and returns how many, so that a host that calls it
// before the result line counts them as errors there.
int32_t io_finish_outputs(asm_context& ctx);

// The outputs' part of the clean-up: seals them (a write or close error is reported
// and counted), prints "Deleting" and deletes what the run does not keep by the
// deletion rules, and moves the kept ones into place. Returns the error count with
// the failed outputs added. An output that is a device or FIFO is never deleted,
// and one that names a file the run refused to include is neither kept nor deleted.
int32_t io_settle_outputs(asm_context& ctx, int32_t errors, int32_t code_words);

// The files a run without errors keeps, by the deletion rules and the code words it
// emitted: program image, listing, object file, EEPROM image, symbol file, as far as
// they are regular files (not a device or FIFO written in place).
std::vector<std::string> io_kept_files(const asm_context& ctx, int32_t code_words);

// True when the run writes the file that an include `name` reaches: an output under
// its final name or as written so far, the console, the messages, the macro bodies
// or the file list. An existing file at an output's final name is then kept from
// being replaced or deleted. A device is never one: reading it does not meet what
// the run writes to it.
bool io_writes_to(asm_context& ctx, const std::string& name);

}  // namespace tev

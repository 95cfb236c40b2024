// What the editor tells about the assembler's own words: instructions from the core's
// tables (forms, operand ranges, encoding, size, the devices that lack them), and the
// directives and functions in a line each.
#pragma once

#include <string>
#include <string_view>

#include "instructions.h"

namespace tev::editor {

// The operands of a mnemonic as written in a source ("Rd, Rr"; empty for none).
std::string operand_text(const mnemonic_row& row);
// Several lines: forms, ranges, encoding, size and the devices that lack it.
std::string mnemonic_text(const mnemonic_row& row);
// One line on a directive ("" for a name that is none) or a function.
std::string directive_text(std::string_view name);
std::string function_text(std::string_view name);
// The devices of the table lacking an instruction group, as a list of names.
std::string devices_lacking(char group);

}  // namespace tev::editor

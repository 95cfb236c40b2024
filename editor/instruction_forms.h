// The forms of each instruction and their encodings, found by assembling every form with
// its fields all zeros and then one field all ones: the layouts are the encoder's own.
#pragma once

#include <string>
#include <vector>

#include "instructions.h"

namespace tev::editor {

struct instruction_form {
    std::string operands;              // as written ("Rd, Rr", "Rd, X+"); empty for none
    std::vector<std::string> layouts;  // each word's bits, "0000 11rd dddd rrrr"
};

// Every form of a mnemonic, one per choice of pointer, displacement base or lpm form.
// Throws std::runtime_error when a form does not assemble or its size is not the one
// the first pass counts: then the table and the encoder disagree.
std::vector<instruction_form> instruction_forms(const mnemonic_row& m);

}  // namespace tev::editor

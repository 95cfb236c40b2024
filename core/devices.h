// The device table and the checks that warn about what a device lacks.
#pragma once

#include <cstdint>

#include "context.h"
#include "instructions.h"
#include "token.h"

namespace tev {

constexpr int16_t DEVICE_NONE = 23;

struct device_row {
    const char* name;
    int16_t code;
    int32_t flash_words;
    bool has_eeprom;
    int16_t segment_mode;  // mode for io_set_address_mode, or -1: left as it is
    const char* lacks;     // instruction groups the device does not have
};

constexpr int DEVICE_NAME_COUNT = 29;
extern const device_row kDevices[DEVICE_NAME_COUNT];

// Instructions of the groups A-F, keyed on the table code (lds/sts by their pseudo
// codes); the pointer forms (G) and the lpm/elpm operand forms (H) are checked apart.
struct checked_instruction {
    uint16_t table_code;
    char group;
    const char* printed;  // the name the warning shows
};
constexpr int CHECKED_INSTRUCTION_COUNT = 23;
extern const checked_instruction kCheckedInstructions[CHECKED_INSTRUCTION_COUNT];

// Warns when the device in force lacks the group of an instruction.
void device_check(asm_context& ctx, const mnemonic_row& row);
// Pointer forms of ld/st ("X", "X+", "-X", "Y", ... as written).
void device_check_pointer(asm_context& ctx, bool store, const char* form);
// Operand forms of lpm/elpm ("Z" or "Z+").
void device_check_lpm(asm_context& ctx, bool elpm, const char* form);

// The .device statement; tok stands on the token after the directive name.
// Returns 7 when the end-of-statement check follows, else a message already reported.
int device_statement(asm_context& ctx, token& tok, int pass);

// Parameters of the device in force (no device: no limit, EEPROM allowed).
int32_t device_flash_words(const asm_context& ctx);
bool device_has_eeprom(const asm_context& ctx);

}  // namespace tev

// The device table and the checks that warn about what a device lacks.
#include "devices.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "diagnostics.h"
#include "host_io.h"
#include "reader.h"

namespace tev {

// In the order a name is compared.
constexpr device_row kDevices[DEVICE_NAME_COUNT] = {
    {"ka1", 1, 512, true, 0, "ABCDEFGH"},      {"ka2", 9, 1024, true, 0, "ACDFH"},
    {"ka3", 12, 2048, true, 0, "ACDFH"},       {"ka4", 14, 4096, true, 0, "ACDFH"},
    {"ka5", 10, 1024, true, 0, "ACDFH"},       {"ka6", 13, 4096, true, 0, "ACDFH"},
    {"ka7", 15, 2048, true, 0, "ACDFH"},       {"ka8", 11, 1024, true, 0, "ACDFH"},
    {"ka9", 10, 1024, true, 0, "ACDFH"},       {"ka10", 16, 2048, true, -1, "ACDFH"},
    {"ka11", 17, 4096, true, -1, "ACDFH"},     {"kbx1", 18, 65536, true, 1, "ADH"},
    {"kb1", 18, 65536, true, 1, "ADH"},        {"kbx2", 19, 8192, true, -1, "DF"},
    {"kb2", 19, 8192, true, -1, "DF"},         {"kbx3", 20, 8192, true, -1, "ADFH"},
    {"kb3", 20, 8192, true, -1, "ADFH"},       {"kbx4", 21, 32768, true, -1, "ADFH"},
    {"kb4", 21, 32768, true, -1, "ADFH"},      {"kbx5", 22, 131072, true, 1, "ADH"},
    {"kb5", 22, 131072, true, 1, "ADH"},       {"kc1", 2, 512, false, 0, "ABCDFH"},
    {"kc2", 3, 512, false, 0, "ABCDFGH"},      {"kc3", 4, 512, true, 0, "ABCDFH"},
    {"kc4", 5, 512, true, 0, "ABCDFH"},        {"kc5", 6, 512, true, 0, "ABCDFH"},
    {"kc6", 7, 512, false, 0, "ABCDFH"},       {"kc7", 10, 1024, true, 0, "ACDFH"},
    {"kc8", 8, 1024, false, 0, "ABCDFH"},
};

// The order of the rows is free, since checked_of compares every row, but each table code may
// stand here once: of two rows with the same code the later would win.
constexpr checked_instruction kCheckedInstructions[CHECKED_INSTRUCTION_COUNT] = {
    {0x9C00, 'A', "MUL"},   {0x0100, 'A', "MOVW"}, {0x0200, 'A', "MULS"},  {0x0300, 'A', "MULSU"},
    {0x0308, 'A', "FMUL"},  {0x0380, 'A', "FMULS"}, {0x0388, 'A', "FMULSU"}, {0x9600, 'B', "ADIW"},
    {0x9700, 'B', "SBIW"},  {0xFFF2, 'B', "LDS"},  {0xFFF3, 'B', "STS"},   {0x8000, 'B', "LDD"},
    {0x8200, 'B', "STD"},   {0x920F, 'B', "PUSH"}, {0x900F, 'B', "POP"},   {0x9409, 'B', "IJMP"},
    {0x9509, 'B', "ICALL"}, {0x940C, 'C', "JMP"},  {0x940E, 'C', "CALL"},  {0x9419, 'D', "EIJMP"},
    {0x9519, 'D', "EICALL"}, {0x95C8, 'E', "LPM"}, {0x95D8, 'F', "ELPM"},
};
// The array size is fixed, so a missing row would leave a zeroed one at the end with a null name.
// Testing the last row is enough to catch that.
static_assert(kCheckedInstructions[CHECKED_INSTRUCTION_COUNT - 1].printed != nullptr, "every row filled");

namespace {

// device_statement stops at the first row whose name matches, so a second row with the same name
// could never be chosen.
constexpr bool device_names_unique() {
    for (int i = 0; i < DEVICE_NAME_COUNT; ++i)
        for (int j = i + 1; j < DEVICE_NAME_COUNT; ++j)
            if (std::string_view(kDevices[i].name) == kDevices[j].name) return false;
    return true;
}
static_assert(device_names_unique());

// Rows that share a code must describe the same device.
constexpr bool shared_codes_agree() {
    for (int i = 0; i < DEVICE_NAME_COUNT; ++i)
        for (int j = i + 1; j < DEVICE_NAME_COUNT; ++j) {
            // Only the code is kept in the context, not the row, so the rows of one code must be
            // interchangeable. ka5, ka9 and kc7 all carry code 10 and agree on 1024 words, EEPROM,
            // mode 0 and "ACDFH".
            const device_row &a = kDevices[i], &b = kDevices[j];
            if (a.code != b.code) continue;
            if (a.flash_words != b.flash_words || a.has_eeprom != b.has_eeprom ||
                a.segment_mode != b.segment_mode || std::string_view(a.lacks) != b.lacks)
                return false;
        }
    return true;
}
static_assert(shared_codes_agree());

// Must stay above DEVICE_NONE (23), whose slot then exists in the table and holds -1, so a lookup
// without a device finds no row.
constexpr int DEVICE_CODE_LIMIT = 32;

// The first row of each device code, so that the device in force is found at once.
constexpr auto kRowOfCode = [] {
    std::array<int8_t, DEVICE_CODE_LIMIT> t {};
    t.fill(-1);
    // Going backwards lets the lowest row overwrite the later ones: for code 10, row 27 (kc7) is
    // stored first, then 8 (ka9), and 4 (ka5) remains.
    for (int i = DEVICE_NAME_COUNT - 1; i >= 0; --i) t[kDevices[i].code] = static_cast<int8_t>(i);
    return t;
}();
// A device with the code of DEVICE_NONE would be taken for no device at all, so a new row must
// avoid 23 as well as stay inside the table.
static_assert([] {
    for (const device_row& d : kDevices)
        if (d.code <= 0 || d.code >= DEVICE_CODE_LIMIT || d.code == DEVICE_NONE) return false;
    return true;
}());

// Returns null when no device is in force, and each caller turns that into "no restriction".
const device_row* device_by_code(int16_t code) {
    if (code < 0 || code >= DEVICE_CODE_LIMIT || kRowOfCode[code] < 0) return nullptr;
    return &kDevices[kRowOfCode[code]];
}

// The checked group of each mnemonic row, found once rather than at every instruction.
const checked_instruction* checked_of(const mnemonic_row& row) {
    // Built at the first call and kept for the run. Mnemonics outside groups A-F keep a null
    // entry, which device_check takes as nothing to warn about.
    static const auto table = [] {
        std::array<const checked_instruction*, MNEMONIC_COUNT> t {};
        for (int i = 0; i < MNEMONIC_COUNT; ++i)
            for (const checked_instruction& c : kCheckedInstructions)
                if (c.table_code == kMnemonics[i].table_code) t[i] = &c;
        return t;
    }();
    // The index comes from the address, so the caller must pass a reference to the entry in
    // kMnemonics itself. A copy of the row would not lead to its group.
    const ptrdiff_t i = &row - kMnemonics;
    return i >= 0 && i < MNEMONIC_COUNT ? table[static_cast<size_t>(i)] : nullptr;
}

// group must be a letter, because strchr also finds the zero that ends the string.
bool device_lacks(const asm_context& ctx, char group) {
    const device_row* d = device_by_code(ctx.device_id);
    return d && std::strchr(d->lacks, group) != nullptr;
}

// Prints and counts at every call without looking at the pass, so the callers must see to it that
// a line warns once.
void warn_not_supported(asm_context& ctx, const char* printed) {
    // Holds the longest name the pointer and lpm checks can pass: 31 characters, 2 quotes, 29 of
    // fixed text and the final zero make 63.
    char text[64];
    std::snprintf(text, sizeof text, "'%s' not supported on this device", printed);
    diagnostic d = diag_here(ctx, severity::warning, MSG_OWN_TEXT);
    d.text = text;
    diag_raise(ctx, d, diag_route::messages_list);
    ++ctx.warning_count;
}

}  // namespace

void device_check(asm_context& ctx, const mnemonic_row& row) {
    const checked_instruction* c = checked_of(row);
    if (c && device_lacks(ctx, c->group)) warn_not_supported(ctx, c->printed);
}

// For a store through "X+" on ka1, which lacks G, the warning names 'ST X+,Rd'. Rd stands
// literally in the text, whatever register the line uses.
void device_check_pointer(asm_context& ctx, bool store, const char* form) {
    if (!device_lacks(ctx, 'G')) return;
    char printed[32];
    std::snprintf(printed, sizeof printed, store ? "ST %s,Rd" : "LD Rd,%s", form);
    warn_not_supported(ctx, printed);
}

// Separate from group E, which covers LPM as a table code: ka2 lacks H but not E, so only the
// operand forms draw a warning there.
void device_check_lpm(asm_context& ctx, bool elpm, const char* form) {
    if (!device_lacks(ctx, 'H')) return;
    char printed[32];
    std::snprintf(printed, sizeof printed, elpm ? "ELPM Rd,%s" : "LPM Rd,%s", form);
    warn_not_supported(ctx, printed);
}

int device_statement(asm_context& ctx, token& tok, int pass) {
    // The first device stays in force. The new name is stepped over without being looked up, so an
    // unknown one gets only warning 61 in this pass.
    if (pass == 1 && ctx.device_id != DEVICE_NONE) {
        asm_report_warning(ctx, ctx.warning_count, pass, 61);
        scan_token(ctx, tok);
        return ST_OK;
    }
    // In pass 1 asm_report_error prints neither 48 nor 49; the same checks run again in pass 2,
    // and there the error appears and is counted.
    if (tok.kind != TK_IDENT) return asm_report_error(ctx, *ctx.error_count, pass, 48);
    const device_row* row = nullptr;
    for (const device_row& d : kDevices)
        if (std::strcmp(d.name, tok.text) == 0) {
            row = &d;
            break;
        }
    if (!row) return asm_report_error(ctx, *ctx.error_count, pass, 49);
    // Pass 2 keeps a device already set, so a later .device cannot replace it. The address mode
    // changes only together with the device.
    if (!(pass == 2 && ctx.device_id != DEVICE_NONE)) {
        ctx.device_id = row->code;
        if (row->segment_mode >= 0) io_set_address_mode(ctx, row->segment_mode);
    }
    // Moves past the name, so that the end-of-statement check starts on what follows it.
    scan_token(ctx, tok);
    return ST_OK;
}

// No row has 0 words, so a caller can tell 0 (no device) from a real size and must test for it
// before comparing an address.
int32_t device_flash_words(const asm_context& ctx) {
    const device_row* d = device_by_code(ctx.device_id);
    return d ? d->flash_words : 0;
}

bool device_has_eeprom(const asm_context& ctx) {
    const device_row* d = device_by_code(ctx.device_id);
    return !d || d->has_eeprom;
}

}  // namespace tev

// Diagnostics: the record of one message, where it is printed, and the pass rules of reporting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "context.h"

namespace tev {

// A note is a text the source prints of its own (.message): it counts as nothing.
enum class severity : uint8_t { error, warning, note };

// Texts of their own (not a row of the message table) carry this number.
constexpr int MSG_OWN_TEXT = -1;

// One diagnostic as the run raises it; views into the run's state, valid during the call.
struct diagnostic {
    std::string_view file;  // as written (command line or .include); empty: no position
    std::string_view path;  // as opened: where a search found it
    int32_t line = 0;
    severity level = severity::error;
    int number = MSG_OWN_TEXT;  // message number
    std::string_view text;      // the message without position, kind and newline
};

// Where a diagnostic's text goes.
enum class diag_route : uint8_t {
    split,          // "file(line) : " on CH_CONSOLE, "error : text" on CH_MESSAGES and CH_LIST
    console,        // the whole line on CH_CONSOLE only
    messages,       // the whole line on CH_MESSAGES only
    messages_list,  // the whole line on CH_MESSAGES, then CH_LIST
};

// A diagnostic of the current file and line with the message table's text.
diagnostic diag_here(asm_context& ctx, severity level, int number);
// Prints d by its route and hands it to the run's observer: every diagnostic of the
// core goes out here. Without a file the line is "\n" + kind + text + newline.
void diag_raise(asm_context& ctx, const diagnostic& d, diag_route route);

// prefix + message text + newline into buffer; returns the length.
int err_format(char* buffer, size_t size, const char* prefix, int number);
// Formats like err_format and prints to CH_MESSAGES, then CH_LIST.
void err_print(asm_context& ctx, const char* prefix, int number);

// Errors: 11 always printed, 20 printed in pass 1 only (into pass1_error_count),
// all others in pass 2 only (into counter). Returns number.
int asm_report_error(asm_context& ctx, int32_t& counter, int pass, int number);
// Warnings: printed and counted in pass 1 only.
int asm_report_warning(asm_context& ctx, int32_t& counter, int pass, int number);
// A label defined twice: "Duplicate label", on the console only, counted by the caller.
void asm_report_duplicate_label(asm_context& ctx);
// A value outside low..high whose low bits go into its field: a warning with the value
// and the range, counted. Such values are known only in pass 2, where the callers
// evaluate them once, so unlike other warnings it is printed in pass 2.
void asm_report_range(asm_context& ctx, int32_t value, int32_t low, int32_t high);

}  // namespace tev

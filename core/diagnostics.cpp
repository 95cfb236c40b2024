// Diagnostics: the record of one message, where it is printed, and the pass rules of reporting.
#include "diagnostics.h"

#include <bit>
#include <cstdio>
#include <string>

#include "host_io.h"
#include "messages.h"
#include "run_observer.h"

namespace tev {

// snprintf returns the length of the whole text even when it had to cut it, so the result can
// exceed what the buffer holds. A formatting failure gives 0.
int err_format(char* buffer, size_t size, const char* prefix, int number) {
    int n = std::snprintf(buffer, size, "%s%s\n", prefix, message_text(number));
    return n < 0 ? 0 : n;
}

// Does not pass through diag_raise: no position, no GNU form, no count, and the observer is not
// told.
void err_print(asm_context& ctx, const char* prefix, int number) {
    char buffer[256 + LINE_SIZE];
    err_format(buffer, sizeof buffer, prefix, number);
    io_print(ctx, buffer, CH_MESSAGES);
    io_print(ctx, buffer, CH_LIST);
}

// Takes the position as it is now, so call it before the line number or the include stack changes.
// Callers with a text of their own replace d.text afterwards.
diagnostic diag_here(asm_context& ctx, severity level, int number) {
    diagnostic d;
    d.file = io_current_file(ctx);
    d.path = io_current_path(ctx);
    d.line = ctx.line_number;
    d.level = level;
    d.number = number;
    d.text = message_text(number);
    return d;
}

namespace {

// The position and kind as GNU tools write them: "file:line: error: text", where a
// message that counts as a warning (trailing text) says so and a .message is a note;
// without a position, "file: warning: text" naming the source the run assembles.
void gnu_pieces(asm_context& ctx, const diagnostic& d, std::string& position, std::string& body) {
    // Only the GNU form calls ST_GARBAGE a warning. Raised as an error, it still reads "error : "
    // in the listing.
    const bool warning = d.level == severity::warning || d.number == ST_GARBAGE;
    position = d.file.empty() ? ctx.include_stack[0].name : std::string(d.file);
    if (!d.file.empty()) position.append(":").append(std::to_string(d.line));
    position.append(": ");
    body = d.level == severity::note ? "note: " : warning ? "warning: " : "error: ";
    body.append(d.text).append("\n");
}

}  // namespace

void diag_raise(asm_context& ctx, const diagnostic& d, diag_route route) {
    std::string position;
    if (!d.file.empty()) {
        char number[24];
        std::snprintf(number, sizeof number, "(%ld) : ", static_cast<long>(d.line));
        position.append(d.file).append(number);
    } else {
        position.push_back('\n');
    }
    std::string body = d.level == severity::error ? "error : " : d.level == severity::warning ? "warning : " : "";
    body.append(d.text).append("\n");
    // The console may read another form; the listing keeps this one.
    std::string gnu_position, gnu_body;
    const bool gnu = ctx.diagnostics == diag_form::gnu;
    if (gnu) gnu_pieces(ctx, d, gnu_position, gnu_body);
    const std::string& shown_position = gnu ? gnu_position : position;
    const std::string& shown_body = gnu ? gnu_body : body;
    if (route == diag_route::split) {
        // The position goes out before the text, so that the two read as one line where both
        // channels show on one screen. The listing gets the text alone.
        io_print(ctx, shown_position.c_str(), CH_CONSOLE);
        io_print(ctx, shown_body.c_str(), CH_MESSAGES);
        io_print(ctx, body.c_str(), CH_LIST);
    } else {
        io_print(ctx, (shown_position + shown_body).c_str(), route == diag_route::console ? CH_CONSOLE : CH_MESSAGES);
        if (route == diag_route::messages_list) io_print(ctx, (position + body).c_str(), CH_LIST);
    }
    // Told after the printing, whatever the route. The reporting functions here raise their
    // counters only after this call, so an observer sees counts without the current message.
    if (ctx.observer) ctx.observer->diagnostic_raised(d);
}

// The number comes back whether or not anything was printed, so a caller can stop on it in either
// pass. Error 48, for example, is silent in pass 1 and printed and counted in pass 2.
int asm_report_error(asm_context& ctx, int32_t& counter, int pass, int number) {
    const bool printed = number == ST_FILE_ACCESS || (pass == 1 && number == 20) || (pass == 2 && number != 20);
    if (!printed) return number;
    diag_raise(ctx, diag_here(ctx, severity::error, number), diag_route::split);
    // A file access error is printed in both passes but enters neither counter.
    if (number == ST_FILE_ACCESS) return number;
    if (pass == 1) ++ctx.pass1_error_count;
    else ++counter;
    return number;
}

int asm_report_warning(asm_context& ctx, int32_t& counter, int pass, int number) {
    if (pass != 1) return number;
    diag_raise(ctx, diag_here(ctx, severity::warning, number), diag_route::split);
    ++counter;
    return number;
}

void asm_report_range(asm_context& ctx, int32_t value, int32_t low, int32_t high) {
    diagnostic d = diag_here(ctx, severity::warning, MSG_VALUE_RANGE);
    char text[128];
    // The width comes from high alone, so high must be the field's largest unsigned value. For .db
    // 300 the range is -128 to 255, bit_width(255) is 8, and the byte stored is 300 - 256 = 44.
    const int bits = std::bit_width(static_cast<uint32_t>(high));
    std::snprintf(text, sizeof text, "%s: %ld (%ld to %ld), low %d bits used", message_text(MSG_VALUE_RANGE),
                  static_cast<long>(value), static_cast<long>(low), static_cast<long>(high), bits);
    // d.text only views the local buffer, so the diagnostic must be raised before this function
    // returns.
    d.text = text;
    diag_raise(ctx, d, diag_route::split);
    ++ctx.warning_count;
}

void asm_report_duplicate_label(asm_context& ctx) {
    diagnostic d = diag_here(ctx, severity::error, ST_DUPLICATE);
    // Only the wording changes: the number stays ST_DUPLICATE, so an observer can still recognise
    // the message by it.
    d.text = "Duplicate label";
    diag_raise(ctx, d, diag_route::console);
}

}  // namespace tev

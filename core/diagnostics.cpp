// Diagnostics: the record of one message, where it is printed, and the pass rules of reporting.
#include "diagnostics.h"

#include <bit>
#include <cstdio>
#include <string>

#include "host_io.h"
#include "messages.h"
#include "run_observer.h"

namespace tev {

int err_format(char* buffer, size_t size, const char* prefix, int number) {
    int n = std::snprintf(buffer, size, "%s%s\n", prefix, message_text(number));
    return n < 0 ? 0 : n;
}

void err_print(asm_context& ctx, const char* prefix, int number) {
    char buffer[256 + LINE_SIZE];
    err_format(buffer, sizeof buffer, prefix, number);
    io_print(ctx, buffer, CH_MESSAGES);
    io_print(ctx, buffer, CH_LIST);
}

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

void diag_raise(asm_context& ctx, const diagnostic& d, diag_route route) {
    std::string position;
    if (!d.file.empty()) {
        char number[24];
        std::snprintf(number, sizeof number, "(%ld) : ", static_cast<long>(d.line));
        position.append(d.file).append(number);
    } else {
        position = "\n";
    }
    std::string body = d.level == severity::error ? "error : " : "warning : ";
    body.append(d.text).append("\n");
    if (route == diag_route::split) {
        io_print(ctx, position.c_str(), CH_CONSOLE);
        io_print(ctx, body.c_str(), CH_MESSAGES);
        io_print(ctx, body.c_str(), CH_LIST);
    } else {
        const std::string line = position + body;
        io_print(ctx, line.c_str(), route == diag_route::console ? CH_CONSOLE : CH_MESSAGES);
        if (route == diag_route::messages_list) io_print(ctx, line.c_str(), CH_LIST);
    }
    if (ctx.observer) ctx.observer->diagnostic_raised(d);
}

int asm_report_error(asm_context& ctx, int32_t& counter, int pass, int number) {
    const bool printed = number == ST_FILE_ACCESS || (pass == 1 && number == 20) || (pass == 2 && number != 20);
    if (!printed) return number;
    diag_raise(ctx, diag_here(ctx, severity::error, number), diag_route::split);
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
    const int bits = std::bit_width(static_cast<uint32_t>(high));
    std::snprintf(text, sizeof text, "%s: %ld (%ld to %ld), low %d bits used", message_text(MSG_VALUE_RANGE),
                  static_cast<long>(value), static_cast<long>(low), static_cast<long>(high), bits);
    d.text = text;
    diag_raise(ctx, d, diag_route::split);
    ++ctx.warning_count;
}

void asm_report_duplicate_label(asm_context& ctx) {
    diagnostic d = diag_here(ctx, severity::error, ST_DUPLICATE);
    d.text = "Duplicate label";
    diag_raise(ctx, d, diag_route::console);
}

}  // namespace tev

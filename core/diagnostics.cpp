// Diagnostics: formatting a message line and the pass rules of reporting.
#include "diagnostics.h"

#include <cstdio>

#include "host_io.h"
#include "messages.h"

namespace tev {

// The result is the length snprintf needed, so for a text cut to fit it is size or more, not what
// the buffer holds. A formatting failure gives 0.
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

void print_position(asm_context& ctx) {
    io_printf(ctx, CH_CONSOLE, "%s(%ld) : ", io_current_file(ctx), static_cast<long>(ctx.line_number));
}

// The number comes back whether or not it was printed, so callers can use it as a status: 48 in
// pass 1 passes without a trace and still stops device_statement.
int asm_report_error(asm_context& ctx, int32_t& counter, int pass, int number) {
    if (number == ST_FILE_ACCESS) {
        print_position(ctx);
        err_print(ctx, "error : ", number);
    } else if (pass == 1 && number == 20) {
        print_position(ctx);
        err_print(ctx, "error : ", number);
        ++ctx.pass1_error_count;
    } else if (pass == 2 && number != 20) {
        print_position(ctx);
        err_print(ctx, "error : ", number);
        ++counter;
    }
    return number;
}

// Pass 2 reads the same statements again, so printing in pass 1 alone keeps a warning from
// appearing twice.
int asm_report_warning(asm_context& ctx, int32_t& counter, int pass, int number) {
    if (pass != 1) return number;
    print_position(ctx);
    err_print(ctx, "warning : ", number);
    ++counter;
    return number;
}

}  // namespace tev

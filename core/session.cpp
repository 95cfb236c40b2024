// One whole assembly as a host runs it: open and bind, initialise, run, report, clean up.
#include "session.h"

#include "diagnostics.h"
#include "expressions.h"
#include "host_io.h"
#include "image_writers.h"
#include "instructions.h"
#include "object_file.h"
#include "passes.h"

namespace tev {

std::string derive_name(const std::string& input, const char* suffix) {
    size_t dot = input.find('.');
    if (dot == std::string::npos) return input + suffix;
    return input.substr(0, dot + 1) + suffix;
}

bool io_open_files(asm_context& ctx, const run_request& r) {
    FileSystem& fs = *ctx.fs;
    Stream* messages = ctx.io_channel[CH_MESSAGES];
    auto fail = [&](const char* format, const std::string& name) {
        if (messages) {
            char text[LINE_SIZE + 128];
            std::snprintf(text, sizeof text, format, name.c_str());
            messages->print(text);
        }
        return false;
    };
    auto bind = [&](int channel, std::unique_ptr<Stream> s) {
        ctx.owned_channel[channel] = std::move(s);
        ctx.io_channel[channel] = ctx.owned_channel[channel].get();
        return ctx.io_channel[channel] != nullptr;
    };

    if (!bind(CH_SOURCE, fs.open_read(r.input))) return fail("ERROR: Unable to open input file '%s'\n", r.input);
    if (!bind(CH_LIST, fs.create(r.listing))) return fail("ERROR: Unable to create list file '%s'\n", r.listing);
    if (!bind(CH_PROGRAM, fs.create(r.program))) return fail("ERROR: Unable to create output file '%s'\n", r.program);
    ctx.owned_file_list = fs.create_temp();
    ctx.file_list = ctx.owned_file_list.get();
    if (!ctx.file_list) return fail("ERROR: Unable to create temporary file '%s'\n", "vada.tmp");
    ctx.file_list->print(r.input.c_str());
    ctx.file_list->print("\n");
    ctx.file_count = 1;
    if (!bind(CH_OBJECT, fs.create(r.object))) return fail("ERROR: Unable to create output file '%s'\n", r.object);
    if (!bind(CH_EEPROM, fs.create(r.eeprom))) return fail("ERROR: Unable to create output file '%s'\n", r.eeprom);
    ctx.io_channel[CH_MACROS] = nullptr;

    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", r.eeprom.c_str());
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", r.program.c_str());
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", r.object.c_str());
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", r.listing.c_str());
    io_print(ctx, "\n", CH_CONSOLE);

    ctx.include_depth = 0;
    ctx.program_file_name = r.program;
    ctx.object_file_name = r.object;
    ctx.eeprom_file_name = r.eeprom;
    ctx.list_file_name = r.listing;
    include_entry& main = ctx.include_stack[0];
    main.stream = ctx.io_channel[CH_SOURCE];
    main.resume_line = 0;
    main.file_index = 0;
    main.name = r.input;
    ctx.output_format = r.output_format;

    io_set_address_mode(ctx, 1);
    io_write_program(ctx, 0, 0, WR_BEGIN);
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    io_write_eeprom(ctx, 0, 0, WR_BEGIN);
    ctx.eeprom_data_count = 0;
    ctx.max_program_address = 0;
    return true;
}

void io_print_result(asm_context& ctx, int32_t errors) {
    if (errors == 0) {
        io_print(ctx, "\nAssembly complete with no errors.\n", CH_LIST);
        io_print(ctx, "\nAssembly complete with no errors.\n", CH_CONSOLE);
        return;
    }
    char text[96];
    if (errors == 1) std::snprintf(text, sizeof text, "\nAssembly complete with 1 error\n");
    else std::snprintf(text, sizeof text, "\nAssembly complete with %ld errors\n", static_cast<long>(errors));
    io_print(ctx, text, CH_LIST);
    io_print(ctx, text, CH_CONSOLE);
    io_print(ctx, "\n", CH_CONSOLE);
}

int io_cleanup(asm_context& ctx, int32_t errors, int32_t code_words) {
    io_write_program(ctx, 0, 0, WR_END);
    obj_write(ctx, 0, 0, 0, WR_END);
    if (ctx.eeprom_data_count > 0) io_write_eeprom(ctx, 0, 0, WR_END);

    for (int ch : {CH_SOURCE, CH_LIST, CH_PROGRAM, CH_OBJECT, CH_MACROS, CH_EEPROM}) {
        ctx.owned_channel[ch].reset();
        ctx.io_channel[ch] = nullptr;
    }
    for (include_entry& entry : ctx.include_stack) {
        entry.owned.reset();
        entry.stream = nullptr;
    }
    ctx.saved_source = nullptr;
    // The scratch files are anonymous: closing them is deleting them.
    ctx.owned_file_list.reset();
    ctx.file_list = nullptr;

    FileSystem* fs = ctx.fs;
    auto remove = [&](const std::string& name) {
        io_printf(ctx, CH_CONSOLE, "Deleting   '%s'\n", name.c_str());
        if (fs) fs->remove(name);
    };
    if (ctx.eeprom_data_count == 0 || errors != 0) remove(ctx.eeprom_file_name);
    if (code_words == 0) remove(ctx.list_file_name);
    if (code_words == 0 || errors > 0) {
        remove(ctx.object_file_name);
        remove(ctx.program_file_name);
    }
    ctx.program_file_name.clear();
    ctx.object_file_name.clear();
    ctx.eeprom_file_name.clear();
    ctx.list_file_name.clear();
    ctx.symbols.sym_clear();
    return errors > 0 ? 1 : 0;
}

int assemble(asm_context& ctx, FileSystem& fs, Stream& console, Stream& messages, const run_request& request) {
    ctx.fs = &fs;
    ctx.io_channel[CH_CONSOLE] = &console;
    ctx.io_channel[CH_MESSAGES] = &messages;
    if (!io_open_files(ctx, request)) {
        // Scratch files go with the failed open; the outputs created so far stay.
        ctx.owned_file_list.reset();
        ctx.file_list = nullptr;
        return 1;
    }
    int32_t errors = 0, code_words = 0;
    int status = expr_init_functions(ctx);
    const char* failed_init = status != ST_OK ? "Error in interpreter initialization: " : nullptr;
    if (!failed_init) {
        status = instr_table_init(ctx);
        if (status != ST_OK) failed_init = "Error in assembler initialization: ";
    }
    if (failed_init) {
        err_print(ctx, failed_init, status);
        return io_cleanup(ctx, 1, 0);
    }

    status = asm_run(ctx, request.input.c_str(), 1, request.wrap_jumps, errors, code_words);
    if (status != ST_EOF) {
        if (status == ST_MACRO_PARAM) {
            char text[LINE_SIZE + 512];
            std::snprintf(text, sizeof text, "%s(%ld) : error : Too many parameters in macro '%s'\n",
                          io_current_file(ctx), static_cast<long>(ctx.line_number), ctx.macro_name.c_str());
            io_print(ctx, text, CH_MESSAGES);
            io_print(ctx, text, CH_LIST);
        } else {
            char prefix[LINE_SIZE + 64];
            std::snprintf(prefix, sizeof prefix, "%s(%ld) : error : ", io_current_file(ctx),
                          static_cast<long>(ctx.line_number));
            err_print(ctx, prefix, status);
        }
        ++errors;
    }
    io_print_result(ctx, errors);
    return io_cleanup(ctx, errors, code_words);
}

}  // namespace tev

// One whole assembly as a host runs it: open and bind, initialise, run, report, clean up.
#include "session.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "dependency_file.h"
#include "diagnostics.h"
#include "expressions.h"
#include "host_io.h"
#include "image_writers.h"
#include "instructions.h"
#include "object_file.h"
#include "passes.h"
#include "run_files.h"
#include "run_reports.h"

namespace tev {

// Takes one request from its file names to an exit status, with all state between the steps held
// in asm_context. assemble is the full path: io_open_files checks names, binds streams to channels
// and ends in io_begin_run, io_init_tables fills the tables, and io_run_to_end runs the core,
// writes the reports and prints the result. Error and code word counts flow from there into
// io_cleanup, which settles the outputs and empties the context. A run that fails while opening
// goes to io_drop_files instead, so no final name is touched.
std::string derive_name(const std::string& input, const std::string& suffix) {
    // Only the file-name part counts: a dot in a directory name must not move the
    // outputs out of the source's directory or make them hidden files.
    const size_t slash = input.rfind('/');
    // With suffix "lst", "src.d/main.asm" has its slash at 5, so the search starts at 6, finds the
    // dot at 10 and gives "src.d/main.lst". The first dot counts, not the last: "a.b.asm" gives
    // "a.lst".
    const size_t dot = input.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return input + suffix;
    return input.substr(0, dot + 1) + suffix;
}

std::string io_banner_line() {
    char text[160];
    std::snprintf(text, sizeof text, "TEVASM: TEV macro assembler version %.2f%c", TEVASM_VERSION, ' ');
    std::string line = text;
    std::snprintf(text, sizeof text, " (%s %s)\n", io_build_date(), io_build_time());
    return line + text;
}

void io_print_banner(Stream& out) {
    out.print(io_banner_line().c_str());
    out.print("Copyright (C) 2026 The TEVASM developers\n\n");
}

// Fixed when this source file is compiled, so a build that recompiles only other files keeps the
// old date and time.
const char* io_build_date() { return __DATE__; }
const char* io_build_time() { return __TIME__; }

// Needs ctx.fs set, and CH_MESSAGES bound if failures are to be seen. On false, the streams bound
// so far are still in ctx, and the caller has to release them with io_drop_files.
bool io_open_files(asm_context& ctx, const run_request& r) {
    FileSystem& fs = *ctx.fs;
    Stream* messages = ctx.io_channel[CH_MESSAGES];
    // Yields false so that each failing step can return it directly. A name too long for the
    // buffer is cut by snprintf.
    auto fail = [&](const char* format, const std::string& name) {
        if (messages) {
            char text[LINE_SIZE + 128];
            std::snprintf(text, sizeof text, format, name.c_str());
            messages->print(text);
        }
        return false;
    };
    // owned_channel holds the stream and io_channel only points at it, so both must change
    // together. A null stream leaves the channel null and yields false.
    auto bind = [&](int channel, std::unique_ptr<Stream> s) {
        ctx.owned_channel[channel] = std::move(s);
        ctx.io_channel[channel] = ctx.owned_channel[channel].get();
        return ctx.io_channel[channel] != nullptr;
    };

    const std::string refusal =
        io_check_names(fs, r.input, r.listing, r.program, r.object, r.eeprom, {r.symbols, r.dependencies});
    if (!refusal.empty()) return fail("ERROR: %s\n", refusal);
    // A source that is the console grows with every line the run prints about it.
    if (io_writes_to(ctx, r.input)) return fail("ERROR: Input file '%s' is written by this run\n", r.input);
    // Opened before any output is created, so a missing source ends the run with nothing made.
    if (!bind(CH_SOURCE, fs.open_read(r.input))) return fail("ERROR: Unable to open input file '%s'\n", r.input);
    if (!io_create_output(ctx, CH_LIST, r.listing)) return fail("ERROR: Unable to create list file '%s'\n", r.listing);
    if (!io_create_output(ctx, CH_PROGRAM, r.program))
        return fail("ERROR: Unable to create output file '%s'\n", r.program);
    ctx.owned_file_list = fs.create_temp();
    ctx.file_list = ctx.owned_file_list.get();
    if (!ctx.file_list) return fail("ERROR: Unable to create temporary file '%s'\n", "vada.tmp");
    ctx.file_list->print(r.input.c_str());
    ctx.file_list->print("\n");
    if (!io_create_output(ctx, CH_OBJECT, r.object))
        return fail("ERROR: Unable to create output file '%s'\n", r.object);
    if (!io_create_output(ctx, CH_EEPROM, r.eeprom))
        return fail("ERROR: Unable to create output file '%s'\n", r.eeprom);
    // A report without a name leaves its channel unbound, and io_run_to_end then skips writing it.
    for (auto [channel, name] : {std::pair{CH_SYMBOLS, &r.symbols}, std::pair{CH_DEPENDENCIES, &r.dependencies}})
        if (!name->empty() && !io_create_output(ctx, channel, *name))
            return fail("ERROR: Unable to create output file '%s'\n", *name);
    // Set before io_begin_run, which takes the two report names from ctx and the other names as
    // arguments.
    ctx.symbol_file_name = r.symbols;
    ctx.dependency_file_name = r.dependencies;
    ctx.io_channel[CH_MACROS] = nullptr;
    ctx.output_format = r.output_format;
    ctx.diagnostics = r.diagnostics;
    ctx.include_dirs = r.include_dirs;
    ctx.defines = r.defines;
    ctx.pass2_jobs = r.pass2_jobs;
    if (r.chunk_lines) ctx.chunk_lines = r.chunk_lines;
    io_begin_run(ctx, r.input, r.listing, r.program, r.object, r.eeprom);
    return true;
}

void io_drop_files(asm_context& ctx) {
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        ctx.owned_channel[ch].reset();
        ctx.outputs[ch] = output_slot{};
        if (ch != CH_CONSOLE && ch != CH_MESSAGES) ctx.io_channel[ch] = nullptr;
    }
    ctx.owned_file_list.reset();
    ctx.file_list = nullptr;
}

int io_begin_run(asm_context& ctx, const std::string& source, const std::string& listing,
                 const std::string& program, const std::string& object, const std::string& eeprom) {
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", eeprom.c_str());
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", program.c_str());
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", object.c_str());
    io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", listing.c_str());
    for (const std::string* report : {&ctx.symbol_file_name, &ctx.dependency_file_name})
        if (!report->empty()) io_printf(ctx, CH_CONSOLE, "Creating   '%s'\n", report->c_str());
    io_print(ctx, "\n", CH_CONSOLE);

    ctx.include_depth = 0;
    // The host wrote the source name as line 0 of file_list.
    ctx.file_count = 1;
    ctx.program_file_name = program;
    ctx.object_file_name = object;
    ctx.eeprom_file_name = eeprom;
    ctx.list_file_name = listing;
    include_entry& main = ctx.include_stack[0];
    // Borrowed: the stream belongs to owned_channel[CH_SOURCE], and the entry's own `owned` is not
    // set for the main source.
    main.stream = ctx.io_channel[CH_SOURCE];
    main.resume_line = 0;
    main.file_index = 0;
    main.name = source;
    main.path = source;

    io_set_address_mode(ctx, 1);
    // The writers start only now, with their channels bound and the output format already in ctx.
    io_write_program(ctx, 0, 0, WR_BEGIN);
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    io_write_eeprom(ctx, 0, 0, WR_BEGIN);
    ctx.eeprom_data_count = 0;
    ctx.max_program_address = 0;
    ctx.writers_ended = false;
    return 0;
}

// *failure is set only when a step fails, so callers must test the status before using it. The
// second step is not tried after the first has failed.
int io_init_tables(asm_context& ctx, const char** failure) {
    int status = expr_init_functions(ctx);
    if (status != ST_OK) {
        *failure = "Error in interpreter initialization: ";
        return status;
    }
    status = instr_table_init(ctx);
    if (status != ST_OK) *failure = "Error in assembler initialization: ";
    return status;
}

void io_report_fatal(asm_context& ctx, int status, bool to_listing) {
    // too_many below lives until after diag_raise, so d.text stays valid even if it merely refers
    // to that string.
    diagnostic d = diag_here(ctx, severity::error, status);
    // Its text needs the macro's name, so it has no row in the message table.
    const std::string too_many = "Too many parameters in macro '" + ctx.macro_name + "'";
    if (status == ST_MACRO_PARAM) d.text = too_many;
    diag_raise(ctx, d, to_listing ? diag_route::messages_list : diag_route::messages);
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

int io_run_to_end(asm_context& ctx, const std::string& source, int16_t wrap_jumps, bool fatal_to_listing) {
    int32_t errors = 0, code_words = 0;
    const int status = asm_run(ctx, source.c_str(), 1, wrap_jumps, errors, code_words);
    // A fatal end counts on top of the errors asm_run reported: 2 errors and a fatal status make 3
    // in the result line.
    if (status != ST_EOF) {
        io_report_fatal(ctx, status, fatal_to_listing);
        ++errors;
    }
    // The reports of a failed run are never kept: nothing to write.
    if (errors == 0 && ctx.reports) {
        // Must come before io_cleanup, which empties the symbol table that the gathered origins
        // point into.
        if (Stream* symbols = ctx.io_channel[CH_SYMBOLS]) ctx.reports->write_symbols(*symbols);
        if (Stream* rules = ctx.io_channel[CH_DEPENDENCIES])
            write_dependency_rules(*rules, io_kept_files(ctx, code_words), ctx.reports->files_read());
    }
    // Write errors are known before the result line, so it counts them.
    errors += io_finish_outputs(ctx);
    // The listing is still open here and gets this line too. An output that fails only when
    // settled raises the exit status but no longer the printed count.
    io_print_result(ctx, errors);
    return io_cleanup(ctx, errors, code_words);
}

int io_cleanup(asm_context& ctx, int32_t errors, int32_t code_words) {
    // Has no effect after io_finish_outputs, but a run that failed in io_init_tables arrives here
    // with its writers still started.
    io_end_writers(ctx);
    // Needs the channels, output slots and file names, so everything below that clears them has to
    // follow it.
    errors = io_settle_outputs(ctx, errors, code_words);

    for (int ch : {CH_SOURCE, CH_LIST, CH_PROGRAM, CH_OBJECT, CH_MACROS, CH_EEPROM, CH_SYMBOLS, CH_DEPENDENCIES}) {
        ctx.owned_channel[ch].reset();
        ctx.io_channel[ch] = nullptr;
        ctx.outputs[ch] = output_slot{};
    }
    // A run that stopped inside an include can leave entries open, so the whole stack is released,
    // not just entry 0.
    for (include_entry& entry : ctx.include_stack) {
        entry.owned.reset();
        entry.stream = nullptr;
    }
    ctx.saved_source = nullptr;
    // The scratch files are anonymous: closing them is deleting them.
    ctx.owned_file_list.reset();
    ctx.file_list = nullptr;

    ctx.program_file_name.clear();
    ctx.object_file_name.clear();
    ctx.eeprom_file_name.clear();
    ctx.list_file_name.clear();
    ctx.symbol_file_name.clear();
    ctx.dependency_file_name.clear();
    ctx.symbols.sym_clear();
    // Cleared along with the table, so that a later run in this context finds no register entry
    // from this one.
    std::fill(std::begin(ctx.numbered_registers), std::end(ctx.numbered_registers), nullptr);
    // The count itself is not returned: as a process status, 256 errors would wrap to 0 on POSIX
    // systems and look like success.
    return errors > 0 ? 1 : 0;
}

// ctx keeps pointers to fs, console and messages after the return, so they must outlive any
// further use of it.
int assemble(asm_context& ctx, FileSystem& fs, Stream& console, Stream& messages, const run_request& request) {
    ctx.fs = &fs;
    ctx.io_channel[CH_CONSOLE] = &console;
    ctx.io_channel[CH_MESSAGES] = &messages;
    if (!io_open_files(ctx, request)) {
        io_drop_files(ctx);
        return 1;
    }
    const char* failure = nullptr;
    const int status = io_init_tables(ctx, &failure);
    if (status != ST_OK) {
        err_print(ctx, failure, status);
        // The outputs already exist by now, so one error and no code words are passed on for the
        // deletion rules to judge them by.
        return io_cleanup(ctx, 1, 0);
    }
    std::optional<run_reports> reports;
    // Constructing it hooks it into ctx as observer, so it must exist before the core runs. It is
    // destroyed after io_run_to_end returns, which puts the host's observer back.
    if (!request.symbols.empty() || !request.dependencies.empty()) reports.emplace(ctx, request.input);
    return io_run_to_end(ctx, request.input, request.wrap_jumps, true);
}

}  // namespace tev

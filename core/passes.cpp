// The two passes over a source: statements, labels and the usage summary.
#include "passes.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "chunked_pass.h"
#include "conditionals.h"
#include "devices.h"
#include "diagnostics.h"
#include "encoder.h"
#include "expressions.h"
#include "host_io.h"
#include "instructions.h"
#include "object_file.h"
#include "reader.h"
#include "run_observer.h"

namespace tev {

Outcome report(asm_context& ctx, int number) {
    asm_report_error(ctx, *ctx.error_count, ctx.pass, number);
    return number == ST_FILE_ACCESS ? fatal(number) : next_line();
}

// Where the lines of the expansion under way are read, or -1 outside one.
static long body_position(asm_context& ctx) { return ctx.in_macro ? io_tell(ctx, CH_MACROS) : -1; }

void step_over_garbage(asm_context& ctx, token& tok) {
    asm_report_error(ctx, ctx.warning_count, ctx.pass, ST_GARBAGE);
    while (tok.kind != TK_END && tok.kind != TK_BACKSLASH) scan_token(ctx, tok);
}

Outcome pass1_error(asm_context& ctx, const statement& st, int number) {
    if (ctx.pass != 1 || number == ST_FILE_ACCESS) return report(ctx, number);
    ctx.pass1_failures.push_back({ctx.include_stack[ctx.include_depth].file_index, ctx.line_number, st.column,
                                  body_position(ctx), number});
    return next_line();
}

bool pass1_failed(asm_context& ctx, const statement& st, Outcome& failure) {
    // Pass 1 expands only the macros whose bodies hold conditionals: nothing met inside
    // another expansion was remembered.
    if (ctx.pass != 2 || (ctx.in_macro && !ctx.conditional_expansion) ||
        ctx.pass1_failures_shown >= ctx.pass1_failures.size())
        return false;
    const pass1_failure& f = ctx.pass1_failures[ctx.pass1_failures_shown];
    if (f.file_index != ctx.include_stack[ctx.include_depth].file_index || f.line != ctx.line_number ||
        f.column != st.column || f.body_at != body_position(ctx))
        return false;
    ++ctx.pass1_failures_shown;
    asm_report_error(ctx, *ctx.error_count, 2, f.number);
    failure = next_line();
    return true;
}

bool pass1_value(asm_context& ctx, statement& st, int32_t& value, Outcome& failure) {
    if (pass1_failed(ctx, st, failure)) return false;
    const int status = expr_eval(ctx, st.arg_token, value);
    if (status == ST_OK) return true;
    failure = pass1_error(ctx, st, status);
    return false;
}

void list_source_line(asm_context& ctx, int indent) {
    if (ctx.pass == 2 && ctx.listing_on == 1) io_list_source(ctx, indent);
}

void list_address_line(asm_context& ctx, int32_t address, const char* gap) {
    if (ctx.pass == 2 && ctx.listing_on == 1) io_list_address(ctx, static_cast<uint32_t>(address), gap);
}

void list_data_line(asm_context& ctx, int32_t address, std::initializer_list<uint32_t> values, int digits) {
    if (ctx.pass == 2 && ctx.listing_on == 1) io_list_data(ctx, static_cast<uint32_t>(address), values, digits);
}

// Most lines of pass 2 are an instruction without a label, its mnemonic a short name:
// the name is looked up by its word, and the operands are left to the encoder. False
// leaves the line as it was to the tokenizer.
[[gnu::always_inline]] static inline bool take_mnemonic(asm_context& ctx, statement& st) {
    const int start = ctx.scan_pos;
    const uint64_t word = scan_short_name(ctx);
    if (!word) return false;
    symbol* mnemonic =
        ctx.line_buffer[ctx.scan_pos] == ':' ? nullptr : ctx.symbols.sym_lookup_word(word, SYM_MNEMONIC);
    if (!mnemonic) {
        ctx.scan_pos = start;
        return false;
    }
    std::memcpy(st.stmt_token.text, &word, sizeof word);
    st.stmt_token.text[sizeof word] = '\0';
    st.stmt_token.kind = TK_IDENT;
    st.mnemonic = mnemonic;
    return true;
}

// A name followed by a colon is a label: the colon is taken without the tokenizer, and
// the statement after it is scanned next.
static bool take_label_colon(asm_context& ctx, statement& st) {
    if (st.stmt_token.kind != TK_IDENT) return false;
    int p = ctx.scan_pos;
    while (ctx.line_buffer[p] == ' ') ++p;
    if (ctx.line_buffer[p] != ':') return false;
    ctx.scan_pos = p + 1;
    return true;
}

int asm_read_statement(asm_context& ctx, statement& st, int32_t location, int pass) {
    st.label_defined = false;
    st.label = nullptr;
    st.continued = false;
    // The statements behind a backslash come first: after an included file those of its
    // .include line, after an expansion those of its call.
    line_rest& after_include = ctx.include_stack[ctx.include_depth].rest;
    line_rest* rest = after_include.pending                    ? &after_include
                      : ctx.call_line.pending && !ctx.in_macro ? &ctx.call_line
                                                               : nullptr;
    if (rest) {
        take_line_rest(ctx, *rest);
        scan_token(ctx, st.stmt_token);
        scan_token(ctx, st.arg_token);
        st.continued = true;
        return ST_OK;
    }
    int status = read_line(ctx, ctx.line_number, ctx.listing_on, pass, ctx.in_macro);
    if (status != ST_OK) return status;
    if (pass == 2 && take_mnemonic(ctx, st)) return ST_OK;
    scan_token(ctx, st.stmt_token);
    if (!take_label_colon(ctx, st)) {
        scan_token(ctx, st.arg_token);
        return ST_OK;
    }

    symbol* label = ctx.symbols.sym_insert_new(st.stmt_token.text, SYM_VARIABLE, SV_LABEL, 1, st.stmt_token.hash);
    if (label) {
        label->value = location;
        if (ctx.chunks && ctx.in_macro && pass == 2) ctx.chunks->made.emplace_back(label->name, location);
        observe_definition(ctx, *label);
    } else if (pass == 1 && !ctx.in_macro) {
        asm_report_duplicate_label(ctx);
        ++ctx.duplicate_label_count;
        return ST_DUPLICATE;
    } else if (pass == 2) {
        *ctx.error_count += ctx.duplicate_label_count;
        ctx.duplicate_label_count = 0;
    }
    // An expansion's label is entered once, as in pass 2; its offset counts per expansion.
    if (ctx.in_macro) macro_local_label(ctx, st.stmt_token.text);
    st.label = label;
    st.label_defined = true;
    if (pass == 2 && take_mnemonic(ctx, st)) return ST_OK;
    scan_token(ctx, st.stmt_token);
    if (st.stmt_token.kind == TK_END) list_source_line(ctx, 10);
    scan_token(ctx, st.arg_token);
    return ST_OK;
}

// Steps over an instruction's operands to the end of the line or the next statement
// separator; a backslash inside a string or character constant is part of that token.
static Outcome skip_operands(asm_context& ctx, statement& st) {
    // Without a backslash in the rest of the line no token can be one: straight to its end.
    if (st.arg_token.kind != TK_END && st.arg_token.kind != TK_BACKSLASH &&
        !std::strchr(ctx.line_buffer + ctx.scan_pos, '\\')) {
        ctx.scan_pos += static_cast<int>(std::strlen(ctx.line_buffer + ctx.scan_pos));
        st.arg_token.text[0] = '\0';
        st.arg_token.kind = TK_END;
    }
    while (st.arg_token.kind != TK_END && st.arg_token.kind != TK_BACKSLASH) scan_token(ctx, st.arg_token);
    return check_end();
}

// Pass 1 of a line that only defines a label or sizes an instruction or a macro call,
// taken where it lies in the source; false leaves the line to the full way (anything
// else, a call expanded in pass 1, an unknown name, a duplicate label), which then
// does all of it.
static bool size_plain_line(asm_context& ctx, statement& st) {
    plain_line line;
    if (!peek_plain_line(ctx, st.stmt_token, st.arg_token, line)) return false;
    auto find = [&](int kind) {
        return line.name_word ? ctx.symbols.sym_lookup_word(line.name_word, kind)
                              : ctx.symbols.sym_lookup(line.name->text, kind, line.name->hash);
    };
    uint32_t words = 0;
    const symbol* macro = nullptr;
    if (line.name) {
        // A call of a macro whose body holds no conditional is sized as an instruction is.
        const symbol* mnemonic = find(SYM_MNEMONIC);
        macro = mnemonic ? nullptr : find(SYM_MACRO);
        if (!mnemonic && (!macro || ctx.conditional_macros.count(macro))) return false;
        words = mnemonic ? static_cast<uint32_t>(mnemonic->row->words) : static_cast<uint32_t>(macro->value);
    }
    symbol* label = nullptr;
    if (line.label) {
        label = ctx.symbols.sym_insert_new(line.label->text, SYM_VARIABLE, SV_LABEL, 1, line.label->hash);
        if (!label) return false;
        label->value = ctx.counter();
    }
    if (macro && ctx.chunks) chunk_note_call(ctx, *macro);
    if (line.name) advance(ctx.counter(), words);
    // Seen while the line still lies in the source, which spells the label; it is counted when taken.
    if (label && ctx.observer) {
        size_t held = 0;
        observe_definition(ctx, *label, ctx.io_channel[CH_SOURCE]->peek(line.length, held), ctx.line_number + 1,
                           ctx.line_number + 1);
    }
    take_plain_line(ctx, line);
    return true;
}

static Outcome instruction(asm_context& ctx, statement& st) {
    const char* name = st.stmt_token.text;
    // The operands still stand in the line when the mnemonic was found as it was read.
    symbol* const found = std::exchange(st.mnemonic, nullptr);
    // A macro never bears a mnemonic's name (its definition refuses one), so a
    // mnemonic needs no macro lookup.
    symbol* mnemonic = found ? found : ctx.symbols.sym_lookup(name, SYM_MNEMONIC, st.stmt_token.hash);
    symbol* macro = mnemonic ? nullptr : ctx.symbols.sym_lookup(name, SYM_MACRO, st.stmt_token.hash);
    if (ctx.pass == 1) {
        // A macro call or an instruction is sized and the line goes on, so labels after
        // a backslash line agree with the words pass 2 emits.
        if (macro) {
            // Pass 2 refuses a call inside an expansion.
            if (ctx.in_macro) return next_line();
            if (ctx.conditional_macros.count(macro)) return macro_expand(ctx, *macro, st);
            if (ctx.chunks) chunk_note_call(ctx, *macro);
            advance(ctx.counter(), static_cast<uint32_t>(macro->value));
            return skip_operands(ctx, st);
        }
        if (!mnemonic) {
            // A body's unknown names were reported when it was recorded.
            if (!ctx.in_macro) asm_report_error(ctx, *ctx.error_count, 1, 20);
            return next_line();
        }
        advance(ctx.counter(), mnemonic->row->words);
        return skip_operands(ctx, st);
    }
    if (ctx.current_segment != Segment::Code) {
        report(ctx, 5);
        return {Flow::StopRun};
    }
    if (macro) {
        // One level only: a call met inside an expansion would lose the caller's input.
        if (ctx.in_macro) return fatal(59);
        return macro_expand(ctx, *macro, st);
    }

    const int32_t address = ctx.cseg_counter;
    int status = mnemonic ? instr_encode_symbol(ctx, *mnemonic, st.arg_token, ctx.in_macro, ctx.macro_start_address,
                                                ctx.wrap_jumps, found == nullptr)
                          : 20;
    if (status != ST_OK) {
        // Failed instructions are listed whatever the switch says.
        io_list_address(ctx, static_cast<uint32_t>(address), "       ");
        Outcome o = report(ctx, status);
        if (o.flow == Flow::Fatal) return o;
        if (!mnemonic) return next_line();
        // Pass 1 sized the statements after this one too: they still go out at their addresses.
        advance(ctx.cseg_counter, mnemonic->row->words);
        return skip_operands(ctx, st);
    }
    if (ctx.pass == 2 && ctx.listing_on == 1)
        io_list_words(ctx, static_cast<uint32_t>(address), ctx.instr_word,
                      ctx.instr_two_words ? &ctx.instr_word2 : nullptr);
    if (ctx.instr_range.pending)
        asm_report_range(ctx, ctx.instr_range.value, ctx.instr_range.low, ctx.instr_range.high);
    io_write_program(ctx, address, ctx.instr_word, WR_DATA);
    obj_write(ctx, ctx.line_number, address, ctx.instr_word, WR_DATA);
    ++*ctx.code_word_count;
    if (ctx.instr_two_words) {
        io_write_program(ctx, address + 1, ctx.instr_word2, WR_DATA);
        obj_write(ctx, ctx.line_number, address + 1, ctx.instr_word2, WR_DATA);
        ++*ctx.code_word_count;
    }
    advance(ctx.cseg_counter, ctx.instr_two_words ? 2 : 1);
    return check_end();
}

static Outcome directive(asm_context& ctx, statement& st) {
    symbol* d = ctx.symbols.sym_lookup(st.stmt_token.text, SYM_DIRECTIVE, st.stmt_token.hash);
    if (!d) {
        list_source_line(ctx, 11);
        return report(ctx, 21);
    }
    const int16_t code = static_cast<int16_t>(d->info);
    if (st.label_defined || code == DIR_BYTE)
        list_address_line(ctx, ctx.counter(), "      ");
    else
        list_source_line(ctx, 10);
    return run_directive(ctx, st, code);
}

static Outcome dispatch(asm_context& ctx, statement& st) {
    st.column = ctx.scan_pos;
    switch (st.stmt_token.kind) {
    case TK_IDENT: return instruction(ctx, st);
    case TK_DIRECTIVE: return directive(ctx, st);
    case TK_COLON:
        list_source_line(ctx, 10);
        return report(ctx, 1);
    case TK_END: return next_line();
    default: return report(ctx, 60);
    }
}

static Outcome end_of_statement(asm_context& ctx, statement& st) {
    if (st.arg_token.kind == TK_END) return next_line();
    if (st.arg_token.kind == TK_BACKSLASH) {
        scan_token(ctx, st.stmt_token);
        scan_token(ctx, st.arg_token);
        st.continued = true;
        return dispatch(ctx, st);
    }
    step_over_garbage(ctx, st.arg_token);
    return st.arg_token.kind == TK_BACKSLASH ? check_end() : next_line();
}

static void print_listing_header(asm_context& ctx, const char* main_file) {
    std::time_t when = ctx.listing_time >= 0 ? static_cast<std::time_t>(ctx.listing_time) : std::time(nullptr);
    std::tm local {};
    localtime_r(&when, &local);
    char date[32];
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y\n", &local);
    io_printf(ctx, CH_LIST, "\nTEVASM ver. %.2f%c %s %s\n\n", TEVASM_VERSION, ' ', main_file, date);
}

static void print_usage_summary(asm_context& ctx) {
    const int32_t errors = *ctx.error_count, code = *ctx.code_word_count;
    if (errors == 0 && code > 0) {
        const long total = static_cast<long>(io_max_program_address(ctx)) + 1;
        const char* format = total - 1 < 10000 ? "%4ld" : total - 1 < 1000000 ? "%6ld" : "%7ld";
        char text[32];
        auto number = [&](long v) {
            std::snprintf(text, sizeof text, format, v);
            return text;
        };
        io_print(ctx, "\nProgram memory usage:\n", CH_CONSOLE);
        io_printf(ctx, CH_CONSOLE, "Code             : %s words\n", number(code));
        io_printf(ctx, CH_CONSOLE, "Constants (dw/db): %s words\n", number(ctx.constant_word_count));
        io_printf(ctx, CH_CONSOLE, "Unused           : %s words\n", number(total - code - ctx.constant_word_count));
        io_printf(ctx, CH_CONSOLE, "Total            : %s words\n", number(total));
        if (ctx.device_id != DEVICE_NONE && ctx.cseg_counter > device_flash_words(ctx))
            io_printf(ctx, CH_CONSOLE, "Warning          : %s words are maximum for this device\n",
                      number(device_flash_words(ctx)));
    }
    if (ctx.eseg_counter > 0 && !device_has_eeprom(ctx)) {
        diagnostic d;
        d.level = severity::warning;
        d.text = "This device does not have EEPROM";
        diag_raise(ctx, d, diag_route::messages_list);
    }
}

void start_pass(asm_context& ctx, int pass) {
    ctx.pass = pass;
    ctx.lines_read = 0;
    ctx.io_channel[CH_SOURCE] = ctx.include_stack[0].stream;
    io_rewind(ctx, CH_SOURCE);
    ctx.cseg_counter = 0;
    ctx.dseg_counter = 0x60;
    ctx.eseg_counter = 0;
    ctx.current_segment = Segment::Code;
    ctx.warning_count = 0;
    *ctx.error_count = 0;
    if (pass == 2) *ctx.error_count += ctx.pass1_error_count;
    ctx.line_number = 0;
    ctx.call_line.pending = false;
    ctx.include_stack[0].rest.pending = false;
    ctx.conditionals.clear();
    ctx.skipped_nesting = 0;
    ctx.pass1_decisions_taken = 0;
    ctx.expansion_count = 0;
    ctx.conditional_expansion = false;
}

// The run's defines, each as if ".equ NAME = EXPR" stood before the first line.
void enter_defines(asm_context& ctx, statement& st) {
    for (const auto& [name, expression] : ctx.defines) {
        // Taken as the reader takes a line: white space as spaces, up to a ';'.
        significant_part(name + " = " + expression, ctx.line_buffer, LINE_SIZE);
        ctx.scan_pos = 0;
        st.continued = false;
        scan_token(ctx, st.arg_token);
        st.column = ctx.scan_pos;
        run_directive(ctx, st, DIR_EQU);
    }
}

// The current file ends: back to its includer, or false at the end of the main file.
static bool end_of_file(asm_context& ctx) {
    int32_t resume = io_pop_include(ctx);
    if (resume < 0) return false;
    ctx.line_number = resume;
    return true;
}

int asm_run(asm_context& ctx, const char* main_file, int16_t listing, int16_t wrap_jumps,
            int32_t& error_count, int32_t& code_word_count) {
    ctx.error_count = &error_count;
    ctx.code_word_count = &code_word_count;
    ctx.wrap_jumps = wrap_jumps;
    ctx.listing_on = listing;
    ctx.listmac_on = 0;
    ctx.in_macro = 0;
    ctx.listing_saved = 1;
    ctx.device_id = DEVICE_NONE;
    ctx.duplicate_label_count = 0;
    ctx.pass1_failures.clear();
    ctx.pass1_failures_shown = 0;
    code_word_count = 0;
    ctx.constant_word_count = 0;
    ctx.pass = 1;

    if (!io_open_macro_file(ctx)) {
        int32_t uncounted = 0;
        asm_report_error(ctx, uncounted, 1, ST_FILE_ACCESS);
        return ST_FILE_ACCESS;
    }
    print_listing_header(ctx, main_file);
    io_printf(ctx, CH_CONSOLE, "Assembling '%s'\n", main_file);
    ctx.pass1_error_count = 0;

    ctx.pass1_decisions.clear();
    ctx.pass1_defs.clear();
    ctx.conditional_macros.clear();
    ctx.expansion_labels.clear();

    // Pass 2 goes in chunks, each in a process of its own, where the host asks for more
    // than one and nothing needs the run watched as it goes.
    if (ctx.pass2_jobs > 1 && !ctx.observer && !ctx.reports) {
        ctx.chunks = std::make_unique<chunk_plan>();
        ctx.chunks->gap = ctx.chunk_lines / 4 > 0 ? ctx.chunk_lines / 4 : 1;
        ctx.chunks->next_note = ctx.chunks->gap;
    }
    ctx.chunk_watch = ctx.chunks ? ctx.chunks->next_note : UINT64_MAX;
    ctx.pass2_chunks = 0;
    ctx.pass2_resumed = false;
    ctx.pass2_early = 0;
    ctx.pass2_redone = 0;

    statement st;
    for (int pass = 1; pass <= 2; ++pass) {
        if (pass == 2 && ctx.chunks) {
            ctx.chunk_watch = UINT64_MAX;
            int status = PASS_DONE;
            const bool done = chunk_pass2(ctx, status);
            ctx.chunks.reset();
            if (done && status != PASS_DONE) return status;
            if (done) break;
        }
        start_pass(ctx, pass);
        enter_defines(ctx, st);
        const int status = pass_loop(ctx, st, pass);
        if (status != PASS_DONE) {
            // Chunks pass 1 set going are of no use.
            ctx.chunks.reset();
            ctx.symbols.sym_keep_index_from_forks(false);
            return status;
        }
    }
    // A failure whose statement pass 2 did not meet as pass 1 saw it still fails the run.
    *ctx.error_count += static_cast<int32_t>(ctx.pass1_failures.size() - ctx.pass1_failures_shown);
    print_usage_summary(ctx);
    return ST_EOF;
}

int pass_loop(asm_context& ctx, statement& st, int pass) {
    for (;;) {
        if (ctx.lines_read >= ctx.chunk_watch && pass == 1 && chunk_can_start(ctx)) chunk_note_start(ctx);
        int status;
        if (cond_skipping(ctx)) {
            bool steer = false;
            status = cond_skip_line(ctx, st, steer);
            if (status == ST_OK && !steer) continue;
        } else {
            // Most lines of a file need nothing of pass 1 but a label, a size or a
            // value: those are taken where they lie in the source, once nothing of a
            // line waits (behind an include or a call).
            if (pass == 1 && !ctx.in_macro && !ctx.include_stack[ctx.include_depth].rest.pending &&
                !ctx.call_line.pending && (size_plain_line(ctx, st) || define_equ_in_place(ctx, st)))
                continue;
            status = asm_read_statement(ctx, st, ctx.counter(), pass);
        }
        if (status == ST_EOF) {
            // The body file never ends inside an expansion; if it does, the expansion ends.
            if (ctx.in_macro && ctx.io_channel[CH_SOURCE] == ctx.io_channel[CH_MACROS]) {
                macro_end_expansion(ctx);
                continue;
            }
            // A group does not span files.
            cond_close(ctx, true);
            if (end_of_file(ctx)) continue;
            return PASS_DONE;
        }
        if (status == CHUNK_END || status == ST_MACRO_PARAM || status == ST_READ_ERROR) return status;
        if (status == ST_DUPLICATE) continue;
        if (status != ST_OK) {
            if (report(ctx, status).flow == Flow::Fatal) return status;
            continue;
        }
        Outcome o = dispatch(ctx, st);
        while (o.flow == Flow::CheckEnd) o = end_of_statement(ctx, st);
        if (o.flow == Flow::StopRun) return ST_EOF;
        if (o.flow == Flow::Fatal) return o.status;
        if (o.flow == Flow::EndFile) {
            ctx.call_line.pending = false;
            if (ctx.in_macro) macro_end_expansion(ctx);
            // .exit leaves the rest of the file unread, its open groups with it.
            cond_close(ctx, false);
            if (!end_of_file(ctx)) break;
        }
    }
    return PASS_DONE;
}

}  // namespace tev

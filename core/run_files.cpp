// The files of one run as both hosts handle them: checks, outputs, commit, include refusals.
#include "run_files.h"

#include <cstdio>

#include "host_io.h"
#include "image_writers.h"
#include "object_file.h"

namespace tev {

namespace {

// The make rules go last: they are put in place only when everything else was.
constexpr int kOutputChannels[] = {CH_LIST, CH_PROGRAM, CH_OBJECT, CH_EEPROM, CH_SYMBOLS, CH_DEPENDENCIES};

const std::string& output_name(const asm_context& ctx, int channel) {
    switch (channel) {
        case CH_LIST:
            return ctx.list_file_name;
        case CH_PROGRAM:
            return ctx.program_file_name;
        case CH_OBJECT:
            return ctx.object_file_name;
        case CH_SYMBOLS:
            return ctx.symbol_file_name;
        case CH_DEPENDENCIES:
            return ctx.dependency_file_name;
        default:
            return ctx.eeprom_file_name;
    }
}

// When an output goes, in the order the "Deleting" lines come.
enum class delete_when { no_eeprom_data_or_errors, no_code, no_code_or_errors, errors };
struct deletion_rule {
    int channel;
    delete_when when;
    // Not kept, the earlier file under its name stays as it was: make rules of a failed
    // run would be no better than the last ones.
    bool earlier_stays = false;
};
constexpr deletion_rule kDeletionRules[] = {
    {CH_EEPROM, delete_when::no_eeprom_data_or_errors},
    {CH_LIST, delete_when::no_code},
    {CH_OBJECT, delete_when::no_code_or_errors},
    {CH_PROGRAM, delete_when::no_code_or_errors},
    {CH_SYMBOLS, delete_when::errors},
    {CH_DEPENDENCIES, delete_when::errors, true},
};

bool deleted_by(delete_when when, const asm_context& ctx, int32_t errors, int32_t code_words) {
    switch (when) {
        case delete_when::no_eeprom_data_or_errors:
            return ctx.eeprom_data_count == 0 || errors != 0;
        case delete_when::no_code:
            return code_words == 0;
        case delete_when::no_code_or_errors:
            return code_words == 0 || errors > 0;
        case delete_when::errors:
            return errors > 0;
    }
    return true;
}

void report_unwritten(asm_context& ctx, int channel) {
    const char* format =
        channel == CH_LIST ? "ERROR: Unable to write list file '%s'\n" : "ERROR: Unable to write output file '%s'\n";
    io_printf(ctx, CH_MESSAGES, format, output_name(ctx, channel).c_str());
}

// The unsigned type matters: bytes 0x80-0xFF, as in UTF-8 names, must not compare as negative and
// so count as control characters.
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

}  // namespace

std::string io_printable_name(const std::string& name) {
    std::string shown;
    for (unsigned char c : name) {
        if (!is_control(c)) {
            shown += static_cast<char>(c);
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        shown += escape;
    }
    return shown;
}

bool io_has_control_character(const std::string& name) {
    for (unsigned char c : name)
        if (is_control(c)) return true;
    return false;
}

std::string io_check_names(FileSystem& fs, const std::string& source, const std::string& listing,
                           const std::string& program, const std::string& object, const std::string& eeprom,
                           const std::vector<std::string>& reports) {
    std::vector<const std::string*> outputs = {&listing, &program, &object, &eeprom};
    for (const std::string& report : reports)
        if (!report.empty()) outputs.push_back(&report);
    std::vector<const std::string*> names{&source};
    names.insert(names.end(), outputs.begin(), outputs.end());
    for (const std::string* name : names)
        if (io_has_control_character(*name)) return "File name '" + io_printable_name(*name) + "' holds a control character";
    // The same file under two names counts too: a run must never write over its own source.
    for (const std::string* output : outputs)
        if (fs.same_file(*output, source))
            return "Output file '" + *output + "' would overwrite input file '" + source + "'";
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (!fs.same_file(*outputs[i], *outputs[j])) continue;
            // Writes to a device mix nothing that is kept.
            if (fs.inspect(*outputs[i]).kind == file_kind::device) continue;
            return "Output files '" + *outputs[i] + "' and '" + *outputs[j] + "' are the same file";
        }
    }
    return "";
}

bool io_create_output(asm_context& ctx, int channel, const std::string& name) {
    std::unique_ptr<OutputStream> stream = ctx.fs ? ctx.fs->create_output(name) : nullptr;
    ctx.outputs[channel] = output_slot{};
    // Taken before the move below, which leaves the local pointer null. The slot only borrows the
    // stream; owned_channel owns it. If creation fails, the slot and the channel both end up null.
    ctx.outputs[channel].stream = stream.get();
    ctx.owned_channel[channel] = std::move(stream);
    ctx.io_channel[channel] = ctx.owned_channel[channel].get();
    return ctx.io_channel[channel] != nullptr;
}

void io_end_writers(asm_context& ctx) {
    if (ctx.writers_ended) return;
    // Set before the writers run, so that a second call returns at once and no end record is
    // written twice.
    ctx.writers_ended = true;
    io_write_program(ctx, 0, 0, WR_END);
    obj_write(ctx, 0, 0, 0, WR_END);
    if (ctx.eeprom_data_count > 0) io_write_eeprom(ctx, 0, 0, WR_END);
}

int32_t io_finish_outputs(asm_context& ctx) {
    // Must precede the flushes, since ending a writer can still produce output.
    io_end_writers(ctx);
    int32_t failed = 0;
    for (int channel : kOutputChannels) {
        output_slot& slot = ctx.outputs[channel];
        Stream* stream = ctx.io_channel[channel];
        if (!stream || slot.failed || stream->flush()) continue;
        // The mark makes io_settle_outputs skip this channel when it seals, so one failure is
        // reported and counted once, yet still keeps the output from being committed.
        slot.failed = true;
        report_unwritten(ctx, channel);
        ++failed;
    }
    return failed;
}

int32_t io_settle_outputs(asm_context& ctx, int32_t errors, int32_t code_words) {
    for (int channel : kOutputChannels) {
        output_slot& slot = ctx.outputs[channel];
        Stream* stream = ctx.io_channel[channel];
        if (!stream || slot.failed) continue;
        const bool written = slot.stream ? slot.stream->seal() : stream->flush();
        if (written) continue;
        slot.failed = true;
        report_unwritten(ctx, channel);
        ++errors;
    }

    bool keep[CHANNEL_COUNT] = {};
    for (const deletion_rule& rule : kDeletionRules) {
        output_slot& slot = ctx.outputs[rule.channel];
        keep[rule.channel] = !deleted_by(rule.when, ctx, errors, code_words) && !slot.failed && !slot.guarded;
        if (keep[rule.channel]) continue;
        if (slot.stream) slot.stream->discard();
        // Nothing is deleted there: a device or FIFO stays, and so does a file the run reads.
        if (slot.guarded || (slot.stream && slot.stream->in_place())) continue;
        const std::string& name = output_name(ctx, rule.channel);
        // An output the host did not ask for has no name.
        if (rule.earlier_stays || name.empty()) continue;
        io_printf(ctx, CH_CONSOLE, "Deleting   '%s'\n", name.c_str());
        if (ctx.fs) ctx.fs->remove(name);
    }
    for (int channel : kOutputChannels) {
        output_slot& slot = ctx.outputs[channel];
        if (!keep[channel] || !slot.stream) continue;
        // An output that failed to go into place fails the run: the make rules stay as they were.
        if (channel == CH_DEPENDENCIES && errors > 0) {
            slot.stream->discard();
            continue;
        }
        if (slot.stream->commit()) continue;
        report_unwritten(ctx, channel);
        ++errors;
    }
    return errors;
}

std::vector<std::string> io_kept_files(const asm_context& ctx, int32_t code_words) {
    std::vector<std::string> names;
    for (int channel : {CH_PROGRAM, CH_LIST, CH_OBJECT, CH_EEPROM, CH_SYMBOLS}) {
        const output_slot& slot = ctx.outputs[channel];
        if (!slot.stream || slot.stream->in_place()) continue;
        for (const deletion_rule& rule : kDeletionRules)
            if (rule.channel == channel && !deleted_by(rule.when, ctx, 0, code_words))
                names.push_back(output_name(ctx, channel));
    }
    return names;
}

bool io_writes_to(asm_context& ctx, const std::string& name) {
    if (!ctx.fs) return false;
    // Looked at before opening: reading a pipe the run itself writes would never end.
    const file_info info = ctx.fs->inspect(name);
    // Reading a device never meets what the run writes to it (a terminal, /dev/null).
    if (info.kind == file_kind::device) return false;
    bool output = false;
    // The loop does not stop at the first match, so every output whose final name reaches this
    // file gets guarded. Where no file exists yet there is nothing to protect, and the output may
    // still be committed.
    for (int channel : kOutputChannels) {
        const std::string& final_name = output_name(ctx, channel);
        if (final_name.empty() || !ctx.fs->same_file(name, final_name)) continue;
        output = true;
        if (ctx.fs->inspect(final_name).kind != file_kind::missing) ctx.outputs[channel].guarded = true;
    }
    if (output) return true;
    // Identity catches what the final names miss, such as an output still being written under
    // another name. The source channel is skipped because the run only reads it.
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel) {
        if (channel == CH_SOURCE) continue;
        if (Stream* s = ctx.io_channel[channel]; s && s->identity() == info.id) return true;
    }
    // The file list is held outside the channel table, so it needs its own comparison.
    return ctx.file_list && ctx.file_list->identity() == info.id;
}

}  // namespace tev

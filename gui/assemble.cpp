// The Assemble command: names and options for the active document, one core run, the message text.
#include "assemble.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "context.h"
#include "diagnostics.h"
#include "host_io.h"
#include "passes.h"
#include "session.h"
#include "streams.h"

namespace wtev {

namespace {

constexpr const char* kMessageTitle = "Message";
constexpr const char* kError = "ERROR";

// The settings a run reads, with their defaults and the buffer each is read into.
enum SettingId { AUTO_ASM, WRAP, FILE_FORMAT, ROM_EXTENSION, LIST_EXTENSION, SETTING_COUNT };
struct setting_row {
    const char* key;
    const char* fallback;
    size_t buffer;  // bytes, the terminating zero included
};
constexpr std::array<setting_row, SETTING_COUNT> kSettings = {{
    {"AutoAsm", "no", 12},
    {"Wrap", "no", 12},
    {"FileFormat", "Intel-HEX", 12},
    {"RomExtension", "HEX", 5},
    {"ListExtension", "LST", 5},
}};

struct format_row {
    const char* name;
    int16_t format;
};
// Compared without regard to case; anything else is the generic format.
constexpr std::array<format_row, 2> kFormats = {{{"Intel-HEX", tev::FMT_INTEL}, {"Motorola-S", tev::FMT_MOTOROLA}}};

std::string read_setting(AssembleHost& host, SettingId id) {
    const setting_row& row = kSettings[id];
    std::string value = host.setting(row.key, row.fallback);
    if (value.size() > row.buffer - 1) value.resize(row.buffer - 1);
    return value;
}

bool equals_ignoring_case(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string format_text(const char* format, const std::string& name) {
    char text[1024];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// Titles are bare file names; the buffer keeps 80 characters of one.
std::string source_name(const AssembleDocument& document) { return document.title().substr(0, 80); }

// A name clash would make one file of two: an output over the source, or two outputs in one.
bool refuse_clashing_names(AssembleHost& host, tev::FileSystem& fs, const assemble_names& n) {
    const std::string* outputs[] = {&n.program, &n.listing, &n.object, &n.eeprom};
    for (const std::string* output : outputs) {
        if (!fs.same_file(*output, n.source)) continue;
        host.message_box("Output file '" + *output + "' would overwrite input file '" + n.source + "'", kError,
                         AssembleHost::Icon::Error);
        return true;
    }
    for (size_t i = 0; i < std::size(outputs); ++i) {
        for (size_t j = i + 1; j < std::size(outputs); ++j) {
            if (!fs.same_file(*outputs[i], *outputs[j])) continue;
            host.message_box("Output files '" + *outputs[i] + "' and '" + *outputs[j] + "' are the same file",
                             kError, AssembleHost::Icon::Error);
            return true;
        }
    }
    return false;
}

// Opens the source and creates the outputs in the order of the failure rules; on a
// failure reports it and removes the outputs that the rules say go with it.
bool open_files(AssembleHost& host, tev::asm_context& ctx, const assemble_names& n) {
    tev::FileSystem& fs = *ctx.fs;
    auto bind = [&](int channel, std::unique_ptr<tev::Stream> s) {
        ctx.owned_channel[channel] = std::move(s);
        ctx.io_channel[channel] = ctx.owned_channel[channel].get();
        return ctx.io_channel[channel] != nullptr;
    };
    auto fail = [&](const char* format, const std::string& name, std::initializer_list<const std::string*> remove) {
        host.message_box(format_text(format, name), kError, AssembleHost::Icon::Error);
        for (int ch = 0; ch < tev::CHANNEL_COUNT; ++ch) ctx.owned_channel[ch].reset();
        for (const std::string* created : remove) fs.remove(*created);
        return false;
    };
    if (!bind(tev::CH_SOURCE, fs.open_read(n.source))) return fail("Unable to open '%s'", n.source, {});
    if (!bind(tev::CH_PROGRAM, fs.create(n.program))) return fail("Unable to create '%s'", n.program, {});
    // The list file, once created, stays whatever fails after it.
    if (!bind(tev::CH_LIST, fs.create(n.listing))) return fail("Unable to create '%s'", n.listing, {&n.program});
    if (!bind(tev::CH_OBJECT, fs.create(n.object))) return fail("Unable to create '%s'", n.object, {&n.program});
    if (!bind(tev::CH_EEPROM, fs.create(n.eeprom)))
        return fail("Unable to create '%s'", n.eeprom, {&n.program, &n.object});
    return true;
}

}  // namespace

std::string output_name(const std::string& source, const std::string& extension) {
    const size_t dot = source.find('.');
    if (dot == std::string::npos) return source + extension;
    return source.substr(0, dot + 1) + extension;
}

AssembleOutcome assemble_current_document(AssembleHost& host) {
    AssembleDocument* document = host.current_document();
    if (!document) {
        host.message_box("No active documents", kError, AssembleHost::Icon::Warning);
        return AssembleOutcome::NoDocument;
    }
    assemble_names names;
    names.source = source_name(*document);
    if (names.source == kMessageTitle) {
        host.message_box(format_text("Can't assemble the \"%s\" window", kMessageTitle), kError,
                         AssembleHost::Icon::Error);
        return AssembleOutcome::Refused;
    }
    if (document->path().empty()) {
        host.save_as(*document);
        if (document->path().empty()) return AssembleOutcome::Cancelled;
        names.source = source_name(*document);
    }
    if (document->is_changed()) {
        if (equals_ignoring_case(read_setting(host, AUTO_ASM), "YES")) {
            if (!document->commit()) return AssembleOutcome::Cancelled;
        } else {
            switch (host.ask("The document has been changed. Do you\nwant to save before assembling?", "WTEVASM")) {
            case AssembleHost::Answer::Cancel: return AssembleOutcome::Cancelled;
            case AssembleHost::Answer::Yes:
                // A save that failed leaves nothing sound to assemble.
                if (!document->commit()) return AssembleOutcome::Cancelled;
                break;
            case AssembleHost::Answer::No: break;
            }
        }
    }

    const int16_t wrap = equals_ignoring_case(read_setting(host, WRAP), "YES") ? 1 : 0;
    int16_t format = tev::FMT_GENERIC;
    const std::string format_name = read_setting(host, FILE_FORMAT);
    for (const format_row& row : kFormats) {
        if (equals_ignoring_case(format_name, row.name)) {
            format = row.format;
            break;
        }
    }
    names.program = output_name(names.source, read_setting(host, ROM_EXTENSION));
    names.eeprom = output_name(names.source, "EEP");
    names.listing = output_name(names.source, read_setting(host, LIST_EXTENSION));
    names.object = output_name(names.source, "OBJ");

    std::error_code failed;
    std::filesystem::current_path(std::filesystem::absolute(document->path()).parent_path(), failed);
    if (failed) {
        host.message_box(format_text("Unable to open '%s'", names.source), kError, AssembleHost::Icon::Error);
        return AssembleOutcome::Failed;
    }

    tev::DiskFileSystem disk;
    if (refuse_clashing_names(host, disk, names)) return AssembleOutcome::Refused;

    // The console and the messages share one stream. It lives in memory, and so do
    // the file list and the macro bodies, so no file of the user's is ever used for them.
    auto message_text = std::make_shared<std::string>();
    tev::MemoryStream messages(message_text);
    auto ctx = std::make_unique<tev::asm_context>();
    ctx->fs = &disk;
    ctx->io_channel[tev::CH_CONSOLE] = &messages;
    ctx->io_channel[tev::CH_MESSAGES] = &messages;
    ctx->owned_file_list = disk.create_temp();
    ctx->file_list = ctx->owned_file_list.get();
    if (!ctx->file_list) {
        host.message_box("Error opening temporary file", kError, AssembleHost::Icon::Error);
        return AssembleOutcome::Failed;
    }
    ctx->file_list->print(names.source.c_str());
    ctx->file_list->print("\n");
    if (!open_files(host, *ctx, names)) return AssembleOutcome::Failed;

    const char* failure = nullptr;
    int status = tev::io_init_tables(*ctx, &failure);
    if (status != tev::ST_OK) {
        char text[512];
        tev::err_format(text, sizeof text, failure, status);
        host.message_box(text, kError, AssembleHost::Icon::Error);
        for (int ch = 0; ch < tev::CHANNEL_COUNT; ++ch) ctx->owned_channel[ch].reset();
        for (const std::string* created : {&names.program, &names.object, &names.eeprom}) disk.remove(*created);
        return AssembleOutcome::Failed;
    }

    ctx->output_format = format;
    tev::io_print_banner(messages);
    tev::io_begin_run(*ctx, names.source, names.listing, names.program, names.object, names.eeprom);
    int32_t errors = 0, code_words = 0;
    status = tev::asm_run(*ctx, names.source.c_str(), 1, wrap, errors, code_words);
    if (status != tev::ST_EOF) {
        tev::io_report_fatal(*ctx, status, false);
        ++errors;
    }
    tev::io_print_result(*ctx, errors);
    tev::io_cleanup(*ctx, errors, code_words);
    ctx.reset();

    host.show_messages(*message_text);
    return AssembleOutcome::Assembled;
}

}  // namespace wtev

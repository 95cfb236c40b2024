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
#include "list_view.h"
#include "run_files.h"
#include "run_observer.h"
#include "session.h"
#include "streams.h"

namespace wtev {

namespace {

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

bool equals_ignoring_case(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

std::string format_text(const char* format, const std::string& name) {
    char text[1024];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// Titles are bare file names; the buffer keeps 80 characters of one.
std::string source_name(const AssembleDocument& document) {
    return document.title().substr(0, 80);
}

// Where the run takes place and the name it opens the source by. A file opened from a
// message line has the name it was included by as its title (inc/defs.inc): the run
// starts where that name leads to the file, so its messages name the same window;
// where no such place is known, it runs under the file's own name in its directory.
struct run_place {
    std::filesystem::path directory;
    std::string source;
};
run_place place_of(const AssembleDocument& document, const std::string& title) {
    const std::filesystem::path path = std::filesystem::absolute(document.path());
    if (title.find('/') == std::string::npos) return {path.parent_path(), title};
    const std::string full = path.string();
    if (title.front() == '/') {
        if (full == title) return {path.parent_path(), title};
    } else if (full.size() > title.size() && full.compare(full.size() - title.size(), title.size(), title) == 0 &&
               full[full.size() - title.size() - 1] == '/') {
        const std::string base = full.substr(0, full.size() - title.size() - 1);
        return {base.empty() ? std::filesystem::path("/") : std::filesystem::path(base), title};
    }
    return {path.parent_path(), path.filename().string()};
}

// A name clash would make one file of two: an output over the source, or two outputs
// in one; a control character would split the file list.
bool refuse_clashing_names(AssembleHost& host, tev::FileSystem& fs, const assemble_names& n) {
    const std::string refusal = tev::io_check_names(fs, n.source, n.listing, n.program, n.object, n.eeprom);
    if (refusal.empty()) return false;
    host.message_box(refusal, kError, AssembleHost::Icon::Error);
    return true;
}

// Opens the source and creates the outputs in the order of the failure rules. The
// outputs are written beside their names and moved into place only at the end of
// the run, so a failure here leaves every output name as it was.
bool open_files(AssembleHost& host, tev::asm_context& ctx, const assemble_names& n) {
    tev::FileSystem& fs = *ctx.fs;
    ctx.owned_channel[tev::CH_SOURCE] = fs.open_read(n.source);
    ctx.io_channel[tev::CH_SOURCE] = ctx.owned_channel[tev::CH_SOURCE].get();
    auto fail = [&](const char* format, const std::string& name) {
        host.message_box(format_text(format, name), kError, AssembleHost::Icon::Error);
        tev::io_drop_files(ctx);
        return false;
    };
    if (!ctx.io_channel[tev::CH_SOURCE]) return fail("Unable to open '%s'", n.source);
    if (!tev::io_create_output(ctx, tev::CH_PROGRAM, n.program)) return fail("Unable to create '%s'", n.program);
    if (!tev::io_create_output(ctx, tev::CH_LIST, n.listing)) return fail("Unable to create '%s'", n.listing);
    if (!tev::io_create_output(ctx, tev::CH_OBJECT, n.object)) return fail("Unable to create '%s'", n.object);
    if (!tev::io_create_output(ctx, tev::CH_EEPROM, n.eeprom)) return fail("Unable to create '%s'", n.eeprom);
    return true;
}

// Collects the run's errors and warnings that name a line of a file, each once: a message
// that both passes raise marks its line once. A source's own .message marks nothing.
class line_collector : public tev::run_observer {
public:
    explicit line_collector(std::filesystem::path directory) : directory_(std::move(directory)) {}
    void diagnostic_raised(const tev::diagnostic& d) override {
        if (d.path.empty() || d.line <= 0 || d.level == tev::severity::note) return;
        line_diagnostic found{(directory_ / std::string(d.path)).lexically_normal().string(), d.line,
                              d.level == tev::severity::error, std::string(d.text)};
        for (const line_diagnostic& seen : lines)
            if (seen.path == found.path && seen.line == found.line && seen.error == found.error &&
                seen.text == found.text)
                return;
        lines.push_back(std::move(found));
    }
    std::vector<line_diagnostic> lines;

private:
    std::filesystem::path directory_;
};

}  // namespace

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
                case AssembleHost::Answer::Cancel:
                    return AssembleOutcome::Cancelled;
                case AssembleHost::Answer::Yes:
                    // A save that failed leaves nothing sound to assemble.
                    if (!document->commit()) return AssembleOutcome::Cancelled;
                    break;
                case AssembleHost::Answer::No:
                    break;
            }
        }
    }

    const run_place place = place_of(*document, names.source);
    names.source = place.source;

    const int16_t wrap = equals_ignoring_case(read_setting(host, WRAP), "YES") ? 1 : 0;
    int16_t format = tev::FMT_GENERIC;
    const std::string format_name = read_setting(host, FILE_FORMAT);
    for (const format_row& row : kFormats) {
        if (equals_ignoring_case(format_name, row.name)) {
            format = row.format;
            break;
        }
    }
    names.program = tev::derive_name(names.source, read_setting(host, ROM_EXTENSION));
    names.eeprom = tev::derive_name(names.source, "EEP");
    names.listing = tev::derive_name(names.source, read_setting(host, LIST_EXTENSION));
    names.object = tev::derive_name(names.source, "OBJ");

    std::error_code failed;
    std::filesystem::current_path(place.directory, failed);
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
    const int status = tev::io_init_tables(*ctx, &failure);
    if (status != tev::ST_OK) {
        char text[512];
        tev::err_format(text, sizeof text, failure, status);
        host.message_box(text, kError, AssembleHost::Icon::Error);
        tev::io_drop_files(*ctx);
        return AssembleOutcome::Failed;
    }

    ctx->output_format = format;
    line_collector lines(place.directory);
    ctx->observer = &lines;
    tev::io_print_banner(messages);
    tev::io_begin_run(*ctx, names.source, names.listing, names.program, names.object, names.eeprom);
    // A failed final status goes to the messages only, not to the listing.
    tev::io_run_to_end(*ctx, names.source, wrap, false);
    ctx.reset();

    host.show_messages(*message_text);
    host.mark_lines(lines.lines);
    return AssembleOutcome::Assembled;
}

}  // namespace wtev

// Fuzz target: one input is a main source and up to four include files, split
// on 0x01 bytes and named main.asm, 1.inc .. 4.inc; m.asm and i.inc are second
// names (links) of main.asm and 1.inc, and lib/5.inc, found through an include
// directory, is the last part again. Each input is assembled in memory in all three
// image formats with a symbol file and make rules, a define whose expression is the
// first line of the last part, and the GNU form of diagnostics when the last byte
// says so; then once more with a listing, an image, a symbol file and make rules
// named by the last two bytes from names that the sources and the other outputs also
// use, each run with a fresh context. No run may change or remove a file it read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "session.h"
#include "streams.h"

namespace {

constexpr char kSeparator = '\x01';
constexpr size_t kMaxIncludes = 4;

// Output names that clash with the sources, their links and the other outputs.
const char* const kNames[8] = {"main.lst", "main.hex", "main.asm", "m.asm", "1.inc", "i.inc", "2.inc", "main.obj"};

// Remembers what the run read, with the text it held then.
class WatchedFileSystem : public tev::MemoryFileSystem {
public:
    std::unique_ptr<tev::Stream> open_read(const std::string& name) override {
        std::unique_ptr<tev::Stream> stream = tev::MemoryFileSystem::open_read(name);
        if (stream && !read_.count(name)) read_[name] = get(name);
        return stream;
    }
    // A file the run read is still there with its text.
    bool reads_kept() const {
        for (const auto& [name, text] : read_)
            if (!exists(name) || get(name) != text) return false;
        return true;
    }

private:
    std::map<std::string, std::string> read_;
};

std::vector<std::string> split(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(data[i]);
        if (c == kSeparator && parts.size() <= kMaxIncludes) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(c);
    }
    return parts;
}

struct run_names {
    const char* listing;
    const char* program;
    const char* symbols;
    const char* dependencies;
};

// The first line of s with its control characters left out, as the command line passes
// an expression; "1" when nothing is left.
std::string expression_of(const std::string& s) {
    std::string e;
    for (char c : s.substr(0, s.find('\n')))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) e += c;
    return e.find_first_not_of(' ') == std::string::npos ? "1" : e;
}

void run_once(const std::vector<std::string>& parts, int16_t format, int16_t wrap, tev::diag_form form,
              const run_names& names) {
    WatchedFileSystem fs;
    fs.put("main.asm", parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) fs.put(std::to_string(i) + ".inc", parts[i]);
    fs.put("lib/5.inc", parts.back());
    fs.link("m.asm", "main.asm");
    fs.link("i.inc", "1.inc");

    auto console_text = std::make_shared<std::string>();
    auto messages_text = std::make_shared<std::string>();
    tev::MemoryStream console(console_text), messages(messages_text);

    tev::run_request request;
    request.input = "main.asm";
    request.listing = names.listing;
    request.program = names.program;
    request.symbols = names.symbols;
    request.dependencies = names.dependencies;
    request.diagnostics = form;
    request.include_dirs = {"lib"};
    request.defines = {{"fuzz", expression_of(parts.back())}};
    request.object = tev::derive_name(request.input, "obj");
    request.eeprom = tev::derive_name(request.input, "eep");
    request.output_format = format;
    request.wrap_jumps = wrap;

    auto ctx = std::make_unique<tev::asm_context>();
    ctx->listing_time = 0;  // the clock is no input
    int status = tev::assemble(*ctx, fs, console, messages, request);
    if (status != 0 && status != 1) __builtin_trap();
    if (!fs.reads_kept()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = split(data, size);
    // The last byte picks the jump wrapping and the diagnostics' form, so both paths are reached.
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    const int16_t wrap = last & 0x80 ? 1 : 0;
    const tev::diag_form form = last & 0x40 ? tev::diag_form::gnu : tev::diag_form::classic;
    for (int16_t format : {tev::FMT_INTEL, tev::FMT_MOTOROLA, tev::FMT_GENERIC})
        run_once(parts, format, wrap, form, {"main.lst", "main.hex", "main.sym", "main.d"});
    const uint8_t more = size > 1 ? data[size - 2] : 0;
    run_once(parts, tev::FMT_INTEL, wrap, form,
             {kNames[last & 7], kNames[(last >> 3) & 7], kNames[more & 7], kNames[(more >> 3) & 7]});
    return 0;
}

// Fuzz target: one input is a main source and up to four include files, split
// on 0x01 bytes and named main.asm, 1.inc .. 4.inc; m.asm and i.inc are second
// names (links) of main.asm and 1.inc, and lib/5.inc, found through an include
// directory, is the last part again. Each input is assembled in memory in all three
// image formats with a symbol file and make rules, a define whose expression is the
// first line of the last part, and the GNU form of diagnostics when the last byte
// says so; then once more with a listing, an image, a symbol file and make rules
// named by the last two bytes from names that the sources and the other outputs also
// use, each run with a fresh context. No run may change or remove a file it read. A run
// without errors must have given each label the address its line is listed at, and an
// image that holds the words the listing shows, in order: exactly those, unless some may
// not have been listed (a source holds .nolist, or the listing shows a macro call).
// For one input in four (by its last byte) the source is assembled twice more, with
// pass 2 in one piece and in chunks of one line each: the two must print and write the
// same bytes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "context.h"
#include "run_observer.h"
#include "session.h"
#include "streams.h"
#include "symbols.h"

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

using Place = std::pair<std::string, int32_t>;  // file as written, line

// Each label as pass 1 gave it its value, and the addresses the listing shows each line at.
class LabelWatch : public tev::run_observer {
public:
    void symbol_defined(const tev::symbol_definition& d) override {
        const tev::symbol& s = *d.entry;
        // A macro's own labels ("macro.label") hold offsets into its body.
        if (d.pass != 1 || s.kind != tev::SYM_VARIABLE || s.info != tev::SV_LABEL ||
            std::string(s.name).find('.') != std::string::npos)
            return;
        labels_.push_back({{std::string(d.file), d.line}, s.value});
    }
    void line_listed(const tev::listed_line& l) override {
        if (!l.in_macro) listed_[{std::string(l.file), l.line}].insert(l.address);
    }
    // Every label whose line is listed with an address has one of them: a line of
    // several statements is listed at each.
    bool labels_at_their_lines() const {
        for (const auto& [place, value] : labels_) {
            auto it = listed_.find(place);
            if (it != listed_.end() && !it->second.count(static_cast<uint32_t>(value))) return false;
        }
        return true;
    }

private:
    std::vector<std::pair<Place, int32_t>> labels_;
    std::map<Place, std::set<uint32_t>> listed_;
};

using Words = std::vector<std::pair<uint32_t, uint16_t>>;  // address, word, in the order written

bool hex_digits(const std::string& line, size_t from, size_t count) {
    if (line.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(line[i])) || std::isupper(static_cast<unsigned char>(line[i])))
            return false;
    return true;
}

uint32_t hex_value(const std::string& line, size_t from, size_t count) {
    return static_cast<uint32_t>(std::stoul(line.substr(from, count), nullptr, 16));
}

// The program words of a listing: instruction lines "%06lx %04x      " and "%06lx %04x %04x ",
// and the code segment's data lines "%06lx %04x". EEPROM lines have two digits a byte.
Words listed_words(const std::string& listing, bool& calls) {
    Words words;
    calls = false;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::string line = listing.substr(start, end - start);
        start = end + 1;
        size_t a = 0;
        while (a < line.size() && a < 8 && hex_digits(line, a, 1)) ++a;
        if (a < 6 || a >= line.size() || line[a] != ' ') continue;
        const uint32_t address = hex_value(line, 0, a);
        if (line.compare(a, 6, "   +  ") == 0) calls = true;
        if (!hex_digits(line, a + 1, 4)) continue;
        const size_t after = a + 5;
        const bool data = after == line.size();
        const bool one = line.compare(after, 6, "      ") == 0;
        const bool two =
            line.size() > after + 5 && line[after] == ' ' && hex_digits(line, after + 1, 4) && line[after + 5] == ' ';
        if (!data && !one && !two) continue;
        words.push_back({address, static_cast<uint16_t>(hex_value(line, a + 1, 4))});
        if (two) words.push_back({address + 1, static_cast<uint16_t>(hex_value(line, after + 1, 4))});
    }
    return words;
}

// The generic image: "%06lx:%04x" a line.
Words image_words(const std::string& image) {
    Words words;
    size_t start = 0;
    while (start < image.size()) {
        size_t end = image.find('\n', start);
        if (end == std::string::npos) end = image.size();
        const std::string line = image.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) __builtin_trap();
        words.push_back(
            {hex_value(line, 0, colon), static_cast<uint16_t>(hex_value(line, colon + 1, line.size() - colon - 1))});
    }
    return words;
}

bool contains_ignoring_case(const std::string& text, const std::string& lower_word) {
    std::string lowered = text;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered.find(lower_word) != std::string::npos;
}

// The listing's words are the image's, in order; all of them when all were listed.
bool image_shows_listing(const std::string& listing, const std::string& image, bool all_listed) {
    bool calls = false;
    const Words listed = listed_words(listing, calls);
    const Words written = image_words(image);
    if (all_listed && !calls) return listed == written;
    size_t next = 0;
    for (const auto& word : written)
        if (next < listed.size() && listed[next] == word) ++next;
    return next == listed.size();
}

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
    LabelWatch watch;
    ctx->observer = &watch;
    int status = tev::assemble(*ctx, fs, console, messages, request);
    if (status != 0 && status != 1) __builtin_trap();
    if (!fs.reads_kept()) __builtin_trap();
    if (status != 0) return;
    if (!watch.labels_at_their_lines()) __builtin_trap();
    // The generic image is the words one a line, in the order they were written.
    if (format != tev::FMT_GENERIC || !fs.exists(names.listing) || !fs.exists(names.program)) return;
    bool all_listed = true;
    for (const std::string& part : parts) all_listed = all_listed && !contains_ignoring_case(part, ".nolist");
    if (!image_shows_listing(fs.get(names.listing), fs.get(names.program), all_listed)) __builtin_trap();
}

// Everything a run printed and wrote, with pass 2 in `jobs` processes.
std::map<std::string, std::string> run_in(const std::vector<std::string>& parts, int16_t format, int jobs) {
    tev::MemoryFileSystem fs;
    fs.put("main.asm", parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) fs.put(std::to_string(i) + ".inc", parts[i]);
    auto console_text = std::make_shared<std::string>(), messages_text = std::make_shared<std::string>();
    tev::MemoryStream console(console_text), messages(messages_text);
    tev::run_request request;
    request.input = "main.asm";
    request.listing = "main.lst";
    request.program = "main.hex";
    request.object = "main.obj";
    request.eeprom = "main.eep";
    request.output_format = format;
    request.pass2_jobs = jobs;
    request.chunk_lines = 1;
    auto ctx = std::make_unique<tev::asm_context>();
    ctx->listing_time = 0;
    std::map<std::string, std::string> result;
    result["status"] = std::to_string(tev::assemble(*ctx, fs, console, messages, request));
    result["console"] = *console_text;
    result["messages"] = *messages_text;
    for (const char* name : {"main.lst", "main.hex", "main.obj", "main.eep"})
        if (fs.exists(name)) result[name] = fs.get(name);
    return result;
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
    // One input in four: the chunks' processes make a run several times slower.
    if ((last & 0x30) == 0x20) {
        const int16_t format = (last & 0x08) ? tev::FMT_MOTOROLA : tev::FMT_INTEL;
        if (run_in(parts, format, 0) != run_in(parts, format, 6)) __builtin_trap();
    }
    return 0;
}

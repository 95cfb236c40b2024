// Fuzz target: one input is a main source and up to four include files, split
// on 0x01 bytes and named main.asm, 1.inc .. 4.inc. Each input is assembled in
// memory in all three image formats, each run with a fresh context.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "session.h"
#include "streams.h"

namespace {

constexpr char kSeparator = '\x01';
constexpr size_t kMaxIncludes = 4;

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

void run_once(const std::vector<std::string>& parts, int16_t format, int16_t wrap) {
    tev::MemoryFileSystem fs;
    fs.put("main.asm", parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) fs.put(std::to_string(i) + ".inc", parts[i]);

    auto console_text = std::make_shared<std::string>();
    auto messages_text = std::make_shared<std::string>();
    tev::MemoryStream console(console_text), messages(messages_text);

    tev::run_request request;
    request.input = "main.asm";
    request.listing = "main.lst";
    request.program = "main.hex";
    request.object = tev::derive_name(request.input, "obj");
    request.eeprom = tev::derive_name(request.input, "eep");
    request.output_format = format;
    request.wrap_jumps = wrap;

    auto ctx = std::make_unique<tev::asm_context>();
    ctx->listing_time = 0;  // the clock is no input
    int status = tev::assemble(*ctx, fs, console, messages, request);
    if (status != 0 && status != 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = split(data, size);
    // The last byte picks the jump wrapping, so both encoder paths are reached.
    int16_t wrap = size > 0 && (data[size - 1] & 0x80) ? 1 : 0;
    for (int16_t format : {tev::FMT_INTEL, tev::FMT_MOTOROLA, tev::FMT_GENERIC}) run_once(parts, format, wrap);
    return 0;
}

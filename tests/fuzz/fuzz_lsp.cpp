// Fuzz target of the language server: the input is the byte stream a client sends,
// cut into reads at the 0x02 bytes it holds. Every message is handled by one server
// whose workspace /w has its workspace file in memory; the sources are the documents the
// stream opens (the seeds open a main source and its include). The quiet time is over
// after each message, so every change is assembled. The server must neither crash nor
// hang, and everything it sends must be a JSON object.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "server.h"
#include "streams.h"
#include "transport.h"

namespace {

constexpr char kReadBreak = '\x02';

void seed_files(tev::MemoryFileSystem& fs) { fs.put("/w/.tevasm", "main = main.asm\ninclude = .\n"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tev::MemoryFileSystem fs;
    seed_files(fs);
    tev::lsp::Server server(fs, [](const std::string& body) {
        const nlohmann::json sent = nlohmann::json::parse(body, nullptr, false);
        if (!sent.is_object()) __builtin_trap();
    });
    tev::lsp::MessageReader reader;
    auto now = tev::lsp::Server::Clock::time_point{};
    const char* text = reinterpret_cast<const char*>(data);
    size_t from = 0;
    while (from < size && !server.exit_requested()) {
        size_t to = from;
        while (to < size && text[to] != kReadBreak) ++to;
        reader.feed(text + from, to - from);
        from = to + 1;
        std::string body;
        for (auto got = reader.next(body); got != tev::lsp::MessageReader::Result::incomplete && !server.exit_requested();
             got = reader.next(body)) {
            if (got == tev::lsp::MessageReader::Result::message) server.handle(body, now);
            else server.malformed_header();
            now += tev::lsp::Server::DEBOUNCE * 2;
            server.idle(now, [] { return false; });
        }
    }
    return 0;
}

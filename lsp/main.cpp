// tevasm-lsp: the language server. One thread: it reads what the client sends, answers
// it, and assembles the changed projects once the client has been quiet for a moment.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "server.h"
#include "streams.h"
#include "transport.h"

namespace {

constexpr const char* USAGE =
    "Usage: tevasm-lsp [--stdio | --help | --version]\n"
    "The TEVASM language server: speaks the Language Server Protocol on standard input\n"
    "and output. An editor starts it; see tevasm-lsp(1).\n";

void write_all(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client has gone; the read side ends the loop
        done += static_cast<size_t>(n);
    }
}

bool input_waiting() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Clients that name the transport pass --stdio: the one there is.
    if (argc > 1 && std::strcmp(argv[1], "--stdio") != 0) {
        const std::string option = argv[1];
        if (option == "--version") {
            std::fputs(tev::lsp::version_line().c_str(), stdout);
            return 0;
        }
        std::fputs(USAGE, option == "--help" ? stdout : stderr);
        return option == "--help" ? 0 : 2;
    }

    tev::DiskFileSystem disk;
    tev::lsp::Server server(disk, [](const std::string& body) { write_all(tev::lsp::frame(body)); });
    tev::lsp::MessageReader reader;
    char chunk[64 * 1024];
    while (!server.exit_requested()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, server.wait_ms(tev::lsp::Server::Clock::now()));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) break;  // end of input without exit
            reader.feed(chunk, static_cast<size_t>(n));
            std::string body;
            for (auto got = reader.next(body); got != tev::lsp::MessageReader::Result::incomplete;
                 got = reader.next(body)) {
                if (got == tev::lsp::MessageReader::Result::message) server.handle(body);
                else server.malformed_header();
                if (server.exit_requested()) break;
            }
            continue;
        }
        server.idle(tev::lsp::Server::Clock::now(), input_waiting);
    }
    return server.exit_code();
}

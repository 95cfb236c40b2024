// A protocol client for the tests: runs tevasm-lsp on a pair of pipes in a scratch
// directory, sends messages and waits for what comes back.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "transport.h"

namespace lsptest {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Starts a server as a child process and lets a test talk to it with blocking calls. Outgoing JSON
// is framed and written to the child's standard input; bytes from its standard output go through a
// message reader, and whole messages wait in a queue until a call asks for one that fits. A test
// makes a workspace, then a client on its root, and calls start before opening documents.
// Declaring the workspace first lets it outlive the client.
inline constexpr std::chrono::seconds TIMEOUT{10};

class Client {
public:
    explicit Client(const fs::path& dir) {
        int to_server[2], from_server[2];
        if (pipe(to_server) != 0 || pipe(from_server) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_server[0], 0);
            dup2(from_server[1], 1);
            // Without this the server would hold the write end of its own input and never see that
            // input end.
            close(to_server[1]);
            close(from_server[0]);
            if (chdir(dir.c_str()) != 0) _exit(127);
            execl(TEVASM_LSP_BINARY, TEVASM_LSP_BINARY, static_cast<char*>(nullptr));
            // _exit skips the exit handlers and buffers copied from the test process. The 127 then
            // shows up in exit_code when the server could not be started.
            _exit(127);
        }
        close(to_server[0]);
        // With this copy left open, a read would never report the end of the server's output.
        close(from_server[1]);
        in_ = to_server[1];
        out_ = from_server[0];
        // A write to a server that has ended then fails in send_raw instead of killing the test
        // run, as can happen when a test sends more after exit.
        signal(SIGPIPE, SIG_IGN);
    }
    // Closing the input is what normally ends the server. If it still runs after two seconds it is
    // killed, and the last waitpid collects it so that no zombie is left.
    ~Client() {
        close_input();
        if (out_ >= 0) close(out_);
        if (pid_ > 0 && exit_code(std::chrono::seconds(2)) == -2) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // A pipe may take just part of the bytes, so the rest is written in further rounds. A failed
    // write or a closed input ends the call without a report, and the test notices by the missing
    // answer.
    void send_raw(const std::string& bytes) {
        size_t done = 0;
        while (in_ >= 0 && done < bytes.size()) {
            const ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    void send(const json& message) { send_raw(tev::lsp::frame(message.dump())); }
    void request(int id, const std::string& method, const json& params = json::object()) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    }
    void notify(const std::string& method, const json& params = json::object()) {
        send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    void close_input() {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // The first message (received now or later) that `wanted` accepts; null when none
    // comes in time. Messages passed over stay for later calls.
    json take(const std::function<bool(const json&)>& wanted, Clock::duration timeout = TIMEOUT) {
        // One deadline covers the whole wait, so messages that do not fit cannot prolong it.
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            for (auto it = received_.begin(); it != received_.end(); ++it)
                if (wanted(*it)) {
                    json found = std::move(*it);
                    received_.erase(it);
                    return found;
                }
            if (!read_more(deadline)) return nullptr;
        }
    }
    json reply(int id, Clock::duration timeout = TIMEOUT) {
        // A request from the server can carry the same id as one sent from here, so a message with
        // a method is not taken as an answer.
        return take([id](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); },
                    timeout);
    }
    // Sends a request and waits for its answer.
    json call(int id, const std::string& method, const json& params = json::object()) {
        request(id, method, params);
        return reply(id);
    }
    // The next diagnostics published for `uri`.
    json diagnostics(const std::string& uri, Clock::duration timeout = TIMEOUT) {
        json m = take(
            [&](const json& m) {
                return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
            },
            timeout);
        // Null means that no message came in time; an empty array means that one came and listed
        // no problems.
        return m.is_null() ? m : m["params"]["diagnostics"];
    }
    // Exit code, -1 when killed by a signal, -2 when still running after `timeout`.
    int exit_code(Clock::duration timeout = TIMEOUT) {
        // waitpid can collect a child only once, so the code is kept for later calls, the
        // destructor's among them.
        if (exited_ >= -1) return exited_;
        const auto deadline = Clock::now() + timeout;
        int status = 0;
        for (;;) {
            const pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) return exited_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (Clock::now() > deadline) return -2;
            usleep(2000);
        }
    }
    // Everything received and not yet taken.
    const std::deque<json>& pending() const { return received_; }

private:
    bool read_more(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char chunk[65536];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        if (n <= 0) return false;
        // One read can bring part of a message or several at once, and the reader keeps an
        // unfinished rest for the next round. The true returned below says that bytes came, not
        // that a message is complete.
        reader_.feed(chunk, static_cast<size_t>(n));
        std::string body;
        while (reader_.next(body) == tev::lsp::MessageReader::Result::message)
            received_.push_back(json::parse(body));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int exited_ = -2;
    tev::lsp::MessageReader reader_;
    std::deque<json> received_;
};

// A scratch directory with the sources of one test.
class Workspace {
public:
    Workspace() {
        char dir[] = "/tmp/tevasm-lsp-XXXXXX";
        if (mkdtemp(dir)) root_ = dir;
    }
    ~Workspace() { fs::remove_all(root_); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((root_ / name).parent_path());
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    // The path is joined on without escaping, so names must not need any. An empty name gives the
    // root with a closing slash, which start sends as rootUri.
    std::string uri(const std::string& name) const { return "file://" + path(name); }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// initialize with the workspace as root, then initialized.
inline json start(Client& client, const Workspace& workspace, const json& capabilities = json::object()) {
    json answer = client.call(1000, "initialize",
                              {{"processId", nullptr}, {"rootUri", workspace.uri("")}, {"capabilities", capabilities}});
    client.notify("initialized");
    return answer;
}

// Nothing is awaited: the pipe keeps the order, so a request sent later reaches the server after
// this text.
inline void open(Client& client, const Workspace& workspace, const std::string& name, const std::string& text) {
    client.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", workspace.uri(name)}, {"languageId", "tevasm"}, {"version", 1}, {"text", text}}}});
}

inline json at(const Workspace& workspace, const std::string& name, int line, int character) {
    return {{"textDocument", {{"uri", workspace.uri(name)}}}, {"position", {{"line", line}, {"character", character}}}};
}

}  // namespace lsptest

// The language server's state and its answers: lifecycle, documents, projects, and the
// translation of each request into a call of the editor library.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "documents.h"
#include "positions.h"
#include "projects.h"
#include "streams.h"

namespace tev::lsp {

using json = nlohmann::json;

// "tevasm-lsp version 1.30 (<build date and time>)" and a newline.
std::string version_line();

// JSON-RPC and protocol error codes.
enum ErrorCode : int {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
    REQUEST_FAILED = -32803,
};

class Server {
public:
    using Clock = std::chrono::steady_clock;
    using Sender = std::function<void(const std::string& body)>;

    // How long the client must be quiet after a change before its project is assembled.
    static constexpr std::chrono::milliseconds DEBOUNCE{100};

    // `disk` reads what is not open in the editor; `send` takes each outgoing body.
    Server(FileSystem& disk, Sender send);
    ~Server();

    // One message body as received.
    void handle(const std::string& body, Clock::time_point now = Clock::now());
    // A header block the reader dropped.
    void malformed_header();
    // Milliseconds until assembling is due: -1 when nothing waits, 0 when it is due now.
    int wait_ms(Clock::time_point now) const;
    // Called when no input waits: assembles what is due and publishes its diagnostics.
    // `input_waiting` is asked between runs; a run that new input may have made stale
    // is not published, and the input is read first.
    void idle(Clock::time_point now, const std::function<bool()>& input_waiting);

    bool exit_requested() const { return state_ == State::exited; }
    // 0 after shutdown then exit, 1 for an exit (or the end of input) without shutdown.
    int exit_code() const { return shutdown_ ? 0 : 1; }

    struct Method;

private:
    enum class State { waiting, running, exited };

    static const Method* find_method(const std::string& name);

    void dispatch(const json& message, Clock::time_point now);
    void reply(const json& id, json result);
    void reply_error(const json& id, int code, const std::string& text);
    void notify(const std::string& method, json params);
    void log(const std::string& text);

    // Lifecycle.
    json initialize(const json& params);
    json shutdown(const json& params);
    void initialized(const json& params);
    void exit(const json& params);
    // Documents.
    void did_open(const json& params);
    void did_change(const json& params);
    void did_close(const json& params);
    void did_save(const json& params);
    void did_change_watched_files(const json& params);
    // Features.
    json definition(const json& params);
    json references(const json& params);
    json hover(const json& params);
    json completion(const json& params);
    json document_symbol(const json& params);
    json workspace_symbol(const json& params);
    json inlay_hint(const json& params);
    json semantic_tokens(const json& params);
    json prepare_rename(const json& params);
    json rename(const json& params);

    // Something the projects read has changed: assemble once the client is quiet.
    void changed(const std::string& path, Clock::time_point now);
    // Brings the project of `path` up to date now (a request needs its answers).
    // (analysis access comes with the editor library)
    void publish_all();
    void load_workspace_files();

    FileSystem& disk_;
    Sender send_;
    State state_ = State::waiting;
    bool shutdown_ = false;
    Encoding encoding_ = Encoding::utf16;
    DocumentStore documents_;
    std::unique_ptr<Projects> projects_;
    std::vector<std::string> roots_;
    std::optional<Clock::time_point> due_;
    // URIs that have diagnostics on the client now, so that fixed ones are cleared.
    std::set<std::string> published_;
};

}  // namespace tev::lsp

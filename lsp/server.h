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
#include "params.h"
#include "positions.h"
#include "projects.h"
#include "semantic_tokens.h"
#include "streams.h"

namespace tev::lsp {

// "tevasm-lsp version 1.30 (<build date and time>)" and a newline.
std::string version_line();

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
    void warn(const std::string& text);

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

    // The place a request names: its project (assembled first when out of date), file,
    // and the position in the assembler's terms. Empty when no project reads the file or
    // the position is past its text.
    struct Place {
        Project* project = nullptr;
        std::string path;
        int32_t line = 0;     // from 1
        uint32_t column = 0;  // byte offset
        std::string line_text;
    };
    std::optional<Place> place_of(const json& params);
    // The text of a line of a file as the client sees it: the open document's, else the
    // text the run read.
    std::string_view line_of(const Analysis& analysis, const std::string& file, int32_t line) const;
    json range_of(const Analysis& analysis, const std::string& file, const editor::text_range& range) const;
    json location_of(const Analysis& analysis, const editor::location& where) const;
    // Publishes the diagnostics of every project that is up to date, clearing those fixed.
    void publish_all();
    void load_workspace_files();

    FileSystem& disk_;
    Sender send_;
    State state_ = State::waiting;
    bool shutdown_ = false;
    bool watch_files_ = false;  // the client can be asked to report changed files
    Encoding encoding_ = Encoding::utf16;
    DocumentStore documents_;
    std::unique_ptr<Projects> projects_;
    std::vector<std::string> roots_;
    std::optional<Clock::time_point> due_;
    // What the client was last sent for each URI, so that only changes go out and fixed
    // files are cleared.
    std::map<std::string, json> published_;
};

}  // namespace tev::lsp

// The server's lifecycle, the dispatch of methods, the documents and the debounce.
#include "server.h"

#include <cstdio>
#include <utility>

#include "context.h"
#include "params.h"
#include "session.h"

namespace tev::lsp {

namespace {

// Nesting deeper than any message of the protocol needs is refused before parsing.
bool nesting_within(const std::string& body, int limit) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

std::string version_line() {
    char text[128];
    std::snprintf(text, sizeof text, "tevasm-lsp version %.2f (%s %s)\n", TEVASM_VERSION, io_build_date(),
                  io_build_time());
    return text;
}

// One row per method: requests have an answer, notifications none.
struct Server::Method {
    const char* name;
    json (Server::*request)(const json&);
    void (Server::*notification)(const json&);
    bool schedules = false;  // may leave a project to assemble
};

const Server::Method* Server::find_method(const std::string& name) {
    static constexpr Method METHODS[] = {
    {"initialize", &Server::initialize, nullptr},
    {"shutdown", &Server::shutdown, nullptr},
    {"initialized", nullptr, &Server::initialized},
    {"exit", nullptr, &Server::exit},
    {"textDocument/didOpen", nullptr, &Server::did_open, true},
    {"textDocument/didChange", nullptr, &Server::did_change, true},
    {"textDocument/didClose", nullptr, &Server::did_close, true},
    {"textDocument/didSave", nullptr, &Server::did_save, true},
    {"workspace/didChangeWatchedFiles", nullptr, &Server::did_change_watched_files, true},
    {"textDocument/definition", &Server::definition, nullptr},
    {"textDocument/references", &Server::references, nullptr},
    {"textDocument/hover", &Server::hover, nullptr},
    {"textDocument/completion", &Server::completion, nullptr},
    {"textDocument/documentSymbol", &Server::document_symbol, nullptr},
    {"workspace/symbol", &Server::workspace_symbol, nullptr},
    {"textDocument/inlayHint", &Server::inlay_hint, nullptr},
    {"textDocument/semanticTokens/full", &Server::semantic_tokens, nullptr},
    {"textDocument/prepareRename", &Server::prepare_rename, nullptr},
    {"textDocument/rename", &Server::rename, nullptr},
    };
    for (const Method& method : METHODS)
        if (name == method.name) return &method;
    return nullptr;
}

Server::Server(FileSystem& disk, Sender send) : disk_(disk), send_(std::move(send)) {
    projects_ = std::make_unique<Projects>(documents_);
}

Server::~Server() = default;

void Server::handle(const std::string& body, Clock::time_point now) {
    if (state_ == State::exited) return;
    if (!nesting_within(body, 64)) return reply_error(nullptr, PARSE_ERROR, "message nested too deeply");
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) return reply_error(nullptr, PARSE_ERROR, "message is not JSON");
    dispatch(message, now);
}

void Server::malformed_header() { log("dropped a message without a usable Content-Length header"); }

void Server::dispatch(const json& message, Clock::time_point now) {
    if (!message.is_object()) return reply_error(nullptr, INVALID_REQUEST, "message is not an object");
    const bool has_id = message.contains("id");
    const json id = has_id ? message["id"] : json();
    if (has_id && !id.is_string() && !id.is_number_integer())
        return reply_error(nullptr, INVALID_REQUEST, "id is neither a number nor a string");
    if (!message.contains("method")) return;  // an answer to a request of ours: none is sent
    if (!message["method"].is_string()) {
        if (has_id) reply_error(id, INVALID_REQUEST, "method is not a string");
        return;
    }
    const std::string name = message["method"].get<std::string>();
    const Method* method = find_method(name);
    const json params = message.contains("params") ? message["params"] : json::object();

    if (!has_id) {
        // Notifications are dropped before initialize and after shutdown; exit always counts.
        if (!method || !method->notification) return;
        if (name != "exit" && (state_ != State::running || shutdown_)) return;
        try {
            (this->*method->notification)(params);
        } catch (const RpcError& e) {
            log(name + ": " + e.text);
        } catch (const std::exception& e) {
            log(name + ": " + e.what());
        }
        // Every change starts the quiet time again: typing never waits for a run. A close
        // may leave nothing to assemble but diagnostics to clear.
        if (method->schedules) due_ = now + DEBOUNCE;
        return;
    }

    if (state_ == State::waiting && name != "initialize")
        return reply_error(id, SERVER_NOT_INITIALIZED, "initialize comes first");
    if (shutdown_) return reply_error(id, INVALID_REQUEST, "the server has shut down");
    if (!method || !method->request) return reply_error(id, METHOD_NOT_FOUND, "no method " + name);
    try {
        reply(id, (this->*method->request)(params));
    } catch (const RpcError& e) {
        reply_error(id, e.code, e.text);
    } catch (const json::exception& e) {
        reply_error(id, INVALID_PARAMS, e.what());
    } catch (const std::exception& e) {
        reply_error(id, INTERNAL_ERROR, e.what());
    }
}

void Server::reply(const json& id, json result) {
    send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(
        -1, ' ', false, json::error_handler_t::replace));
}

void Server::reply_error(const json& id, int code, const std::string& text) {
    send_(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}}.dump(
        -1, ' ', false, json::error_handler_t::replace));
}

void Server::notify(const std::string& method, json params) {
    send_(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(
        -1, ' ', false, json::error_handler_t::replace));
}

void Server::log(const std::string& text) { notify("window/logMessage", {{"type", MESSAGE_INFO}, {"message", text}}); }

void Server::warn(const std::string& text) { notify("window/showMessage", {{"type", MESSAGE_WARNING}, {"message", text}}); }

// Lifecycle.

json Server::initialize(const json& params) {
    if (state_ != State::waiting) throw RpcError{INVALID_REQUEST, "initialize was already sent"};
    if (!params.is_object()) bad_params("params is not an object");
    // Byte columns when the client can count them: no conversion of every position.
    const json* encodings = find_path(params, "/capabilities/general/positionEncodings");
    if (encodings && encodings->is_array())
        for (const json& e : *encodings)
            if (e == "utf-8") encoding_ = Encoding::utf8;

    if (params.contains("workspaceFolders") && params["workspaceFolders"].is_array()) {
        for (const json& folder : params["workspaceFolders"])
            if (folder.is_object() && folder.contains("uri") && folder["uri"].is_string())
                roots_.push_back(uri_to_path(folder["uri"].get<std::string>()));
    } else if (params.contains("rootUri") && params["rootUri"].is_string()) {
        roots_.push_back(uri_to_path(params["rootUri"].get<std::string>()));
    } else if (params.contains("rootPath") && params["rootPath"].is_string()) {
        roots_.push_back(params["rootPath"].get<std::string>());
    }
    std::erase(roots_, std::string());
    const json* dynamic = find_path(params, "/capabilities/workspace/didChangeWatchedFiles/dynamicRegistration");
    watch_files_ = dynamic && *dynamic == true;
    load_workspace_files();
    state_ = State::running;

    json legend_types = json::array();
    for (const char* type : semantic_token_types()) legend_types.push_back(type);
    return {
        {"capabilities",
         {
             {"positionEncoding", encoding_ == Encoding::utf8 ? "utf-8" : "utf-16"},
             {"textDocumentSync", {{"openClose", true}, {"change", SYNC_INCREMENTAL}, {"save", {{"includeText", false}}}}},
             {"definitionProvider", true},
             {"referencesProvider", true},
             {"hoverProvider", true},
             {"completionProvider", {{"triggerCharacters", {"."}}}},
             {"documentSymbolProvider", true},
             {"workspaceSymbolProvider", true},
             {"inlayHintProvider", true},
             {"semanticTokensProvider", {{"legend", {{"tokenTypes", legend_types}, {"tokenModifiers", json::array()}}},
                                         {"full", true}}},
             {"renameProvider", {{"prepareProvider", true}}},
         }},
        {"serverInfo", {{"name", "tevasm-lsp"}, {"version", std::to_string(TEVASM_VERSION).substr(0, 4)}}},
    };
}

json Server::shutdown(const json&) {
    shutdown_ = true;
    due_.reset();
    return nullptr;
}

void Server::initialized(const json&) {
    if (!watch_files_) return;
    // Files changed behind the editor's back (an include edited elsewhere, the workspace
    // file) are assembled again.
    json watchers = json::array();
    for (const char* glob : {"**/.tevasm", "**/*.asm", "**/*.inc"}) watchers.push_back({{"globPattern", glob}});
    send_(json{{"jsonrpc", "2.0"},
               {"id", "watch"},
               {"method", "client/registerCapability"},
               {"params",
                {{"registrations",
                  {{{"id", "watch"},
                    {"method", "workspace/didChangeWatchedFiles"},
                    {"registerOptions", {{"watchers", watchers}}}}}}}}}
              .dump());
}

void Server::exit(const json&) { state_ = State::exited; }

// Documents.

void Server::did_open(const json& params) {
    const json& item = member(params, "textDocument");
    const Document& document =
        documents_.open(string_member(item, "uri"), integer_member(item, "version"), string_member(item, "text"));
    // The client may have dropped what it was sent while the document was closed.
    if (published_.count(document.uri)) published_[document.uri] = "resend";
    projects_->opened(document.path);
    if (path_file_name(document.path) == WORKSPACE_FILE) load_workspace_files();
}

void Server::did_change(const json& params) {
    const std::string uri = document_uri(params);
    const json& version = member(member(params, "textDocument"), "version");
    const json& changes = member(params, "contentChanges");
    if (!changes.is_array()) bad_params("\"contentChanges\" is not an array");
    std::vector<TextEdit> edits;
    for (const json& change : changes) {
        TextEdit edit;
        edit.text = string_member(change, "text");
        if (change.contains("range")) {
            const json& range = change["range"];
            edit.whole = false;
            edit.start_line = integer_member(member(range, "start"), "line");
            edit.start_column = integer_member(member(range, "start"), "character");
            edit.end_line = integer_member(member(range, "end"), "line");
            edit.end_column = integer_member(member(range, "end"), "character");
        }
        edits.push_back(std::move(edit));
    }
    if (!documents_.change(uri, version.is_number_integer() ? version.get<int64_t>() : 0, edits, encoding_))
        return log("change of a document that is not open: " + uri);
    const std::string& path = documents_.find(uri)->path;
    projects_->changed(path);
    // The workspace file counts as the editor holds it.
    if (path_file_name(path) == WORKSPACE_FILE) load_workspace_files();
}

void Server::did_close(const json& params) {
    const std::string uri = document_uri(params);
    const Document* document = documents_.find(uri);
    if (!document) return;
    const std::string path = document->path;
    documents_.close(uri);
    projects_->closed(path);
    if (path_file_name(path) == WORKSPACE_FILE) load_workspace_files();
}

void Server::did_save(const json& params) {
    const Document* document = documents_.find(document_uri(params));
    if (document && path_file_name(document->path) == WORKSPACE_FILE) load_workspace_files();
}

void Server::did_change_watched_files(const json& params) {
    const json& changes = member(params, "changes");
    if (!changes.is_array()) bad_params("\"changes\" is not an array");
    for (const json& change : changes) {
        const std::string path = uri_to_path(string_member(change, "uri"));
        if (path_file_name(path) == WORKSPACE_FILE) load_workspace_files();
        // An open document's text is the editor's, whatever the disk holds.
        else if (!documents_.find_path(path)) projects_->changed(path);
    }
}

void Server::load_workspace_files() {
    std::vector<WorkspaceConfig> configs;
    for (const std::string& root : roots_) {
        const std::string name = root + "/" + WORKSPACE_FILE;
        std::string text;
        if (!read_source(disk_, documents_, name, text)) continue;
        WorkspaceConfig config = parse_workspace(root, text);
        // Shown, not only logged: a line that does not count changes what is assembled.
        for (const std::string& problem : config.problems) warn(name + ":" + problem);
        std::string ignored;
        for (const MainSource& main : config.mains)
            if (!read_source(disk_, documents_, main.path, ignored))
                warn(name + ": main source " + main.path + " cannot be read");
        configs.push_back(std::move(config));
    }
    projects_->set_workspaces(std::move(configs));
}

int Server::wait_ms(Clock::time_point now) const {
    if (!due_) return -1;
    if (*due_ <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*due_ - now).count());
}

void Server::idle(Clock::time_point now, const std::function<bool()>& input_waiting) {
    if (!due_ || *due_ > now) return;
    due_.reset();
    if (!projects_->analyse(input_waiting)) {
        // New input came while assembling: read it first, come back at once.
        due_ = now;
        return;
    }
    publish_all();
}

}  // namespace tev::lsp

// The answers: each request translated into a question to the editor library, and its
// plain data into the protocol's shapes (lines from 0, columns in the client's units).
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "queries.h"
#include "server.h"

namespace tev::lsp {

namespace {

using editor::completion_kind;
using editor::outline_kind;

// The protocol's kinds, by the library's.
struct CompletionKindRow {
    completion_kind kind;
    int lsp;
};
// Several library kinds share one protocol kind, so the table can only be read from left to right.
constexpr CompletionKindRow COMPLETION_KINDS[] = {
    {completion_kind::mnemonic, COMPLETION_KEYWORD},      {completion_kind::directive, COMPLETION_KEYWORD},
    {completion_kind::register_name, COMPLETION_VARIABLE}, {completion_kind::symbol, COMPLETION_CONSTANT},
    {completion_kind::device, COMPLETION_VALUE},           {completion_kind::macro, COMPLETION_FUNCTION},
    {completion_kind::function, COMPLETION_FUNCTION},
};

struct SymbolKindRow {
    outline_kind kind;
    int lsp;
};
constexpr SymbolKindRow SYMBOL_KINDS[] = {
    {outline_kind::label, SYMBOL_FUNCTION},       {outline_kind::macro_label, SYMBOL_KEY},
    {outline_kind::equ, SYMBOL_CONSTANT},         {outline_kind::set, SYMBOL_VARIABLE},
    {outline_kind::register_alias, SYMBOL_FIELD}, {outline_kind::macro, SYMBOL_METHOD},
    {outline_kind::segment, SYMBOL_NAMESPACE},
};

// Takes either table, its length deduced from the array. A kind without a row gives 1, which the
// protocol defines as Text for completions and File for symbols, so a new library kind needs a row
// to be shown properly.
template <typename Row, size_t N, typename Kind>
int lsp_kind(const Row (&rows)[N], Kind kind) {
    for (const Row& row : rows)
        if (row.kind == kind) return row.lsp;
    return 1;
}

json position(long long line, long long character) { return {{"line", line}, {"character", character}}; }

// The listing's head of a line: its address and words. A data line the listing continues
// below itself, a word per line, shows them all behind its address, up to a limit.
constexpr size_t HINT_VALUES = 16;

// The first entry outside a macro gives the address and its words, later ones only their words:
// entries listed as "0100 0C01" and "0102 0C02" give "0100 0C01 0C02". The result is empty when
// every entry comes from a macro, and inlay_hint then shows nothing.
std::string hint_text(const std::vector<editor::listed_entry>& entries) {
    std::string text;
    size_t values = 0;
    for (const editor::listed_entry& entry : entries) {
        if (entry.in_macro) continue;  // the expansion's lines are the macro's, not this line's
        const std::string listed = editor::listed_text(entry);
        // The first entry is taken whole, whatever its number of values; the limit applies only to
        // what is added to it.
        if (text.empty()) {
            text = listed;
            values = entry.values.size();
            continue;
        }
        // The first blank ends the address. The part taken from here keeps that blank, which
        // separates it from the words already in text.
        const size_t words = listed.find(' ');
        if (words == std::string::npos) continue;
        // An entry is added whole or not at all: with 15 values shown, one of 2 would make 17, so
        // the ellipsis takes its place and the rest is left out.
        if (values + entry.values.size() > HINT_VALUES) return text + " \u2026";
        text += listed.substr(words);
        values += entry.values.size();
    }
    return text;
}

}  // namespace

// Common start of the requests about a position. Nothing is returned when no project is found for
// the file or the line cannot exist; each caller turns that into its own null, empty list or
// error.
std::optional<Server::Place> Server::place_of(const json& params) {
    const std::string uri = document_uri(params);
    const json& at = member(params, "position");
    const long long line = integer_member(at, "line");
    const long long character = integer_member(at, "character");
    Place place;
    place.path = uri_to_path(uri);
    place.project = projects_->fresh(place.path);
    if (!place.project || line < 0) return std::nullopt;
    // An open document is read from the text the client sent, which may differ from the file on
    // disk. For other files the analysis supplies the line.
    if (const Document* document = documents_.find(uri)) {
        const LineIndex& lines = document->lines();
        if (static_cast<unsigned long long>(line) >= lines.line_count()) return std::nullopt;
        place.line_text = lines.line(static_cast<size_t>(line));
    } else {
        // Keeps the cast and the + 1 below within int32_t.
        if (line >= INT32_MAX) return std::nullopt;
        place.line_text = place.project->analysis->line_text(place.path, static_cast<int32_t>(line) + 1);
    }
    place.line = static_cast<int32_t>(line) + 1;
    // The client counts columns in the units of encoding_, the library in bytes. The two differ as
    // soon as a character beyond ASCII stands before the position, so the line's text is needed to
    // convert.
    place.column = static_cast<uint32_t>(byte_of_column(place.line_text, character, encoding_));
    return place;
}

// line counts from 1 here. As in place_of, an open document goes before the analysis, so that
// columns are converted on the text the client has. The result is a view into one of the two and
// must not outlive it.
std::string_view Server::line_of(const Analysis& analysis, const std::string& file, int32_t line) const {
    if (const Document* document = documents_.find_path(file)) {
        if (line < 1) return {};
        return document->lines().line(static_cast<size_t>(line - 1));
    }
    return analysis.line_text(file, line);
}

json Server::range_of(const Analysis& analysis, const std::string& file, const editor::text_range& range) const {
    const std::string_view text = line_of(analysis, file, range.line);
    const long long line = range.line > 0 ? range.line - 1 : 0;
    return {{"start", position(line, column_of_byte(text, range.start, encoding_))},
            {"end", position(line, column_of_byte(text, range.end, encoding_))}};
}

json Server::location_of(const Analysis& analysis, const editor::location& where) const {
    return {{"uri", path_to_uri(where.file)}, {"range", range_of(analysis, where.file, where.range)}};
}

json Server::definition(const json& params) {
    const auto place = place_of(params);
    if (!place) return nullptr;
    const Analysis& a = *place->project->analysis;
    const auto found = editor::definition_at(a, place->path, place->line, place->column);
    if (!found) return nullptr;
    return location_of(a, *found);
}

json Server::references(const json& params) {
    const auto place = place_of(params);
    json answer = json::array();
    if (!place) return answer;
    // Declarations are included unless the client's context says otherwise, also when it sends no
    // context.
    bool declarations = true;
    if (params.contains("context") && params["context"].is_object())
        declarations = params["context"].value("includeDeclaration", true);
    const Analysis& a = *place->project->analysis;
    for (const editor::location& where :
         editor::references_at(a, place->path, place->line, place->column, declarations))
        answer.push_back(location_of(a, where));
    return answer;
}

json Server::hover(const json& params) {
    const auto place = place_of(params);
    if (!place) return nullptr;
    const Analysis& a = *place->project->analysis;
    const std::string text = editor::hover_at(a, place->path, place->line, place->column);
    if (text.empty()) return nullptr;
    // hover_at gives only the text; the range the client highlights comes from a second question
    // about the same place.
    const editor::target target = editor::target_at(a, place->path, place->line, place->column);
    return {{"contents", {{"kind", "plaintext"}, {"value", text}}},
            {"range", range_of(a, place->path, target.range)}};
}

json Server::completion(const json& params) {
    json items = json::array();
    const auto place = place_of(params);
    if (!place) return items;
    // The text of the line goes along with the analysis, so that the library sees what stands
    // before the cursor in an open document.
    for (const editor::completion_item& item : editor::completions(
             place->project->analysis.get(), place->path, place->line_text, place->line, place->column)) {
        json row = {{"label", item.label}, {"kind", lsp_kind(COMPLETION_KINDS, item.kind)}};
        if (!item.detail.empty()) row["detail"] = item.detail;
        items.push_back(std::move(row));
    }
    return items;
}

json Server::document_symbol(const json& params) {
    json symbols = json::array();
    const std::string path = uri_to_path(document_uri(params));
    Project* project = projects_->fresh(path);
    if (!project) return symbols;
    const Analysis& a = *project->analysis;
    for (const editor::document_symbol& symbol : editor::document_symbols(a, path)) {
        const std::string_view last = line_of(a, path, symbol.last_line);
        json whole = {{"start", position(symbol.first_line - 1, 0)},
                      {"end", position(symbol.last_line - 1, column_of_byte(last, last.size(), encoding_))}};
        json row = {{"name", symbol.name},
                    {"kind", lsp_kind(SYMBOL_KINDS, symbol.kind)},
                    {"range", whole},
                    {"selectionRange", range_of(a, path, symbol.where.range)}};
        if (!symbol.detail.empty()) row["detail"] = symbol.detail;
        symbols.push_back(std::move(row));
    }
    return symbols;
}

json Server::workspace_symbol(const json& params) {
    const json& query = member(params, "query");
    if (!query.is_string()) bad_params("\"query\" is not a string");
    json symbols = json::array();
    // The search covers every project, so the analyses are brought up before the loop; a project
    // still without one is passed over.
    projects_->analyse([] { return false; });
    // A file read by two projects lists its symbols once.
    std::set<std::pair<std::string, int32_t>> seen;
    for (const auto& project : projects_->all()) {
        if (!project->analysis) continue;
        const Analysis& a = *project->analysis;
        for (const editor::document_symbol& symbol : editor::workspace_symbols(a, query.get<std::string>())) {
            // The key is file, name and line, so one name defined on two lines is listed twice,
            // while an include read by two projects is not.
            if (!seen.insert({symbol.where.file + ":" + symbol.name, symbol.where.range.line}).second) continue;
            symbols.push_back({{"name", symbol.name},
                               {"kind", lsp_kind(SYMBOL_KINDS, symbol.kind)},
                               {"location", location_of(a, symbol.where)},
                               {"containerName", path_file_name(symbol.where.file)}});
        }
    }
    return symbols;
}

json Server::inlay_hint(const json& params) {
    json hints = json::array();
    const std::string path = uri_to_path(document_uri(params));
    const json& range = member(params, "range");
    // The assembler's line numbers (from 1) of the range, whatever the client sent.
    const auto line_number = [](long long line) {
        return static_cast<int32_t>(std::clamp(line, -1LL, static_cast<long long>(INT32_MAX) - 1) + 1);
    };
    const int32_t first = line_number(integer_member(member(range, "start"), "line"));
    const int32_t last = line_number(integer_member(member(range, "end"), "line"));
    Project* project = projects_->fresh(path);
    if (!project) return hints;
    const Analysis& a = *project->analysis;
    const auto lines = a.listing.find(path);
    if (lines == a.listing.end()) return hints;
    // The lines are ordered by number, so the walk starts at the first listed line in the range
    // and stops after last, which is included. A range with its ends swapped gives no hints.
    for (auto it = lines->second.lower_bound(first); it != lines->second.end() && it->first <= last; ++it) {
        const std::string label = hint_text(it->second);
        if (label.empty()) continue;
        // The hint stands behind the last character of the line, so the text is needed to find
        // that column in the client's units.
        const std::string_view text = line_of(a, path, it->first);
        hints.push_back({{"position", position(it->first - 1, column_of_byte(text, text.size(), encoding_))},
                         {"label", label},
                         {"paddingLeft", true}});
    }
    return hints;
}

json Server::semantic_tokens(const json& params) {
    const std::string uri = document_uri(params);
    // Only open documents get tokens, as these are made from the client's text; for others the
    // list is empty.
    const Document* document = documents_.find(uri);
    if (!document) return {{"data", json::array()}};
    Project* project = projects_->fresh(document->path);
    // names is a local because its address is passed below and has to stay valid during the call.
    // Without a project a null pointer goes instead, and the tokens are made from the text alone.
    const editor::known_names names = project ? project->analysis->names() : editor::known_names{};
    // The lsp:: is needed: inside this member function the plain name would find the member
    // itself.
    return {{"data", lsp::semantic_tokens(document->text, project ? &names : nullptr, encoding_)}};
}

json Server::prepare_rename(const json& params) {
    const auto place = place_of(params);
    if (!place) return nullptr;
    const Analysis& a = *place->project->analysis;
    const editor::target target = editor::target_at(a, place->path, place->line, place->column);
    // Rename is offered only on a symbol the analysis knows. The test for a negative index has to
    // come before a.symbols is indexed below.
    if (target.kind != editor::target_kind::symbol || target.symbol < 0) return nullptr;
    // Register aliases are turned down here, so a client that asks first never prompts for a new
    // name.
    if (a.symbols[static_cast<size_t>(target.symbol)].kind == editor::symbol_kind::register_alias) return nullptr;
    return {{"range", range_of(a, place->path, target.range)}, {"placeholder", target.text}};
}

json Server::rename(const json& params) {
    const std::string new_name = string_member(params, "newName");
    const auto place = place_of(params);
    // Unlike the queries above, which answer null or an empty list, a rename that cannot be done
    // is an error, so that the user sees why nothing changed.
    if (!place) throw RpcError{REQUEST_FAILED, "nothing to rename here"};
    const Analysis& a = *place->project->analysis;
    std::string refusal;
    const std::vector<editor::text_edit> edits =
        editor::rename_at(a, place->path, place->line, place->column, new_name, &refusal);
    // No edits means the rename was refused. The library's reason goes to the client when it gave
    // one.
    if (edits.empty()) throw RpcError{REQUEST_FAILED, refusal.empty() ? "nothing to rename here" : refusal};
    json changes = json::object();
    // Edits are grouped by file. The first one for a file finds a null value under its URI, and
    // push_back makes that an array.
    for (const editor::text_edit& edit : edits)
        changes[path_to_uri(edit.where.file)].push_back(
            {{"range", range_of(a, edit.where.file, edit.where.range)}, {"newText", edit.new_text}});
    return {{"changes", changes}};
}

// Builds the full set of diagnostics the files should have now, then sends only the differences
// from published_, which holds the non-empty lists the client was last sent. The protocol replaces
// a file's list as a whole, so an empty list is what clears it.
void Server::publish_all() {
    std::map<std::string, json> now;
    std::set<std::string> waiting;  // files of projects that are out of date: left as they are
    // Two main sources that read one include report its faults once.
    std::set<std::tuple<std::string, int32_t, int, std::string>> seen;
    for (const auto& project : projects_->all()) {
        // An out-of-date project has nothing current to say. Its files are noted so that the step
        // for dropped files below does not clear what the client shows for them.
        if (project->dirty || !project->analysis) {
            waiting.insert(project->files.begin(), project->files.end());
            continue;
        }
        const Analysis& a = *project->analysis;
        // Every file of the project gets an entry even without faults; that empty list is what
        // later clears faults that have been corrected.
        for (const std::string& file : project->files) now.try_emplace(path_to_uri(file), json::array());
        for (const editor::diagnostic_record& d : a.diagnostics) {
            // A diagnostic of the whole run stands at the main source's first line.
            const std::string& file = d.file.empty() ? a.main_file : d.file;
            const int32_t line = d.line > 0 ? d.line : 1;
            if (!seen.emplace(file, line, static_cast<int>(d.level), d.text).second) continue;
            const std::string_view text = line_of(a, file, line);
            // The mark starts at the first character that is no blank: 1 for "\tadd". On a blank
            // or empty line the search finds nothing, and min turns that into the line's end,
            // giving an empty range.
            const size_t start = std::min(text.find_first_not_of(" \t"), text.size());
            now[path_to_uri(file)].push_back({
                {"range",
                 {{"start", position(line - 1, column_of_byte(text, start, encoding_))},
                  {"end", position(line - 1, column_of_byte(text, text.size(), encoding_))}}},
                // A .message is information.
                {"severity", d.level == severity::error     ? SEVERITY_ERROR
                             : d.level == severity::warning ? SEVERITY_WARNING
                                                            : SEVERITY_INFORMATION},
                {"source", "tevasm"},
                {"message", d.text},
            });
        }
    }
    // Files that had diagnostics but belong to no project any more get an empty list, which
    // removes them from the client.
    for (auto& [uri, diagnostics] : published_)
        if (!now.count(uri) && !waiting.count(uri_to_path(uri))) now[uri] = json::array();
    for (auto& [uri, diagnostics] : now) {
        auto old = published_.find(uri);
        // An unchanged list is not sent again.
        if (old != published_.end() && old->second == diagnostics) continue;
        // The client was never told of this file, so there is nothing to clear.
        if (old == published_.end() && diagnostics.empty()) continue;
        notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", diagnostics}});
        // Dropping the entry keeps published_ to files with something shown, so the next run does
        // not clear this one again.
        if (diagnostics.empty()) published_.erase(uri);
        else published_[uri] = diagnostics;
    }
}

}  // namespace tev::lsp

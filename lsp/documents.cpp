// Open documents and the edits the client sends for them.
#include "documents.h"

#include <utility>

namespace tev::lsp {

// The returned reference points into a map node, so it stays good while other documents open and
// close, until this URI is closed or opened again.
const Document& DocumentStore::open(const std::string& uri, int64_t version, std::string text) {
    // Dropping the old record first also drops its cached line index and its path entry, so the
    // new one starts clean.
    close(uri);
    Document& document = documents_[uri];
    document.uri = uri;
    document.path = uri_to_path(uri);
    document.version = version;
    document.text = std::move(text);
    // Two URIs can decode to one path, such as "/a" and "/%61"; the one opened last owns the
    // entry.
    if (!document.path.empty()) uri_of_path_[document.path] = uri;
    return document;
}

bool DocumentStore::change(const std::string& uri, int64_t version, const std::vector<TextEdit>& edits,
                           Encoding encoding) {
    auto it = documents_.find(uri);
    if (it == documents_.end()) return false;
    Document& document = it->second;
    // The cached index views the text about to be modified, so it has to go before the first edit.
    document.lines_.reset();
    for (const TextEdit& edit : edits) {
        if (edit.whole) {
            document.text = edit.text;
            continue;
        }
        // Each range counts in the text the previous edits left, so the index is rebuilt per edit.
        const LineIndex lines(document.text);
        size_t start = lines.offset(edit.start_line, edit.start_column, encoding);
        size_t end = lines.offset(edit.end_line, edit.end_column, encoding);
        if (end < start) std::swap(start, end);
        document.text.replace(start, end - start, edit.text);
    }
    document.version = version;
    return true;
}

void DocumentStore::close(const std::string& uri) {
    auto it = documents_.find(uri);
    if (it == documents_.end()) return;
    auto named = uri_of_path_.find(it->second.path);
    // Another URI may have taken the path over since; its entry must survive this close.
    if (named != uri_of_path_.end() && named->second == uri) uri_of_path_.erase(named);
    documents_.erase(it);
}

const Document* DocumentStore::find(const std::string& uri) const {
    auto it = documents_.find(uri);
    return it == documents_.end() ? nullptr : &it->second;
}

const Document* DocumentStore::find_path(const std::string& path) const {
    auto it = uri_of_path_.find(path);
    return it == uri_of_path_.end() ? nullptr : find(it->second);
}

}  // namespace tev::lsp

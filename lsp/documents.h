// The documents the client has open: their text as it stands in the editor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "positions.h"

namespace tev::lsp {

struct Document {
    std::string uri;
    std::string path;  // empty for a URI that names no file
    int64_t version = 0;
    std::string text;

    // The line starts of the text, found once per version: answers look up many lines.
    const LineIndex& lines() const {
        if (!lines_) lines_ = std::make_shared<LineIndex>(text);
        return *lines_;
    }

private:
    friend class DocumentStore;
    mutable std::shared_ptr<LineIndex> lines_;
};

// One edit of a change notification: a range replaced by text, or the whole text.
struct TextEdit {
    bool whole = true;
    long long start_line = 0, start_column = 0, end_line = 0, end_column = 0;
    std::string text;
};

class DocumentStore {
public:
    // Opening an open document again replaces it.
    const Document& open(const std::string& uri, int64_t version, std::string text);
    // Applies the edits in order; a range past the text is cut to it and a reversed one
    // is read from its earlier end. False for a document that is not open.
    bool change(const std::string& uri, int64_t version, const std::vector<TextEdit>& edits, Encoding encoding);
    void close(const std::string& uri);

    const Document* find(const std::string& uri) const;
    const Document* find_path(const std::string& path) const;
    const std::map<std::string, Document>& all() const { return documents_; }

private:
    std::map<std::string, Document> documents_;  // by URI
    std::map<std::string, std::string> uri_of_path_;
};

}  // namespace tev::lsp

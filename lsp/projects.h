// Which main sources the open documents are assembled through, and each one's last analysis.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "documents.h"
#include "streams.h"
#include "workspace.h"

namespace tev::lsp {

class Analysis;

// The text of a source: the open document's when there is one, else the file's.
bool read_source(FileSystem& disk, const DocumentStore& documents, const std::string& path, std::string& text);

// The names of the semantic token types, in the legend's order.
std::vector<const char*> semantic_token_types();

class Projects {
public:
    Projects(FileSystem& disk, const DocumentStore& documents);
    ~Projects();

    void set_workspaces(std::vector<WorkspaceConfig> configs, std::vector<std::string> roots);
    void opened(const std::string& path);
    void changed(const std::string& path);
    void closed(const std::string& path);

    bool dirty() const;
    // Assembles every project that needs it; false when input came in between two runs
    // (the rest wait for the next call).
    bool analyse(const std::function<bool()>& input_waiting);

private:
    FileSystem& disk_;
    const DocumentStore& documents_;
};

}  // namespace tev::lsp

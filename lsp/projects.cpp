// Projects: main sources, the files they read, their analyses.
#include "projects.h"

namespace tev::lsp {

bool read_source(FileSystem& disk, const DocumentStore& documents, const std::string& path, std::string& text) {
    if (const Document* document = documents.find_path(path)) {
        text = document->text;
        return true;
    }
    if (disk.inspect(path).kind != file_kind::regular) return false;
    std::unique_ptr<Stream> stream = disk.open_read(path);
    if (!stream) return false;
    text.clear();
    char buffer[4096];
    for (long n; (n = stream->gets(buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return true;
}

std::vector<const char*> semantic_token_types() { return {}; }

Projects::Projects(FileSystem& disk, const DocumentStore& documents) : disk_(disk), documents_(documents) {}
Projects::~Projects() = default;
void Projects::set_workspaces(std::vector<WorkspaceConfig>, std::vector<std::string>) {}
void Projects::opened(const std::string&) {}
void Projects::changed(const std::string&) {}
void Projects::closed(const std::string&) {}
bool Projects::dirty() const { return false; }
bool Projects::analyse(const std::function<bool()>&) { return true; }

}  // namespace tev::lsp

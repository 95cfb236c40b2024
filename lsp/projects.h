// Which main sources the open documents are assembled through, and each one's last analysis.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis.h"
#include "documents.h"
#include "streams.h"
#include "workspace.h"

namespace tev::lsp {

using Analysis = editor::analysis;

// What a run of a project is: its main source, the directory it sees as the current
// one, its defines and include directories.
struct ProjectSetup {
    std::string main;
    std::string directory;
    std::vector<Define> defines;
    std::vector<std::string> include_dirs;
};

// The text of a source: the open document's when there is one, else the file's.
bool read_source(FileSystem& disk, const DocumentStore& documents, const std::string& path, std::string& text);

struct Project {
    ProjectSetup setup;
    bool configured = false;  // named by a workspace file, not by an open document
    bool dirty = true;        // something it reads has changed since its last run
    std::unique_ptr<Analysis> analysis;
    std::set<std::string> files;  // what its last run read, the main source included
};

class Projects {
public:
    explicit Projects(const DocumentStore& documents);
    ~Projects();

    // The workspace files of the roots (one config per root that has one).
    void set_workspaces(std::vector<WorkspaceConfig> configs);
    void opened(const std::string& path);
    void changed(const std::string& path);
    void closed(const std::string& path);

    bool dirty() const;
    // Assembles every project that needs it; false when input came in between two runs
    // (the rest wait for the next call).
    bool analyse(const std::function<bool()>& input_waiting);
    // The project that reads `path`, assembled first when it is out of date; null when
    // no project reads it.
    Project* fresh(const std::string& path);
    const std::vector<std::unique_ptr<Project>>& all() const { return projects_; }

private:
    void run(Project& project);
    // An open document no project reads gets one of its own; a project of its own whose
    // main source another project reads, and one none of whose files is open, goes.
    void settle();
    ProjectSetup own_setup(const std::string& path) const;
    const WorkspaceConfig* config_of(const std::string& path) const;

    const DocumentStore& documents_;
    std::vector<WorkspaceConfig> configs_;
    std::vector<std::unique_ptr<Project>> projects_;
};

}  // namespace tev::lsp

// Projects: main sources, the files they read, their analyses.
#include "projects.h"

#include <algorithm>

namespace tev::lsp {

namespace {

bool inside(const std::string& path, const std::string& root) {
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
           (root.back() == '/' || path[root.size()] == '/');
}

}  // namespace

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

Projects::Projects(const DocumentStore& documents) : documents_(documents) {}
Projects::~Projects() = default;

const WorkspaceConfig* Projects::config_of(const std::string& path) const {
    const WorkspaceConfig* best = nullptr;
    for (const WorkspaceConfig& config : configs_)
        if (inside(path, config.root) && (!best || config.root.size() > best->root.size())) best = &config;
    return best;
}

ProjectSetup Projects::own_setup(const std::string& path) const {
    ProjectSetup setup;
    setup.main = path;
    // Inside a workspace with a file, its include directories and defines hold too; else
    // the source is assembled in its own directory, as tevasm is run beside it.
    if (const WorkspaceConfig* config = config_of(path)) {
        setup.directory = config->root;
        setup.include_dirs = config->include_dirs;
        setup.defines = config->defines;
    } else {
        setup.directory = path_directory(path);
    }
    return setup;
}

void Projects::set_workspaces(std::vector<WorkspaceConfig> configs) {
    configs_ = std::move(configs);
    std::erase_if(projects_, [](const auto& p) { return p->configured; });
    for (auto& project : projects_) {
        project->setup = own_setup(project->setup.main);
        project->dirty = true;
    }
    for (const WorkspaceConfig& config : configs_)
        for (const MainSource& main : config.mains) {
            auto project = std::make_unique<Project>();
            project->configured = true;
            project->setup.main = main.path;
            project->setup.directory = config.root;
            project->setup.defines = main.defines;
            project->setup.include_dirs = config.include_dirs;
            project->files.insert(main.path);
            projects_.push_back(std::move(project));
        }
}

void Projects::opened(const std::string& path) { changed(path); }

void Projects::changed(const std::string& path) {
    if (path.empty()) return;
    bool read = false;
    for (auto& project : projects_)
        if (project->files.count(path)) {
            project->dirty = true;
            read = true;
        }
    // Read by no project yet: settle() gives it one of its own, unless a named main
    // source that has yet to run may read it.
    if (!read) settle();
}

void Projects::closed(const std::string& path) {
    for (auto& project : projects_)
        if (project->files.count(path)) project->dirty = true;
    settle();
}

bool Projects::dirty() const {
    return std::any_of(projects_.begin(), projects_.end(), [](const auto& p) { return p->dirty; });
}

void Projects::run(Project& project) {
    editor::project_input input;
    input.main_source = project.setup.main;
    input.working_directory = project.setup.directory;
    input.defines = project.setup.defines;
    input.include_dirs = project.setup.include_dirs;
    for (const auto& [uri, document] : documents_.all())
        if (!document.path.empty()) input.buffers[document.path] = document.text;
    project.analysis = editor::analyze(input);
    project.files.clear();
    for (const auto& [file, text] : project.analysis->texts) project.files.insert(file);
    project.files.insert(project.setup.main);
    project.dirty = false;
}

bool Projects::analyse(const std::function<bool()>& input_waiting) {
    // A run may add or drop projects (settle), so the next one is looked for afresh.
    for (;;) {
        auto next = std::find_if(projects_.begin(), projects_.end(), [](const auto& p) { return p->dirty; });
        if (next == projects_.end()) return true;
        run(**next);
        settle();
        if (input_waiting()) return !dirty();
    }
}

Project* Projects::fresh(const std::string& path) {
    if (path.empty()) return nullptr;
    // A main source's own project first, then any project that reads the file.
    Project* found = nullptr;
    for (auto& project : projects_)
        if (project->setup.main == path) {
            found = project.get();
            break;
        }
    if (!found)
        for (auto& project : projects_)
            if (project->files.count(path)) {
                found = project.get();
                break;
            }
    if (!found) return nullptr;
    if (found->dirty || !found->analysis) {
        run(*found);
        settle();
    }
    // settle() may have dropped it in favour of a project that reads it, or dropped its
    // analysis with the last open document.
    for (auto& project : projects_)
        if (project.get() == found) return found->analysis ? found : nullptr;
    return fresh(path);
}

void Projects::settle() {
    const bool any_open = !documents_.all().empty();
    auto is_open = [&](const std::string& file) { return documents_.find_path(file) != nullptr; };
    auto read_by_other = [&](const Project& p) {
        for (const auto& other : projects_)
            if (other.get() != &p && other->analysis && other->files.count(p.setup.main) &&
                !p.files.count(other->setup.main))
                return true;
        return false;
    };
    // Decided over the whole list first: erasing moves the entries the test looks at.
    std::set<const Project*> dropped;
    for (const auto& p : projects_)
        if (!p->configured && (std::none_of(p->files.begin(), p->files.end(), is_open) || read_by_other(*p)))
            dropped.insert(p.get());
    std::erase_if(projects_, [&](const std::unique_ptr<Project>& p) { return dropped.count(p.get()) > 0; });
    // Nothing open: the named main sources keep no analysis either.
    for (auto& project : projects_)
        if (project->configured && !any_open) {
            project->analysis.reset();
            project->dirty = false;
        } else if (project->configured && any_open && !project->analysis) {
            project->dirty = true;
        }
    for (const auto& entry : documents_.all()) {
        const std::string& path = entry.second.path;
        // The workspace file is settings, not a source.
        if (path.empty() || path_file_name(path) == WORKSPACE_FILE) continue;
        const bool read = std::any_of(projects_.begin(), projects_.end(), [&](const auto& p) {
            return p->files.count(path) || (p->configured && p->dirty);
        });
        if (read) continue;
        auto project = std::make_unique<Project>();
        project->setup = own_setup(path);
        project->files.insert(path);
        projects_.push_back(std::move(project));
    }
}

}  // namespace tev::lsp

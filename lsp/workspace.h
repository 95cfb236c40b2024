// The workspace file `.tevasm`: which sources are main sources, with what defines and
// include directories they are assembled.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tev::lsp {

using Define = std::pair<std::string, std::string>;  // name, expression text

struct MainSource {
    std::string path;  // absolute
    std::vector<Define> defines;  // the workspace's own, then the line's
};

struct WorkspaceConfig {
    std::string root;  // the directory the runs see as their current one
    std::vector<MainSource> mains;
    std::vector<Define> defines;  // the workspace's own, for every main source
    std::vector<std::string> include_dirs;  // absolute, in the order given
    std::vector<std::string> problems;  // "<line>: <what>" for lines that were not understood
};

inline constexpr const char* WORKSPACE_FILE = ".tevasm";

// Reads the lines of a workspace file whose directory is `root`:
//   main = <source> [NAME[=VALUE]]...   a main source (repeatable), with defines of its own
//   define = NAME[=VALUE]               a define for every main source (VALUE 1 when none)
//   include = <directory>               an include directory for every main source
// Relative names are taken from `root`; '#' or ';' starts a comment line.
WorkspaceConfig parse_workspace(const std::string& root, const std::string& text);

// A define as written on the command line or in the file: NAME or NAME=VALUE. False when
// the name is not one the assembler takes.
bool parse_define(const std::string& word, Define& define);

}  // namespace tev::lsp

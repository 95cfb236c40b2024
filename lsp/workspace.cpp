// Reading `.tevasm`: key = value lines.
#include "workspace.h"

#include <cctype>
#include <filesystem>
#include <sstream>

namespace tev::lsp {

namespace {

std::string trim(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    return s.substr(begin, end - begin);
}

std::string absolute_from(const std::string& root, const std::string& name) {
    return (std::filesystem::path(root) / name).lexically_normal().string();
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

bool parse_define(const std::string& word, Define& define) {
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    define = {name, equals == std::string::npos ? "1" : word.substr(equals + 1)};
    return !define.second.empty();
}

WorkspaceConfig parse_workspace(const std::string& root, const std::string& text) {
    WorkspaceConfig config;
    config.root = root;
    std::vector<Define> shared;
    std::vector<std::vector<Define>> own;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t equals = line.find('=');
        const std::string key = equals == std::string::npos ? line : trim(line.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : trim(line.substr(equals + 1));
        const std::string where = std::to_string(number) + ": ";
        if (equals == std::string::npos || value.empty()) {
            config.problems.push_back(where + "expected key = value");
            continue;
        }
        if (key == "main") {
            std::vector<std::string> words = words_of(value);
            std::vector<Define> defines;
            bool good = true;
            for (size_t i = 1; i < words.size() && good; ++i) {
                Define define;
                good = parse_define(words[i], define);
                defines.push_back(define);
            }
            if (!good) {
                config.problems.push_back(where + "bad define in \"" + value + "\"");
                continue;
            }
            config.mains.push_back({absolute_from(root, words[0]), {}});
            own.push_back(std::move(defines));
        } else if (key == "define") {
            Define define;
            if (!parse_define(value, define)) {
                config.problems.push_back(where + "bad define \"" + value + "\"");
                continue;
            }
            shared.push_back(define);
        } else if (key == "include") {
            config.include_dirs.push_back(absolute_from(root, value));
        } else {
            config.problems.push_back(where + "unknown key \"" + key + "\"");
        }
    }
    // The workspace's defines hold wherever they stand in the file; a main's own come after them.
    config.defines = shared;
    for (size_t i = 0; i < config.mains.size(); ++i) {
        config.mains[i].defines = shared;
        config.mains[i].defines.insert(config.mains[i].defines.end(), own[i].begin(), own[i].end());
    }
    return config;
}

}  // namespace tev::lsp

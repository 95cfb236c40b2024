// Make rules of a run: its outputs depend on every source file it read.
#include "dependency_file.h"

namespace tev {

std::string make_escaped(const std::string& name) {
    std::string out;
    size_t backslashes = 0;
    for (char c : name) {
        if (c == ' ' || c == '#') {
            // Make reads "\\ " as one backslash and an escaped space.
            out.append(backslashes + 1, '\\');
        } else if (c == '$') {
            out += '$';
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    return out;
}

void write_dependency_rules(Stream& out, const std::vector<std::string>& targets,
                            const std::vector<std::string>& prerequisites) {
    std::string text;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i) text += ' ';
        text += make_escaped(targets[i]);
    }
    text += ':';
    for (size_t i = 0; i < prerequisites.size(); ++i) {
        text += i ? " \\\n  " : " ";
        text += make_escaped(prerequisites[i]);
    }
    text += '\n';
    for (size_t i = 1; i < prerequisites.size(); ++i) {
        text += '\n';
        text += make_escaped(prerequisites[i]);
        text += ":\n";
    }
    out.write(text.data(), text.size());
}

}  // namespace tev

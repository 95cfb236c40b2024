// Make rules of a run: its outputs depend on every source file it read.
#pragma once

#include <string>
#include <vector>

#include "streams.h"

namespace tev {

// A file name as make reads it in a rule: a space or '#' behind a backslash (with the
// backslashes before it doubled), '$' doubled.
std::string make_escaped(const std::string& name);

// "targets: prerequisites" with one prerequisite a line, then an empty rule for each
// prerequisite after the first, so that make goes on when an include has gone away
// and the run itself says what is missing.
void write_dependency_rules(Stream& out, const std::vector<std::string>& targets,
                            const std::vector<std::string>& prerequisites);

}  // namespace tev

// File names in make rules: make must read back exactly the name the run opened.
#include <gtest/gtest.h>

#include <string>

#include "dependency_file.h"

namespace {

struct EscapeCase {
    const char* name;
    const char* file;
    const char* in_rule;
};

class MakeEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(MakeEscape, MakeReadsTheNameBack) { EXPECT_EQ(tev::make_escaped(GetParam().file), GetParam().in_rule); }

INSTANTIATE_TEST_SUITE_P(
    DependencyFile, MakeEscape,
    ::testing::Values(EscapeCase{"plain", "sub/defs.inc", "sub/defs.inc"},
                      EscapeCase{"space", "my defs.inc", "my\\ defs.inc"},
                      EscapeCase{"hash", "#1.inc", "\\#1.inc"},
                      EscapeCase{"dollar", "$(HOME).inc", "$$(HOME).inc"},
                      // "\ " would be read as an escaped space: the backslash gets one of its own.
                      EscapeCase{"backslash_before_space", "a\\ b", "a\\\\\\ b"},
                      EscapeCase{"backslashes_before_hash", "a\\\\#", "a\\\\\\\\\\#"},
                      EscapeCase{"backslash_elsewhere", "a\\b", "a\\b"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

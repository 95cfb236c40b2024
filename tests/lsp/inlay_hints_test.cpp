// Inlay hints against the listing: for an example program, the hint beside each line is
// the address and words that tevasm's listing shows for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "lsp_client.h"

namespace {

using namespace lsptest;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string trimmed(const std::string& s) {
    const size_t begin = s.find_first_not_of(" \t+");
    const size_t end = s.find_last_not_of(" \t\r");
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

// "<source text> => <address and words>" for each listed line with an address. A line of
// an address and one value alone continues the data line above it; the lines of a macro
// expansion (from a call's "+" line to its .endm) are the macro's, not the call's.
std::vector<std::string> listed(const std::string& listing) {
    static const std::regex head("^([0-9a-f]{6})((?: [0-9a-f]{2,4})*)(.*)$");
    std::vector<std::string> lines;
    std::istringstream in(listing);
    bool expansion = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (expansion) {
            if (trimmed(line) == ".endm") expansion = false;
            continue;
        }
        if (!std::regex_match(line, m, head)) continue;
        const std::string source = trimmed(m[3]);
        if (source.empty() && !lines.empty()) {
            lines.back() += m[2].str();
            continue;
        }
        if (m[3].str().find('+') != std::string::npos && m[3].str().find('+') < 4) expansion = true;
        lines.push_back(source + " => " + m[1].str() + m[2].str());
    }
    return lines;
}

TEST(InlayHints, EqualTheListingsAddressesAndWords) {
    Workspace workspace;
    const fs::path examples = fs::path(TEVASM_SOURCE_DIR) / "examples";
    const std::string echo = slurp(examples / "echo.asm");
    workspace.write("echo.asm", echo);
    workspace.write("tevdefs.inc", slurp(examples / "tevdefs.inc"));
    const std::string command = "cd '" + workspace.path("") + "' && '" TEVASM_BINARY "' echo.asm echo.lst echo.hex >/dev/null 2>&1";
    ASSERT_EQ(system(command.c_str()), 0);
    const std::vector<std::string> expected = listed(slurp(workspace.root() / "echo.lst"));
    ASSERT_EQ(expected.size(), 18u);

    Client client(workspace.root());
    start(client, workspace);
    open(client, workspace, "echo.asm", echo);
    const json answer = client.call(2, "textDocument/inlayHint",
                                    {{"textDocument", {{"uri", workspace.uri("echo.asm")}}},
                                     {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 999}, {"character", 0}}}}}});
    std::vector<std::string> source_lines;
    std::istringstream in(echo);
    for (std::string line; std::getline(in, line);) source_lines.push_back(line);
    std::vector<std::string> hints;
    for (const json& hint : answer["result"]) {
        const int line = hint["position"]["line"];
        ASSERT_LT(line, static_cast<int>(source_lines.size()));
        // Placed at the end of its line.
        EXPECT_EQ(hint["position"]["character"], static_cast<int>(source_lines[line].size()));
        hints.push_back(trimmed(source_lines[line]) + " => " + hint["label"].get<std::string>());
    }
    EXPECT_EQ(hints, expected);
}

// Only the lines of the range asked for get hints.
TEST(InlayHints, OnlyInTheRange) {
    Workspace workspace;
    Client client(workspace.root());
    start(client, workspace);
    open(client, workspace, "p.asm", "        nop\n        nop\n        nop\n");
    const json answer = client.call(2, "textDocument/inlayHint",
                                    {{"textDocument", {{"uri", workspace.uri("p.asm")}}},
                                     {"range", {{"start", {{"line", 1}, {"character", 0}}}, {"end", {{"line", 1}, {"character", 5}}}}}});
    ASSERT_EQ(answer["result"].size(), 1u);
    EXPECT_EQ(answer["result"][0]["label"], "000001 0000");
    // A range of any size, reversed or beyond every line, is cut to the text.
    const json all = client.call(3, "textDocument/inlayHint",
                                 {{"textDocument", {{"uri", workspace.uri("p.asm")}}},
                                  {"range", {{"start", {{"line", -5}, {"character", 0}}},
                                             {"end", {{"line", INT64_MAX}, {"character", 0}}}}}});
    EXPECT_EQ(all["result"].size(), 3u);
    const json none = client.call(4, "textDocument/inlayHint",
                                  {{"textDocument", {{"uri", workspace.uri("p.asm")}}},
                                   {"range", {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}}});
    EXPECT_EQ(none["result"], json::array());
}

}  // namespace

// Diagnostics over the protocol: which runs the open documents are assembled in, where
// each error lands, and that fixed ones are cleared.
#include <gtest/gtest.h>

#include <set>

#include "lsp_client.h"

namespace {

using namespace lsptest;

using Files = std::vector<std::pair<std::string, std::string>>;

// One published diagnostic: line (from 0), severity (1 error, 2 warning, 3 information) and text.
struct Seen {
    int line;
    int severity;
    std::string message;
    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& s, std::ostream* os) { *os << s.line << ":" << s.severity << ":" << s.message; }
};

std::vector<Seen> seen(const json& diagnostics) {
    std::vector<Seen> list;
    if (diagnostics.is_array())
        for (const json& d : diagnostics)
            list.push_back({d["range"]["start"]["line"].get<int>(), d["severity"].get<int>(), d["message"]});
    return list;
}

struct ProjectCase {
    const char* name;
    Files disk;   // written before the server starts (".tevasm" included)
    Files open;   // opened in this order
    std::string file;  // whose diagnostics are awaited
    std::vector<Seen> expected;
    std::string quiet;  // a file that must have no diagnostics then ("" for none)
};

const char* const UNDEFINED = "Undefined variable referenced";

const ProjectCase PROJECT_CASES[] = {
    {"error_in_the_open_source",
     {},
     {{"main.asm", "        nop\n        ldi   r16, NOPE\n"}},
     "main.asm",
     {{1, 1, UNDEFINED}},
     ""},
    {"error_in_an_include_on_disk",
     {{"defs.inc", ".equ A = 1\n        ldi   r16, NOPE\n"}},
     {{"main.asm", ".include \"defs.inc\"\n        nop\n"}},
     "defs.inc",
     {{1, 1, UNDEFINED}},
     ""},
    {"unsaved_text_takes_the_files_place",
     {{"main.asm", "        ldi   r16, NOPE\n"}},
     {{"main.asm", "        nop\n        nop\n        ldi   r16, NOPE\n"}},
     "main.asm",
     {{2, 1, UNDEFINED}},
     ""},
    {"unknown_instruction_and_a_warning",
     {},
     {{"main.asm", ".dseg\n.org 0x10\n.cseg\n        nopp\n"}},
     "main.asm",
     {{1, 2, "Location counter of DSEG set below start of RAM"}, {3, 1, "Unknown instruction opcode"}},
     ""},
    {"source_texts_by_their_kind",
     {},
     {{"main.asm", ".message \"board 2\"\n.warning \"slow\"\n.error \"stop\"\n"}},
     "main.asm",
     {{0, 3, "board 2"}, {1, 2, "slow"}, {2, 1, "stop"}},
     ""},
    {"open_include_is_assembled_through_its_main",
     {{".tevasm", "main = main.asm\n"},
      {"main.asm", ".equ LIMIT = 5\n.def temp = r16\n.include \"part.inc\"\n        ldi   r16, NOPE\n"}},
     {{"part.inc", "        ldi   temp, LIMIT\n"}},
     "main.asm",
     {{3, 1, UNDEFINED}},
     "part.inc"},
    {"open_include_without_workspace_file_after_its_includer",
     {{"part.inc", "        ldi   temp, LIMIT\n"}},
     {{"main.asm", ".equ LIMIT = 5\n.def temp = r16\n.include \"part.inc\"\n        ldi   r16, NOPE\n"},
      {"part.inc", "        ldi   temp, LIMIT\n"}},
     "main.asm",
     {{3, 1, UNDEFINED}},
     "part.inc"},
    {"defines_of_the_workspace_file",
     {{".tevasm", "main = main.asm BOARD=2\ndefine = CLOCK=8\n"}},
     {{"main.asm", "        ldi   r16, BOARD\n        ldi   r16, CLOCK\n        ldi   r16, NOPE\n"}},
     "main.asm",
     {{2, 1, UNDEFINED}},
     ""},
    {"include_directory_of_the_workspace_file",
     {{".tevasm", "main = src/main.asm\ninclude = inc\n"}, {"inc/defs.inc", "        ldi   r16, NOPE\n"}},
     {{"src/main.asm", ".include \"defs.inc\"\n"}},
     "inc/defs.inc",
     {{0, 1, UNDEFINED}},
     ""},
    {"missing_include",
     {},
     {{"main.asm", "        nop\n.include \"gone.inc\"\n"}},
     "main.asm",
     {{1, 1, "File access error"}},
     ""},
};

class Projects : public ::testing::TestWithParam<ProjectCase> {};

TEST_P(Projects, PublishesAtFileAndLine) {
    const ProjectCase& c = GetParam();
    Workspace workspace;
    for (const auto& [name, text] : c.disk) workspace.write(name, text);
    Client client(workspace.root());
    start(client, workspace);
    for (const auto& [name, text] : c.open) open(client, workspace, name, text);
    EXPECT_EQ(seen(client.diagnostics(workspace.uri(c.file))), c.expected);
    if (!c.quiet.empty()) {
        const json other = client.diagnostics(workspace.uri(c.quiet), std::chrono::milliseconds(300));
        EXPECT_TRUE(other.is_null() || other.empty()) << other.dump();
    }
    // Nothing is written: no listing, image or scratch file beside the sources.
    std::set<std::string> files, written;
    for (const auto& entry : fs::recursive_directory_iterator(workspace.root()))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), workspace.root()).string());
    for (const auto& [name, text] : c.disk) written.insert(name);
    EXPECT_EQ(files, written);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, Projects, ::testing::ValuesIn(PROJECT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

json change(const Workspace& w, const std::string& name, int version, const std::vector<json>& edits) {
    return {{"textDocument", {{"uri", w.uri(name)}, {"version", version}}}, {"contentChanges", edits}};
}

json replace(int line, int from, int to, const std::string& text) {
    return {{"range", {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}}},
            {"text", text}};
}

// A fault typed into an include shows there, and goes when it is mended; the include is
// assembled through the main source, whose own diagnostics stay.
TEST(Diagnostics, ClearedWhenFixed) {
    Workspace workspace;
    Client client(workspace.root());
    start(client, workspace);
    open(client, workspace, "main.asm", ".include \"defs.inc\"\n        ldi   r16, LIMIT\n        ldi   r16, NOPE\n");
    open(client, workspace, "defs.inc", ".equ LIMIT = 5\n");
    EXPECT_EQ(seen(client.diagnostics(workspace.uri("main.asm"))), (std::vector<Seen>{{2, 1, UNDEFINED}}));

    client.notify("textDocument/didChange", change(workspace, "defs.inc", 2, {replace(0, 5, 10, "LIMTI")}));
    EXPECT_EQ(seen(client.diagnostics(workspace.uri("main.asm"))),
              (std::vector<Seen>{{1, 1, UNDEFINED}, {2, 1, UNDEFINED}}));
    client.notify("textDocument/didChange", change(workspace, "defs.inc", 3, {replace(0, 5, 10, "LIMIT")}));
    EXPECT_EQ(seen(client.diagnostics(workspace.uri("main.asm"))), (std::vector<Seen>{{2, 1, UNDEFINED}}));

    // Whole-text change of the main source: all mended, the list is emptied.
    client.notify("textDocument/didChange",
                  change(workspace, "main.asm", 2, {{{"text", ".include \"defs.inc\"\n        ldi   r16, LIMIT\n"}}}));
    EXPECT_EQ(client.diagnostics(workspace.uri("main.asm")), json::array());

    // Closing the last document of a project clears what it showed.
    client.notify("textDocument/didChange", change(workspace, "main.asm", 3, {replace(1, 19, 24, "NOPE")}));
    EXPECT_EQ(seen(client.diagnostics(workspace.uri("main.asm"))), (std::vector<Seen>{{1, 1, UNDEFINED}}));
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", workspace.uri("main.asm")}}}});
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", workspace.uri("defs.inc")}}}});
    EXPECT_EQ(client.diagnostics(workspace.uri("main.asm")), json::array());
}

// Typing faster than the quiet time: no run is published until the typing stops, and the
// one that is matches the last text.
TEST(Diagnostics, OnlyTheLastOfQuickChangesIsPublished) {
    Workspace workspace;
    Client client(workspace.root());
    start(client, workspace);
    open(client, workspace, "main.asm", "        nop\n");
    for (int version = 2; version < 12; ++version) {
        client.notify("textDocument/didChange",
                      change(workspace, "main.asm", version,
                             {{{"text", std::string(version - 1, '\n') + "        ldi   r16, NOPE\n"}}}));
        usleep(20000);
    }
    EXPECT_EQ(seen(client.diagnostics(workspace.uri("main.asm"))), (std::vector<Seen>{{10, 1, UNDEFINED}}));
    EXPECT_TRUE(client.diagnostics(workspace.uri("main.asm"), std::chrono::milliseconds(300)).is_null());
}

}  // namespace

namespace {

// A main source the workspace file names, asked about while no document is open: an
// empty answer (the project keeps no analysis then), not a crash.
TEST(Diagnostics, RequestAboutAWorkspaceMainWithNothingOpen) {
    Workspace workspace;
    workspace.write(".tevasm", "main = main.asm\n");
    workspace.write("main.asm", "start:  rjmp  start\n");
    Client client(workspace.root());
    start(client, workspace);
    open(client, workspace, "main.asm", "start:  rjmp  start\n");
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", workspace.uri("main.asm")}}}});
    const json answer = client.call(2, "textDocument/hover", at(workspace, "main.asm", 0, 15));
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
    EXPECT_TRUE(answer["result"].is_null());
    EXPECT_EQ(client.call(3, "shutdown")["result"], nullptr);
}

}  // namespace

namespace {

// Lines of the workspace file that do not count, and a main source that is not there,
// are shown to the user.
TEST(WorkspaceFile, ProblemsAreShown) {
    Workspace workspace;
    workspace.write(".tevasm", "main = gone.asm\ncolour = red\n");
    Client client(workspace.root());
    start(client, workspace);
    std::vector<std::string> shown;
    for (json m; !(m = client.take([](const json& m) { return m.value("method", "") == "window/showMessage"; },
                                   std::chrono::milliseconds(300)))
                       .is_null();)
        shown.push_back(m["params"]["message"]);
    const std::string file = workspace.path(".tevasm");
    EXPECT_EQ(shown, (std::vector<std::string>{file + ":2: unknown key \"colour\"",
                                               file + ": main source " + workspace.path("gone.asm") + " cannot be read"}));
}

}  // namespace

namespace {

// Closing one of several sources, each its own project, drops its project alone.
TEST(Diagnostics, ClosingOneOfSeveralProjects) {
    Workspace workspace;
    Client client(workspace.root());
    start(client, workspace);
    for (const char* name : {"a.asm", "b.asm", "c.asm"}) open(client, workspace, name, "        ldi   r16, NOPE\n");
    for (const char* name : {"a.asm", "b.asm", "c.asm"})
        EXPECT_EQ(seen(client.diagnostics(workspace.uri(name))), (std::vector<Seen>{{0, 1, UNDEFINED}})) << name;
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", workspace.uri("a.asm")}}}});
    EXPECT_EQ(client.diagnostics(workspace.uri("a.asm")), json::array());
    const json answer = client.call(2, "textDocument/hover", at(workspace, "c.asm", 0, 9));
    EXPECT_NE(answer["result"]["contents"]["value"].get<std::string>().find("ldi"), std::string::npos);
}

}  // namespace

namespace {

// The workspace file counts as the editor holds it: an edit of its defines assembles the
// main source again, and the file itself is never assembled.
TEST(WorkspaceFile, AnEditOfItCountsAtOnce) {
    Workspace workspace;
    workspace.write(".tevasm", "main = main.asm\n");
    Client client(workspace.root());
    start(client, workspace);
    open(client, workspace, "main.asm", "        ldi   r16, BOARD\n");
    EXPECT_EQ(seen(client.diagnostics(workspace.uri("main.asm"))), (std::vector<Seen>{{0, 1, UNDEFINED}}));
    open(client, workspace, ".tevasm", "main = main.asm\n");
    client.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", workspace.uri(".tevasm")}, {"version", 2}}},
                   {"contentChanges", {{{"text", "main = main.asm BOARD=3\n"}}}}});
    EXPECT_EQ(client.diagnostics(workspace.uri("main.asm")), json::array());
    EXPECT_TRUE(client.diagnostics(workspace.uri(".tevasm"), std::chrono::milliseconds(300)).is_null());
}

}  // namespace

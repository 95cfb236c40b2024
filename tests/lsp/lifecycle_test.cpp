// The protocol's lifecycle and bad messages, over a pipe: what each sequence of
// messages is answered with, and how the server ends.
#include <gtest/gtest.h>

#include "lsp_client.h"

namespace {

using namespace lsptest;

// Feeds message sequences to a fresh server and checks what comes back and how the process ends.
// Small helpers build framed messages; a table row lists the bytes to send, the expected answers
// and the exit code. The test sends them in one go, closes the input, waits for the process to end
// and only then reads the answers. Further tests send a message byte by byte and run the binary
// with command line options.
std::string framed(const json& message) { return tev::lsp::frame(message.dump()); }
std::string request(int id, const std::string& method, const json& params = json::object()) {
    return framed({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}
std::string notification(const std::string& method, const json& params = json::object()) {
    return framed({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}
// Frames the text without parsing it, so rows can send broken JSON or fields of the wrong type
// behind a correct length.
std::string body(const std::string& text) { return tev::lsp::frame(text); }

// These strings are copied into LIFECYCLE_CASES while globals are initialized, in order of
// appearance, so they must stay above the table. Their ids 1 and 2 are the ones the rows expect
// back.
const std::string INIT = request(1, "initialize", {{"capabilities", json::object()}});
const std::string SHUTDOWN = request(2, "shutdown");
const std::string EXIT = notification("exit");

// An answer: its id (null for a message that had none usable) and the error code, 0 for a result.
struct Answer {
    json id;
    int code;
};

struct LifecycleCase {
    const char* name;
    std::vector<std::string> input;
    std::vector<Answer> answers;  // every answer, in order
    int exit_code;                // after the input ends
};

// The exit code is 0 in the rows where a valid shutdown request came before the end and 1 in the
// others. A bad header or a body cut short gets no answer: the last row announces 50 bytes and
// sends 6. The rows that go on to SHUTDOWN after bad input and expect its answer check that the
// server carries on.
const LifecycleCase LIFECYCLE_CASES[] = {
    {"request_before_initialize", {request(5, "textDocument/hover")}, {{5, -32002}}, 1},
    {"exit_before_initialize", {EXIT}, {}, 1},
    {"notification_before_initialize_is_dropped",
     {notification("textDocument/didOpen", {{"bad", 1}}), INIT, SHUTDOWN},
     {{1, 0}, {2, 0}},
     0},
    {"shutdown_then_exit", {INIT, SHUTDOWN, EXIT}, {{1, 0}, {2, 0}}, 0},
    {"exit_without_shutdown", {INIT, EXIT}, {{1, 0}}, 1},
    {"end_of_input_without_exit", {INIT}, {{1, 0}}, 1},
    {"nothing_after_exit", {INIT, SHUTDOWN, EXIT, request(3, "shutdown")}, {{1, 0}, {2, 0}}, 0},
    {"initialize_twice", {INIT, request(3, "initialize")}, {{1, 0}, {3, -32600}}, 1},
    {"request_after_shutdown", {INIT, SHUTDOWN, request(3, "textDocument/hover")}, {{1, 0}, {2, 0}, {3, -32600}}, 0},
    {"unknown_request", {INIT, request(3, "tev/nothing")}, {{1, 0}, {3, -32601}}, 1},
    {"unknown_notification_is_ignored", {INIT, notification("tev/nothing"), SHUTDOWN}, {{1, 0}, {2, 0}}, 0},
    {"string_id", {INIT, framed({{"jsonrpc", "2.0"}, {"id", "s"}, {"method", "shutdown"}})}, {{1, 0}, {"s", 0}}, 0},
    {"not_json", {INIT, body("{\"id\": 3, \"method\"")}, {{1, 0}, {nullptr, -32700}}, 1},
    {"not_an_object", {INIT, body("[1, 2]")}, {{1, 0}, {nullptr, -32600}}, 1},
    {"id_of_wrong_type", {INIT, body(R"({"jsonrpc":"2.0","id":{"a":1},"method":"shutdown"})")}, {{1, 0}, {nullptr, -32600}}, 1},
    {"method_of_wrong_type", {INIT, body(R"({"jsonrpc":"2.0","id":3,"method":7})")}, {{1, 0}, {3, -32600}}, 1},
    {"missing_params", {INIT, request(3, "textDocument/definition")}, {{1, 0}, {3, -32602}}, 1},
    {"param_of_wrong_type",
     {INIT, request(3, "textDocument/hover", {{"textDocument", {{"uri", 5}}}, {"position", {{"line", 0}, {"character", 0}}}})},
     {{1, 0}, {3, -32602}},
     1},
    {"bad_notifications_are_survived",
     {INIT, notification("textDocument/didOpen", {{"textDocument", {{"uri", "file:///x.asm"}}}}),
      notification("textDocument/didChange", {{"textDocument", {{"uri", "file:///not/open.asm"}, {"version", 2}}},
                                              {"contentChanges", {{{"text", "x"}}}}}),
      notification("textDocument/didClose", {{"textDocument", {{"uri", "file:///not/open.asm"}}}}), SHUTDOWN},
     {{1, 0}, {2, 0}},
     0},
    {"answer_from_the_client_is_ignored", {INIT, body(R"({"jsonrpc":"2.0","id":9,"result":null})"), SHUTDOWN},
     {{1, 0}, {2, 0}},
     0},
    {"header_without_length", {INIT, "Content-Type: text/plain\r\n\r\n", SHUTDOWN}, {{1, 0}, {2, 0}}, 0},
    {"length_not_a_number", {INIT, "Content-Length: 1x\r\n\r\n", SHUTDOWN}, {{1, 0}, {2, 0}}, 0},
    {"nested_too_deeply", {INIT, body(std::string(100000, '[') + std::string(100000, ']'))}, {{1, 0}, {nullptr, -32700}}, 1},
    {"body_cut_short_by_the_end", {INIT, "Content-Length: 50\r\n\r\n{\"id\":"}, {{1, 0}}, 1},
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, AnswersAndEnds) {
    const LifecycleCase& c = GetParam();
    Workspace workspace;
    Client client(workspace.root());
    for (const std::string& piece : c.input) client.send_raw(piece);
    client.close_input();
    // Once the process has ended, its output is complete in the pipe, so the short timeout below
    // does not race with the server.
    ASSERT_EQ(client.exit_code(), c.exit_code);
    std::vector<json> answers;
    while (true) {
        // Notifications and requests from the server carry a method and are passed over. Null ends
        // the loop when nothing more is in the pipe.
        json m = client.take([](const json& m) { return !m.contains("method"); }, std::chrono::milliseconds(50));
        if (m.is_null()) break;
        answers.push_back(m);
    }
    // Checked before the loop so that one index fits both lists; it also catches an answer too
    // many.
    ASSERT_EQ(answers.size(), c.answers.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i]["id"], c.answers[i].id) << i;
        if (c.answers[i].code == 0) {
            EXPECT_TRUE(answers[i].contains("result")) << answers[i].dump();
            continue;
        }
        ASSERT_TRUE(answers[i].contains("error")) << answers[i].dump();
        EXPECT_EQ(answers[i]["error"]["code"], c.answers[i].code);
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, Lifecycle, ::testing::ValuesIn(LIFECYCLE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A message that arrives a byte at a time is answered once whole.
TEST(Transport, MessageInSmallPiecesOverThePipe) {
    Workspace workspace;
    Client client(workspace.root());
    for (char c : INIT) {
        client.send_raw(std::string(1, c));
        // The pause gives the server time to read small pieces instead of one gathered block.
        usleep(200);
    }
    EXPECT_TRUE(client.reply(1).contains("result"));
}

}  // namespace

namespace {

// The shell splits args into words, and both output streams come back as one text. Reading to the
// end before pclose keeps the child from blocking on a full pipe. The status is -1 when the pipe
// could not be opened.
std::string run_server(const std::string& args, int& status) {
    std::FILE* pipe = popen(("'" TEVASM_LSP_BINARY "' " + args + " 2>&1 </dev/null").c_str(), "r");
    std::string output;
    char chunk[512];
    for (size_t n; pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
    status = pipe ? WEXITSTATUS(pclose(pipe)) : -1;
    return output;
}

TEST(CommandLine, VersionHelpAndUnknownOptions) {
    int status = 0;
    // rfind from position 0 can match only at the start, so this tests for a prefix. The version
    // is written out here and must follow the program's.
    EXPECT_EQ(run_server("--version", status).rfind("tevasm-lsp version 1.30 (", 0), 0u);
    EXPECT_EQ(status, 0);
    EXPECT_NE(run_server("--help", status).find("Usage: tevasm-lsp"), std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_NE(run_server("--stdio-please", status).find("Usage: tevasm-lsp"), std::string::npos);
    EXPECT_EQ(status, 2);
    // --stdio is the server itself: the end of its input ends it, without shutdown.
    EXPECT_EQ(run_server("--stdio", status), "");
    EXPECT_EQ(status, 1);
}

}  // namespace

// The answers over the protocol on one small project: a main source with a macro and an
// include of names, and a scratch source of its own. Each row is a request and what it
// must come back with, summed up as text: locations as "file:line:from-to" (lines from 0,
// columns in UTF-16 units).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "lsp_client.h"

namespace {

using namespace lsptest;

// Runs a table of requests against a real server on a small assembler project and compares each
// answer as a short text. A suite shares one workspace and one client: the set-up writes and opens
// the sources, then each row's method, position and extra params are sent and its summary function
// turns the JSON result into text. The expected positions depend on the exact layout of the source
// strings, so editing a source moves them. Further tests decode semantic tokens, check the
// announced capabilities and repeat a lookup with byte columns.
const char* const DEFS =
    ".equ LIMIT = 10\n"
    ".equ PORT = 0x18\n"
    ".def temp = r16\n";

const char* const MAIN =
    "; main\n"                      // 0
    ".include \"defs.inc\"\n"       // 1
    ".macro pulse\n"                // 2
    "wait:   sbi   PORT, @0\n"      // 3
    "        rjmp  wait\n"          // 4
    ".endm\n"                       // 5
    ".cseg\n"                       // 6
    "start:  ldi   temp, LIMIT\n"   // 7
    "        pulse 3\n"             // 8
    "        rjmp  start\n"         // 9
    ".dseg\n"                       // 10
    "buf:    .byte 4\n";            // 11

// A line per completion context, and a string of characters outside the basic plane.
const char* const SCRATCH =
    ".include \"defs.inc\"\n"                                 // 0
    ".device kb\n"                                           // 1
    "        ldi   te\n"                                     // 2
    "        br\n"                                           // 3
    "        .db   \"\xc3\xa9\xf0\x9f\x98\x80\", LIMIT\n";  // 4: "é😀" before LIMIT

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare name comes back whole.
// Dropping the directory keeps the random scratch path out of the expected texts.
std::string file_of(const std::string& uri) { return uri.substr(uri.rfind('/') + 1); }

// The end line is left out, so the form suits ranges within one line. The end column is one past
// the last character: LIMIT in DEFS gives 0:5-10.
std::string range_text(const json& r) {
    return std::to_string(r["start"]["line"].get<int>()) + ":" + std::to_string(r["start"]["character"].get<int>()) +
           "-" + std::to_string(r["end"]["character"].get<int>());
}

std::string join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

// A null result and an empty list stay apart: the first gives "null", the second an empty string,
// and the rows for a document that is not open tell them apart. A single location is wrapped in an
// array so that one loop serves both shapes.
std::string locations(const json& result) {
    if (result.is_null()) return "null";
    std::vector<std::string> parts;
    for (const json& l : result.is_array() ? result : json::array({result}))
        parts.push_back(file_of(l["uri"]) + ":" + range_text(l["range"]));
    return join(parts);
}

std::string hover(const json& result) { return result.is_null() ? "null" : result["contents"]["value"].get<std::string>(); }

std::string labels(const json& result) {
    std::vector<std::string> parts;
    for (const json& item : result) parts.push_back(item["label"]);
    return join(parts);
}

std::string outline(const json& result) {
    std::vector<std::string> parts;
    for (const json& s : result)
        parts.push_back(s["name"].get<std::string>() + "(" + std::to_string(s["kind"].get<int>()) + ")@" +
                        range_text(s["selectionRange"]));
    return join(parts);
}

std::string found_symbols(const json& result) {
    std::vector<std::string> parts;
    for (const json& s : result)
        parts.push_back(s["name"].get<std::string>() + "@" + file_of(s["location"]["uri"]) + ":" +
                        range_text(s["location"]["range"]));
    return join(parts);
}

std::string rename_target(const json& result) {
    return result.is_null() ? "null" : result["placeholder"].get<std::string>() + "@" + range_text(result["range"]);
}

std::string edits(const json& result) {
    if (result.is_null()) return "null";
    std::vector<std::string> parts;
    // A JSON object iterates its keys in sorted order, so defs.inc comes before main.asm whatever
    // order the server wrote them in. Edits within one file keep the server's order.
    for (const auto& [uri, list] : result["changes"].items())
        for (const json& e : list)
            parts.push_back(file_of(uri) + ":" + range_text(e["range"]) + "=" + e["newText"].get<std::string>());
    return join(parts);
}

// One request and its expected outcome. The name becomes part of the test's name, so it must be
// unique and made of letters, digits and underscores. When error is not 0, summary and expected go
// unused.
struct FeatureCase {
    const char* name;
    const char* method;
    const char* file;
    int line, character;
    json extra;  // merged into the params
    std::string (*summary)(const json&);
    std::string expected;
    bool within = false;  // expected is a part of the summary, not all of it
    int error = 0;        // the error code expected instead of a result
};

const FeatureCase FEATURE_CASES[] = {
    {"definition_of_an_equ_in_the_include", "textDocument/definition", "main.asm", 7, 22, {}, locations,
     "defs.inc:0:5-10"},
    {"definition_of_a_macro_from_its_call", "textDocument/definition", "main.asm", 8, 9, {}, locations,
     "main.asm:2:7-12"},
    {"definition_of_an_include_string_opens_it", "textDocument/definition", "main.asm", 1, 12, {}, locations,
     "defs.inc:0:0-0"},
    {"definition_of_a_macro_label", "textDocument/definition", "main.asm", 4, 15, {}, locations, "main.asm:3:0-4"},
    {"definition_of_a_register_alias", "textDocument/definition", "main.asm", 7, 16, {}, locations,
     "defs.inc:2:5-9"},
    {"definition_just_behind_a_word", "textDocument/definition", "main.asm", 7, 25, {}, locations,
     "defs.inc:0:5-10"},
    {"definition_past_the_line_end", "textDocument/definition", "main.asm", 7, 300, {}, locations,
     "defs.inc:0:5-10"},
    {"definition_after_wide_characters", "textDocument/definition", "scratch.asm", 4, 22, {}, locations,
     "defs.inc:0:5-10"},
    {"definition_at_a_blank", "textDocument/definition", "main.asm", 7, 6, {}, locations, "null"},
    {"definition_past_the_last_line", "textDocument/definition", "main.asm", 99, 0, {}, locations, "null"},
    {"definition_at_a_negative_line", "textDocument/definition", "main.asm", -1, 0, {}, locations, "null"},
    {"definition_in_a_document_not_open", "textDocument/definition", "other.asm", 0, 0, {}, locations, "null"},
    {"references_with_the_definition", "textDocument/references", "main.asm", 7, 20,
     {{"context", {{"includeDeclaration", true}}}}, locations,
     "defs.inc:0:5-10 main.asm:7:20-25"},
    {"references_without_the_definition", "textDocument/references", "main.asm", 7, 20,
     {{"context", {{"includeDeclaration", false}}}}, locations, "main.asm:7:20-25"},
    {"references_of_a_label", "textDocument/references", "main.asm", 9, 15, {}, locations,
     "main.asm:7:0-5 main.asm:9:14-19"},
    {"references_after_wide_characters", "textDocument/references", "scratch.asm", 4, 22,
     {{"context", {{"includeDeclaration", false}}}}, locations, "scratch.asm:4:21-26"},
    {"references_in_a_document_not_open", "textDocument/references", "other.asm", 0, 0, {}, locations, ""},
    {"hover_on_a_mnemonic_shows_its_forms", "textDocument/hover", "main.asm", 7, 9, {}, hover, "ldi Rd, K", true},
    {"hover_on_an_equ_shows_its_value", "textDocument/hover", "main.asm", 7, 20, {}, hover, "0x000a (10)", true},
    {"hover_on_a_number_shows_other_bases", "textDocument/hover", "main.asm", 8, 14, {}, hover, "0b11", true},
    {"hover_on_an_alias_names_its_register", "textDocument/hover", "main.asm", 7, 16, {}, hover, "r16", true},
    {"hover_at_a_blank", "textDocument/hover", "main.asm", 7, 6, {}, hover, "null"},
    {"completion_of_a_mnemonic", "textDocument/completion", "main.asm", 9, 10, {}, labels, "rjmp", true},
    {"completion_of_a_device", "textDocument/completion", "scratch.asm", 1, 10, {}, labels, "kbx2", true},
    {"completion_of_an_alias", "textDocument/completion", "scratch.asm", 2, 16, {}, labels, "temp", true},
    {"completion_in_a_document_not_open", "textDocument/completion", "other.asm", 0, 0, {}, labels, ""},
    {"document_symbols", "textDocument/documentSymbol", "main.asm", 0, 0, {}, outline,
     "pulse(6)@2:7-12 wait(20)@3:0-4 .cseg(3)@6:0-5 start(12)@7:0-5 .dseg(3)@10:0-5 buf(12)@11:0-3"},
    {"workspace_symbols", "workspace/symbol", "main.asm", 0, 0, {{"query", "li"}}, found_symbols,
     "LIMIT@defs.inc:0:5-10"},
    {"rename_target_of_a_label", "textDocument/prepareRename", "main.asm", 9, 15, {}, rename_target,
     "start@9:14-19"},
    {"rename_target_of_a_mnemonic", "textDocument/prepareRename", "main.asm", 9, 9, {}, rename_target, "null"},
    {"rename_target_of_a_register_alias", "textDocument/prepareRename", "main.asm", 7, 16, {}, rename_target, "null"},
    {"rename_of_a_label", "textDocument/rename", "main.asm", 9, 15, {{"newName", "begin"}}, edits,
     "main.asm:7:0-5=begin main.asm:9:14-19=begin"},
    {"rename_of_an_equ_across_files", "textDocument/rename", "main.asm", 7, 22, {{"newName", "MAX"}}, edits,
     "defs.inc:0:5-10=MAX main.asm:7:20-25=MAX"},
    {"rename_to_a_name_the_assembler_refuses", "textDocument/rename", "main.asm", 9, 15, {{"newName", "9x"}}, edits,
     "", false, -32803},
    {"rename_of_a_mnemonic", "textDocument/rename", "main.asm", 9, 9, {{"newName", "x"}}, edits, "", false, -32803},
};

// Keeps one server for a whole suite instead of one per row. gtest runs the set-up for Features
// and again for the derived FeatureRows, and the static pointers hold the pair of the suite now
// running. The requests change no document (rename just returns edits), so rows do not depend on
// their order.
class Features : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        workspace_ = new Workspace;
        // This source is never opened by the client, so the server has to read it from disk; it is
        // there before the sources that include it are opened.
        workspace_->write("defs.inc", DEFS);
        workspace_->write("main.asm", MAIN);
        client_ = new Client(workspace_->root());
        start(*client_, *workspace_);
        open(*client_, *workspace_, "main.asm", MAIN);
        // Not written to disk: the server knows this source only from the text sent here.
        open(*client_, *workspace_, "scratch.asm", SCRATCH);
    }
    static void TearDownTestSuite() {
        // The client goes first: its destructor ends the server, whose working directory is the
        // workspace removed next.
        delete client_;
        delete workspace_;
    }
    static Workspace* workspace_;
    static Client* client_;
};
Workspace* Features::workspace_ = nullptr;
Client* Features::client_ = nullptr;

class FeatureRows : public Features, public ::testing::WithParamInterface<FeatureCase> {};

TEST_P(FeatureRows, Answer) {
    const FeatureCase& c = GetParam();
    // Static, so the count runs on from row to row and a late answer to one row is not taken for
    // another's. The rows start at 2, clear of the 1000 that start uses on this connection.
    static int id = 1;
    json params = at(*workspace_, c.file, c.line, c.character);
    // This request has no document or position, so the params from at are dropped and the row's
    // query alone is sent.
    if (std::string(c.method) == "workspace/symbol") params = json::object();
    for (const auto& [key, value] : c.extra.items()) params[key] = value;
    const json answer = client_->call(++id, c.method, params);
    ASSERT_FALSE(answer.is_null()) << "no answer";
    if (c.error) {
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_EQ(answer["error"]["code"], c.error);
        return;
    }
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    const std::string summary = c.summary(answer["result"]);
    if (c.within) EXPECT_NE(summary.find(c.expected), std::string::npos) << summary;
    else EXPECT_EQ(summary, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Requests, FeatureRows, ::testing::ValuesIn(FEATURE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Semantic tokens decoded to "line:column:length:type" for the lines named.
TEST_F(Features, SemanticTokensOfAStatementAndAMacroLine) {
    const json answer = client_->call(900, "textDocument/semanticTokens/full",
                                      {{"textDocument", {{"uri", workspace_->uri("main.asm")}}}});
    const json& data = answer["result"]["data"];
    ASSERT_EQ(data.size() % 5, 0u);
    // The legend, as initialize gave it, names the types.
    const std::vector<std::string> legend = {"keyword", "macro",     "variable", "label",    "number",
                                             "string",  "comment",   "parameter", "function", "operator"};
    std::map<int, std::vector<std::string>> lines;
    int line = 0, column = 0;
    for (size_t i = 0; i < data.size(); i += 5) {
        const int delta_line = data[i], delta_column = data[i + 1];
        column = delta_line ? delta_column : column + delta_column;
        line += delta_line;
        lines[line].push_back(std::to_string(column) + ":" + std::to_string(data[i + 2].get<int>()) + ":" +
                              legend.at(data[i + 3].get<size_t>()));
    }
    EXPECT_EQ(join(lines[0]), "0:6:comment");
    EXPECT_EQ(join(lines[1]), "0:8:macro 9:10:string");
    EXPECT_EQ(join(lines[3]), "0:4:label 4:1:operator 8:3:keyword 18:1:operator 20:2:parameter");
    EXPECT_EQ(join(lines[7]), "0:5:label 5:1:operator 8:3:keyword 14:4:variable 18:1:operator");
    EXPECT_EQ(join(lines[8]), "8:5:function 14:1:number");
}

// The order of the token types matters as well as their names, since token data refers to them by
// index. The semantic token test repeats the list, so the two must change together.
TEST(Initialize, NamesTheLegendAndTheCapabilities) {
    Workspace workspace;
    Client client(workspace.root());
    const json answer = start(client, workspace, {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}});
    const json& capabilities = answer["result"]["capabilities"];
    EXPECT_EQ(capabilities["positionEncoding"], "utf-8");
    EXPECT_EQ(capabilities["semanticTokensProvider"]["legend"]["tokenTypes"],
              json({"keyword", "macro", "variable", "label", "number", "string", "comment", "parameter", "function",
                    "operator"}));
    for (const char* provider : {"definitionProvider", "referencesProvider", "hoverProvider", "completionProvider",
                                 "documentSymbolProvider", "workspaceSymbolProvider", "inlayHintProvider",
                                 "renameProvider"})
        EXPECT_TRUE(capabilities.contains(provider)) << provider;
}

// With byte columns agreed, the column after the wide characters is the byte offset.
TEST(PositionEncoding, ByteColumnsWhenTheClientOffersThem) {
    Workspace workspace;
    workspace.write("defs.inc", DEFS);
    Client client(workspace.root());
    start(client, workspace, {{"general", {{"positionEncodings", {"utf-8"}}}}});
    open(client, workspace, "scratch.asm", SCRATCH);
    // Column 25 is inside LIMIT when counted in bytes: the two wide characters take 2 and 4 bytes
    // against 1 and 2 UTF-16 units, so LIMIT moves by 3, from 21-26 to 24-29.
    json params = at(workspace, "scratch.asm", 4, 25);
    params["context"] = {{"includeDeclaration", false}};
    const json answer = client.call(2, "textDocument/references", params);
    EXPECT_EQ(locations(answer["result"]), "scratch.asm:4:24-29");
}

}  // namespace

// The server's plain parts as tables: framing, columns, document edits, the workspace file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents.h"
#include "positions.h"
#include "transport.h"
#include "workspace.h"

namespace {

using tev::lsp::Encoding;
using tev::lsp::MessageReader;

// What the reader makes of a stream fed in pieces: 'M<body>' per message, 'X' per drop.
std::string read_all(const std::vector<std::string>& pieces) {
    // One reader lives through all the pieces, so a header or body cut between two of them has to
    // be carried over from one feed to the next.
    MessageReader reader;
    std::string seen, body;
    for (const std::string& piece : pieces) {
        reader.feed(piece.data(), piece.size());
        // Drains the reader after each piece, since one piece may hold several messages: two whole
        // ones in a single piece give "MaMb". Input that is still incomplete adds nothing to the
        // result.
        for (auto got = reader.next(body); got != MessageReader::Result::incomplete; got = reader.next(body))
            seen += got == MessageReader::Result::message ? "M" + body : std::string("X");
    }
    return seen;
}

struct FramingCase {
    const char* name;
    std::vector<std::string> pieces;
    const char* seen;
};

// In length_twice the first block is dropped at its blank line, so reading resumes at
// "zContent-Length: 1". That name is not a length header, so this block is dropped as well, and
// the final "y" stays behind as an unfinished header: "XX". With a negative length no body is
// skipped, and the next header is read at once.
const FramingCase FRAMING_CASES[] = {
    {"one_message", {"Content-Length: 2\r\n\r\n{}"}, "M{}"},
    {"two_in_one_piece", {"Content-Length: 1\r\n\r\naContent-Length: 1\r\n\r\nb"}, "MaMb"},
    {"split_everywhere", {"Cont", "ent-Length:", " 3\r", "\n\r", "\nab", "c"}, "Mabc"},
    {"name_in_any_case_and_other_headers",
     {"content-length: 1\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nx"},
     "Mx"},
    {"bare_line_feeds", {"Content-Length: 1\n\nx"}, "Mx"},
    {"empty_body", {"Content-Length: 0\r\n\r\n"}, "M"},
    {"no_length_then_good", {"Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\ny"}, "XMy"},
    // The body of a dropped block is read as the next header: dropped too.
    {"length_twice", {"Content-Length: 1\r\nContent-Length: 1\r\n\r\nzContent-Length: 1\r\n\r\ny"}, "XX"},
    {"negative_length", {"Content-Length: -1\r\n\r\nContent-Length: 1\r\n\r\ny"}, "XMy"},
    {"line_without_colon", {"Hello\r\n\r\nContent-Length: 1\r\n\r\ny"}, "XMy"},
    {"body_not_yet_whole", {"Content-Length: 5\r\n\r\nab"}, ""},
};

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, CutsTheStream) { EXPECT_EQ(read_all(GetParam().pieces), GetParam().seen); }

INSTANTIATE_TEST_SUITE_P(Reader, Framing, ::testing::ValuesIn(FRAMING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A header line that never ends is dropped, not kept growing; reading goes on after it.
TEST(FramingLimits, EndlessHeaderIsDropped) {
    // Three times the limit without a line end, yet the whole block may be reported only once: the
    // expected text has a single X, although the end of the line and the blank line arrive in
    // later pieces.
    const std::string endless(MessageReader::HEADER_LIMIT * 3, 'h');
    EXPECT_EQ(read_all({endless, "\r\n", "\r\nContent-Length: 1\r\n\r\nq"}), "XMq");
}

// A body beyond the limit is passed over as it arrives, and the next message is read.
TEST(FramingLimits, OversizedBodyIsSkipped) {
    MessageReader reader;
    const std::string header = "Content-Length: " + std::to_string(MessageReader::BODY_LIMIT + 10) + "\r\n\r\n";
    reader.feed(header.data(), header.size());
    std::string body;
    // The drop is reported as soon as the header is read, before a single byte of the body has
    // arrived.
    EXPECT_EQ(reader.next(body), MessageReader::Result::malformed);
    const std::string chunk(1 << 20, 'x');
    // Feeds exactly as many bytes as the header announced, the last chunk being shorter if need
    // be. One byte more or less would shift the start of the next header. While the body passes,
    // the reader must answer incomplete and not report the same drop again.
    for (size_t left = MessageReader::BODY_LIMIT + 10; left > 0;) {
        const size_t n = left < chunk.size() ? left : chunk.size();
        reader.feed(chunk.data(), n);
        left -= n;
        EXPECT_EQ(reader.next(body), MessageReader::Result::incomplete);
    }
    const std::string next = "Content-Length: 2\r\n\r\nok";
    reader.feed(next.data(), next.size());
    ASSERT_EQ(reader.next(body), MessageReader::Result::message);
    EXPECT_EQ(body, "ok");
}

// Columns in UTF-16 units and bytes against a line with two-, three- and four-byte characters.
struct ColumnCase {
    const char* name;
    Encoding encoding;
    // Signed, because a client may send a negative column, which is expected to land on byte 0.
    long long column;
    size_t byte;
};

// The literal is split because a hex escape takes in every hex digit after it, and b, c and d are
// hex digits. Bytes: a 0, é 1-2, b 3, € 4-6, c 7, 😀 8-11, d 12, end 13. In UTF-16 units 😀 takes 5
// and 6, d is 7 and the end is 8.
const std::string LINE = "a\xc3\xa9" "b\xe2\x82\xac" "c\xf0\x9f\x98\x80" "d";  // a é b € c 😀 d

// A column inside a character goes back to its first byte: UTF-16 column 6 is the second half of
// the pair and gives byte 8, and UTF-8 column 5 lies within € and gives byte 4. Columns past the
// end stop at 13, the length of the line.
const ColumnCase COLUMN_CASES[] = {
    {"utf16_start", Encoding::utf16, 0, 0},
    {"utf16_after_two_byte", Encoding::utf16, 2, 3},
    {"utf16_after_three_byte", Encoding::utf16, 4, 7},
    {"utf16_after_surrogate_pair", Encoding::utf16, 7, 12},
    {"utf16_inside_surrogate_pair", Encoding::utf16, 6, 8},
    {"utf16_past_end", Encoding::utf16, 99, 13},
    {"utf16_negative", Encoding::utf16, -3, 0},
    {"utf8_plain", Encoding::utf8, 3, 3},
    {"utf8_inside_character", Encoding::utf8, 5, 4},
    {"utf8_past_end", Encoding::utf8, 99, 13},
};

class Columns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(Columns, ByteOfColumn) {
    const ColumnCase& c = GetParam();
    EXPECT_EQ(tev::lsp::byte_of_column(LINE, c.column, c.encoding), c.byte);
}

INSTANTIATE_TEST_SUITE_P(Positions, Columns, ::testing::ValuesIn(COLUMN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The way back: byte 12 is the d, unit 7 in UTF-16 but 12 in UTF-8. A byte past the end gives the
// line's length in units, 8.
TEST(Positions, ColumnOfByteCountsUnits) {
    EXPECT_EQ(tev::lsp::column_of_byte(LINE, 12, Encoding::utf16), 7);
    EXPECT_EQ(tev::lsp::column_of_byte(LINE, 12, Encoding::utf8), 12);
    EXPECT_EQ(tev::lsp::column_of_byte(LINE, 99, Encoding::utf16), 8);
}

struct UriCase {
    const char* uri;
    // Empty when the URI names no usable local path: another scheme, a host part, or an encoded
    // zero byte.
    const char* path;
};

const UriCase URI_CASES[] = {
    {"file:///home/a/prog.asm", "/home/a/prog.asm"},
    {"file:///home/a%20b/x%2Basm", "/home/a b/x+asm"},
    {"file:///home/a/../b/./c.inc", "/home/b/c.inc"},
    {"file:///home/a/", "/home/a"},
    {"file://server/share/x.asm", ""},
    {"untitled:Untitled-1", ""},
    {"file:///a%00b", ""},
};

TEST(Positions, UrisAndPaths) {
    for (const UriCase& c : URI_CASES) EXPECT_EQ(tev::lsp::uri_to_path(c.uri), c.path) << c.uri;
    EXPECT_EQ(tev::lsp::path_to_uri("/home/a b/x+y.asm"), "file:///home/a%20b/x%2By.asm");
    // A literal percent sign has to be encoded on the way out, or "%x." would be read as a broken
    // escape on the way back.
    EXPECT_EQ(tev::lsp::uri_to_path(tev::lsp::path_to_uri("/t/\xc3\xa9/%x.asm")), "/t/\xc3\xa9/%x.asm");
}

// Edits of a change notification, in order, against "ab\r\ncd\néf\n".
struct EditCase {
    const char* name;
    std::vector<tev::lsp::TextEdit> edits;
    const char* text;
};

// Builds a ranged edit: start line and column, then end line and column, counted from 0. The
// leading false sets it apart from an edit that replaces the whole text, which has true there.
tev::lsp::TextEdit replace(long long l0, long long c0, long long l1, long long c1, const char* text) {
    return {false, l0, c0, l1, c1, text};
}

// The range from 0:1 to 1:1 covers "b", the line break and "c", leaving "ad". A column past the
// line's end stops before "\r\n", and a line past the end means the end of the text. A reversed
// range acts as if its ends were swapped. In in_order the second column counts the "1" that the
// first edit put in.
const EditCase EDIT_CASES[] = {
    {"insert", {replace(1, 1, 1, 1, "X")}, "ab\r\ncXd\n\xc3\xa9" "f\n"},
    {"across_lines", {replace(0, 1, 1, 1, "")}, "ad\n\xc3\xa9" "f\n"},
    {"after_a_two_byte_character", {replace(2, 1, 2, 2, "g")}, "ab\r\ncd\n\xc3\xa9g\n"},
    {"column_past_line_end", {replace(0, 50, 0, 50, "!")}, "ab!\r\ncd\n\xc3\xa9" "f\n"},
    {"line_past_the_end", {replace(9, 0, 9, 3, "z")}, "ab\r\ncd\n\xc3\xa9" "f\nz"},
    {"reversed_range", {replace(1, 2, 0, 0, "")}, "\n\xc3\xa9" "f\n"},
    {"in_order", {replace(0, 0, 0, 0, "1"), replace(0, 1, 0, 1, "2")}, "12ab\r\ncd\n\xc3\xa9" "f\n"},
    {"whole_text_then_range", {{true, 0, 0, 0, 0, "new"}, replace(0, 3, 0, 3, "!")}, "new!"},
};

class Edits : public ::testing::TestWithParam<EditCase> {};

TEST_P(Edits, ApplyInOrder) {
    tev::lsp::DocumentStore store;
    store.open("file:///p.asm", 1, "ab\r\ncd\n\xc3\xa9" "f\n");
    ASSERT_TRUE(store.change("file:///p.asm", 2, GetParam().edits, Encoding::utf16));
    EXPECT_EQ(store.find("file:///p.asm")->text, GetParam().text);
    // Looks the document up by file path instead of URI, and expects the version given with the
    // change, not the one from open.
    EXPECT_EQ(store.find_path("/p.asm")->version, 2);
}

INSTANTIATE_TEST_SUITE_P(Documents, Edits, ::testing::ValuesIn(EDIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Documents, ChangeOfUnopenedDocumentIsRefused) {
    tev::lsp::DocumentStore store;
    // Even an edit that carries the whole text doesn't create a document; it has to be opened
    // first.
    EXPECT_FALSE(store.change("file:///p.asm", 2, {{true, 0, 0, 0, 0, "x"}}, Encoding::utf16));
    store.open("file:///p.asm", 1, "a");
    store.close("file:///p.asm");
    EXPECT_EQ(store.find_path("/p.asm"), nullptr);
}

TEST(WorkspaceFile, MainsDefinesAndIncludeDirectories) {
    const tev::lsp::WorkspaceConfig config = tev::lsp::parse_workspace("/w",
                                                                       "# boards\n"
                                                                       "main = src/a.asm BOARD=1 FAST\n"
                                                                       "  main=src/b.asm  \n"
                                                                       "define = CLOCK=8000000\n"
                                                                       "include = ../shared\n"
                                                                       "; old\n"
                                                                       "colour = red\n"
                                                                       "main = c.asm 9X\n"
                                                                       "define =\n"
                                                                       "include\n");
    // Two of the three main lines count: the one for c.asm is left out altogether because of its
    // bad define. This must hold before the entries are indexed.
    ASSERT_EQ(config.mains.size(), 2u);
    EXPECT_EQ(config.mains[0].path, "/w/src/a.asm");
    // The shared define comes first and reaches both mains, although its line stands below theirs.
    // A name without a value, such as FAST, is defined as 1.
    const std::vector<tev::lsp::Define> a = {{"CLOCK", "8000000"}, {"BOARD", "1"}, {"FAST", "1"}};
    EXPECT_EQ(config.mains[0].defines, a);
    EXPECT_EQ(config.mains[1].path, "/w/src/b.asm");
    const std::vector<tev::lsp::Define> b = {{"CLOCK", "8000000"}};
    EXPECT_EQ(config.mains[1].defines, b);
    // Relative directories start from the workspace root, so "../shared" seen from "/w" becomes
    // "/shared".
    EXPECT_EQ(config.include_dirs, std::vector<std::string>{"/shared"});
    // Line numbers count from 1 and include comment lines. A key with nothing after the equals
    // sign gets the same message as a line without one, and reading goes on after each problem.
    const std::vector<std::string> problems = {"7: unknown key \"colour\"", "8: bad define in \"c.asm 9X\"",
                                               "9: expected key = value", "10: expected key = value"};
    EXPECT_EQ(config.problems, problems);
}

}  // namespace

// The buffered source reader: lines as a text-mode reader gives them, wherever the buffer ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "source_file.h"
#include "streams.h"

namespace tev::test {
namespace {

// Opens `text` as a source file; the file is gone once the stream closes.
SourceFile open_text(const std::string& text) {
    char name[] = "/tmp/tevasm-source-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    unlink(name);
    lseek(fd, 0, SEEK_SET);
    return SourceFile(fd);
}

// Every piece gets hands out with room for `size` - 1 bytes, to the end.
std::vector<std::string> pieces(SourceFile& f, int size = 512) {
    std::vector<std::string> out;
    std::vector<char> buf(static_cast<size_t>(size));
    long n;
    while ((n = f.gets(buf.data(), size)) >= 0) out.emplace_back(buf.data(), static_cast<size_t>(n));
    return out;
}

struct GetsRow {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

class SourceLines : public ::testing::TestWithParam<GetsRow> {};

TEST_P(SourceLines, ComeOutAsATextReaderGivesThem) {
    SourceFile f = open_text(GetParam().text);
    EXPECT_EQ(pieces(f), GetParam().expected);
    EXPECT_TRUE(f.at_end());
}

const std::string x510(510, 'x'), x511(511, 'x');

INSTANTIATE_TEST_SUITE_P(
    Reader, SourceLines,
    ::testing::Values(GetsRow{"cr_lf_is_one_lf", "ab\r\ncd\n", {"ab\n", "cd\n"}},
                      GetsRow{"lone_cr_stays", "a\rb\n", {"a\rb\n"}},
                      GetsRow{"last_line_without_end", "end", {"end"}},
                      // CR LF behind 510 characters still fits the room as one LF.
                      GetsRow{"cr_lf_just_fits", x510 + "\r\n", {x510 + "\n"}},
                      GetsRow{"cr_lf_beyond_the_room", x511 + "\r\nz\n", {x511, "\n", "z\n"}},
                      GetsRow{"lf_beyond_the_room", x511 + "\nz\n", {x511, "\n", "z\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SourceFile, ManyBuffersOfMixedLinesReadLikeTheTextModel) {
    // Lines of every awkward length, LF and CR LF in turn, over several buffer fills.
    const size_t lengths[] = {0, 1, 9, 509, 510, 511, 512, 600, 37};
    std::string text;
    std::vector<std::string> wanted;
    for (size_t i = 0; text.size() < 3 * SourceFile::BUFFER_SIZE; ++i) {
        const std::string body(lengths[i % 9], static_cast<char>('a' + i % 26));
        const bool crlf = i % 2 == 1;
        text += body + (crlf ? "\r\n" : "\n");
        // The model: the line with its line end as one LF, cut into pieces of 511.
        const std::string line = body + "\n";
        for (size_t at = 0; at < line.size(); at += 511) wanted.push_back(line.substr(at, 511));
    }
    SourceFile f = open_text(text);
    EXPECT_EQ(pieces(f), wanted);
}

TEST(SourceFile, SkipLineCrossesRefillsAndRewindStartsOver) {
    const std::string longest(3 * SourceFile::BUFFER_SIZE, 'q');
    SourceFile f = open_text(longest + "\nnext\n");
    char buf[512];
    EXPECT_EQ(f.gets(buf, sizeof buf), 511);
    EXPECT_EQ(f.skip_line(), '\n');
    EXPECT_EQ(f.gets(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "next\n");
    EXPECT_EQ(f.gets(buf, sizeof buf), -1);
    EXPECT_TRUE(f.at_end());
    f.rewind();
    EXPECT_EQ(f.gets(buf, sizeof buf), 511);
    EXPECT_FALSE(f.at_end());
}

// Lines taken in place where the stream offers them, read with gets where it does not:
// together they must give back the text byte for byte, over every buffer fill.
std::string read_mixing_peeks(Stream& s, size_t limit) {
    std::string out;
    char buf[512];
    for (;;) {
        size_t n = 0;
        if (const char* line = s.peek_line(limit, n)) {
            EXPECT_LE(n, limit);
            EXPECT_EQ(line[n - 1], '\n');
            out.append(line, n);
            s.consume(n);
            continue;
        }
        const long got = s.gets(buf, sizeof buf);
        if (got < 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    EXPECT_TRUE(s.at_end());
    return out;
}

TEST(SourceFile, LinesTakenInPlaceAndReadWithGetsGiveTheTextBack) {
    const size_t lengths[] = {0, 1, 9, 478, 479, 480, 511, 600, 37, 4000};
    std::string text;
    for (size_t i = 0; text.size() < 3 * SourceFile::BUFFER_SIZE; ++i)
        text += std::string(lengths[i % 10], static_cast<char>('a' + i % 26)) + "\n";
    text += "last line without its end";
    SourceFile file = open_text(text);
    EXPECT_EQ(read_mixing_peeks(file, 480), text);
    MemoryStream memory(std::make_shared<std::string>(text));
    EXPECT_EQ(read_mixing_peeks(memory, 480), text);
}

}  // namespace
}  // namespace tev::test

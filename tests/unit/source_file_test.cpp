// The buffered source reader: lines as a text-mode reader gives them, wherever the buffer ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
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

// Lines of every awkward length, LF and CR LF in turn, over several blocks, with the
// model of what gets hands out: each line with its line end as one LF, cut into pieces
// of 511, and the file offset behind each piece.
struct MixedText {
    std::string text;
    std::vector<std::string> pieces;
    std::vector<long> ends;
};

MixedText mixed_text() {
    const size_t lengths[] = {0, 1, 9, 509, 510, 511, 512, 600, 37};
    MixedText m;
    for (size_t i = 0; m.text.size() < 3 * SourceFile::BUFFER_SIZE; ++i) {
        const std::string body(lengths[i % 9], static_cast<char>('a' + i % 26));
        const bool crlf = i % 2 == 1;
        const long start = static_cast<long>(m.text.size());
        m.text += body + (crlf ? "\r\n" : "\n");
        const std::string line = body + "\n";
        for (size_t at = 0; at < line.size(); at += 511) {
            m.pieces.push_back(line.substr(at, 511));
            const bool last = at + 511 >= line.size();
            m.ends.push_back(start + static_cast<long>(std::min(at + 511, line.size())) + (last && crlf ? 1 : 0));
        }
    }
    return m;
}

TEST(SourceFile, ManyBuffersOfMixedLinesReadLikeTheTextModel) {
    const MixedText m = mixed_text();
    SourceFile f = open_text(m.text);
    std::vector<std::string> got;
    std::vector<long> ends;
    char buf[512];
    long n;
    while ((n = f.gets(buf, sizeof buf)) >= 0) {
        got.emplace_back(buf, static_cast<size_t>(n));
        ends.push_back(f.tell());
    }
    EXPECT_EQ(got, m.pieces);
    EXPECT_EQ(ends, m.ends);
    EXPECT_TRUE(f.at_end());
}

TEST(SourceFile, SeeksWhileTheNextBlockIsReadLandWhereTellSaid) {
    const MixedText m = mixed_text();
    SourceFile f = open_text(m.text);
    char buf[512];
    // Every piece read from a position told before, taken in an order that jumps back and
    // forth across the blocks. Each jump comes while the block behind the current one is
    // being read, or, after a pause, once it has been read.
    const size_t count = m.pieces.size();
    for (size_t k = 0; k < count; k += 1 + k / 4) {
        const size_t i = k % 2 ? k : count - 1 - k;
        if (k % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(f.seek(i == 0 ? 0 : m.ends[i - 1], SEEK_SET), 0);
        ASSERT_GE(f.gets(buf, sizeof buf), 0) << "piece " << i;
        ASSERT_EQ(buf, m.pieces[i]) << "piece " << i;
        ASSERT_EQ(f.tell(), m.ends[i]) << "piece " << i;
        if (i + 1 < count) {
            ASSERT_GE(f.gets(buf, sizeof buf), 0);
            ASSERT_EQ(buf, m.pieces[i + 1]) << "piece " << i + 1;
        }
    }
    ASSERT_EQ(f.seek(m.ends[count - 2] - static_cast<long>(m.text.size()), SEEK_END), 0);
    EXPECT_EQ(f.gets(buf, sizeof buf), static_cast<long>(m.pieces.back().size()));
    EXPECT_EQ(f.gets(buf, sizeof buf), -1);
    EXPECT_TRUE(f.at_end());
    // Back from the middle of the second block, and on from there by an offset.
    ASSERT_EQ(f.seek(m.ends[count / 2], SEEK_SET), 0);
    ASSERT_GE(f.gets(buf, sizeof buf), 0);
    f.rewind();
    EXPECT_EQ(f.tell(), 0);
    ASSERT_GE(f.gets(buf, sizeof buf), 0);
    EXPECT_EQ(buf, m.pieces[0]);
    ASSERT_EQ(f.seek(m.ends[count / 3] - m.ends[0], SEEK_CUR), 0);
    ASSERT_GE(f.gets(buf, sizeof buf), 0);
    EXPECT_EQ(buf, m.pieces[count / 3 + 1]);
}

struct EndRow {
    const char* name;
    size_t size;  // of the whole file
    bool last_line_ends;
};

class SourceEnds : public ::testing::TestWithParam<EndRow> {};

// Every line comes out, the last one too, and the end is seen as the end.
TEST_P(SourceEnds, WhereverTheFileEndsAgainstTheBlocks) {
    const EndRow& row = GetParam();
    std::string text;
    std::vector<std::string> wanted;
    while (text.size() < row.size) {
        std::string line(std::min<size_t>(99, row.size - text.size() - 1), static_cast<char>('a' + wanted.size() % 26));
        line += text.size() + line.size() + 1 < row.size || row.last_line_ends ? '\n' : 'z';
        text += line;
        wanted.push_back(line);
    }
    SourceFile f = open_text(text);
    EXPECT_EQ(pieces(f), wanted);
    EXPECT_TRUE(f.at_end());
    EXPECT_EQ(f.tell(), static_cast<long>(row.size));
}

constexpr size_t kBlock = SourceFile::BUFFER_SIZE;

INSTANTIATE_TEST_SUITE_P(Reader, SourceEnds,
                         ::testing::Values(EndRow{"empty", 0, true}, EndRow{"one_block_less_one", kBlock - 1, true},
                                           EndRow{"one_block", kBlock, true},
                                           EndRow{"one_block_open_line", kBlock, false},
                                           EndRow{"one_block_and_one", kBlock + 1, false},
                                           EndRow{"two_blocks", 2 * kBlock, true},
                                           EndRow{"two_blocks_open_line", 2 * kBlock, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SourceFile, AReadErrorInTheBlockReadAheadEndsTheLinesAsFailed) {
    // The process's own memory read as a file: lines in one and a half blocks, then
    // nothing mapped, which reads as an error in the middle of the second block.
    constexpr size_t kText = SourceFile::BUFFER_SIZE + SourceFile::BUFFER_SIZE / 2;
    void* mapped =
        mmap(nullptr, 2 * SourceFile::BUFFER_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* text = static_cast<char*>(mapped);
    ASSERT_EQ(munmap(text + kText, 2 * SourceFile::BUFFER_SIZE - kText), 0);
    std::vector<std::string> wanted;
    for (size_t at = 0; at < kText; at += 64) {
        std::string line(63, static_cast<char>('a' + wanted.size() % 26));
        line += '\n';
        std::memcpy(text + at, line.data(), line.size());
        wanted.push_back(line);
    }
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    if (fd < 0 || ::lseek(fd, reinterpret_cast<off_t>(text), SEEK_SET) < 0) {
        if (fd >= 0) ::close(fd);
        munmap(text, kText);
        GTEST_SKIP() << "this system does not show a process its own memory";
    }
    {
        SourceFile f(fd);
        EXPECT_EQ(pieces(f), wanted);
        EXPECT_FALSE(f.at_end());
    }
    munmap(text, kText);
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
        size_t held = 0;
        const char* bytes = s.peek(limit, held);
        if (!bytes) return out + "(peek refused)";
        EXPECT_EQ(bytes[held], '\0');
        const void* lf = std::memchr(bytes, '\n', std::min(held, limit));
        if (lf) {
            const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - bytes) + 1;
            out.append(bytes, n);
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

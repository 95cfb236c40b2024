// An output file written behind the run: its bytes land in order and where the stream
// stood, whatever is still in flight, and a failed write is still seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "streams.h"

namespace tev::test {
namespace {

constexpr long kBlock = static_cast<long>(WriteBehindFile::BLOCK_SIZE);

// Calls on the stream: `n` fresh bytes in small write()s, in one write(), in small
// append()s, in pieces filled in place or lent in one piece; seek by `n` from `origin`;
// rewind(); tell(); flush() with the file read back at once.
struct Step {
    char op;  // 'w', 'W', 'a', 'p', 'l'; 's', 'r', 't', 'f'
    long n;
    int origin = SEEK_SET;
};

struct OrderCase {
    const char* name;
    std::vector<Step> steps;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

// The file as it must be: its bytes and the position the next ones go to.
struct Model {
    std::string bytes;
    long at = 0;
    uint32_t seed = 1;

    // Bytes that never repeat in step with a block, so a block out of place shows.
    std::string fresh(long n) {
        std::string s(static_cast<size_t>(n), '\0');
        for (char& c : s) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        return s;
    }
    void put(const std::string& s) {
        if (bytes.size() < static_cast<size_t>(at) + s.size()) bytes.resize(static_cast<size_t>(at) + s.size());
        bytes.replace(static_cast<size_t>(at), s.size(), s);
        at += static_cast<long>(s.size());
    }
};

std::string read_back(int fd) {
    std::string text;
    char block[65536];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd, block, sizeof block, at)) > 0; at += n)
        text.append(block, static_cast<size_t>(n));
    return text;
}

class WriteBehindOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WriteBehindOrder, BytesLandWhereTheStreamStood) {
    std::FILE* scratch = std::tmpfile();
    ASSERT_NE(scratch, nullptr);
    const int reader = fileno(scratch);
    WriteBehindFile f(::dup(reader));
    Model m;
    // Bytes lent stay until the stream says it wrote them; then they are written over,
    // so that bytes written late would land wrong.
    // They are made first: making them takes longer than writing them.
    std::vector<std::string> lent;
    for (const Step& s : GetParam().steps)
        if (s.op == 'l') lent.push_back(m.fresh(s.n));
    size_t lent_count = 0;
    auto spoil = [&lent](size_t count) {
        for (size_t k = 0; k < count; ++k) lent[k].assign(lent[k].size(), '#');
    };
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (s.op == 'l') {
            const std::string& bytes = lent[lent_count++];
            ASSERT_TRUE(f.lend(bytes.data(), bytes.size()));
            m.put(bytes);
            spoil(lent_count - 1);
            continue;
        }
        if (s.op == 'w' || s.op == 'W' || s.op == 'a' || s.op == 'p') {
            const long each = s.op == 'W' ? s.n : 97;
            for (long done = 0; done < s.n; done += each) {
                const std::string bytes = m.fresh(std::min(each, s.n - done));
                if (s.op == 'w' || s.op == 'W') {
                    f.write(bytes.data(), bytes.size());
                } else if (s.op == 'a') {
                    f.append(bytes.data(), bytes.size());
                } else {
                    OutputPiece<97> piece(f);
                    bytes.copy(piece.begin(), bytes.size());
                    piece.done(piece.begin() + bytes.size());
                }
                m.put(bytes);
            }
        } else if (s.op == 's') {
            ASSERT_EQ(f.seek(s.n, s.origin), 0);
            m.at = (s.origin == SEEK_SET ? 0 : s.origin == SEEK_CUR ? m.at : static_cast<long>(m.bytes.size())) + s.n;
        } else if (s.op == 'r') {
            f.rewind();
            m.at = 0;
        } else if (s.op == 't') {
            EXPECT_EQ(f.tell(), m.at);
        } else {
            ASSERT_TRUE(f.flush());
            ASSERT_EQ(read_back(reader), m.bytes);
        }
        // Each of these waited for what was in flight; a write does not.
        if (std::string("srtf").find(s.op) != std::string::npos) spoil(lent_count);
    }
    ASSERT_TRUE(f.close());
    EXPECT_EQ(read_back(reader), m.bytes);
    std::fclose(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WriteBehindOrder,
    ::testing::Values(
        OrderCase{"small_writes_across_many_blocks", {{'w', 5 * kBlock + 11}}},
        OrderCase{"appends_and_pieces_across_blocks", {{'a', 2 * kBlock + 5}, {'p', 2 * kBlock + 7}, {'w', 3}}},
        OrderCase{"a_block_filled_exactly_then_more", {{'W', kBlock}, {'W', kBlock}, {'W', 1}, {'t', 0}}},
        OrderCase{"one_write_larger_than_every_block", {{'w', 10}, {'W', 3 * kBlock + 5}, {'w', 10}}},
        // The object file's way: a header patched after the records.
        OrderCase{"seek_back_while_blocks_are_in_flight",
                  {{'W', 26}, {'w', 3 * kBlock + 1}, {'s', 4}, {'W', 4}, {'s', 0, SEEK_END}, {'w', 40}}},
        OrderCase{"seek_from_the_current_position", {{'w', 2 * kBlock + 100}, {'s', -50, SEEK_CUR}, {'w', 20}}},
        OrderCase{"rewound_and_written_over", {{'w', 3 * kBlock}, {'r', 0}, {'w', kBlock + 3}, {'t', 0}}},
        OrderCase{"tell_with_blocks_in_flight", {{'w', 2 * kBlock + 9}, {'t', 0}, {'w', kBlock}, {'t', 0}}},
        OrderCase{"flush_puts_every_byte_in_the_file", {{'w', 2 * kBlock + 9}, {'f', 0}, {'w', kBlock - 9}, {'f', 0}}},
        OrderCase{"lent_pieces_between_writes",
                  {{'w', kBlock + 5}, {'l', 2 * kBlock}, {'l', 7}, {'w', 30}, {'l', kBlock}, {'l', 3}, {'f', 0}, {'w', 9}}},
        // Large pieces take a while to write: one that went out late would be written over.
        OrderCase{"lent_pieces_one_after_another",
                  {{'l', 8 * kBlock}, {'l', 8 * kBlock}, {'l', 1}, {'l', 8 * kBlock + 1}, {'l', 8 * kBlock}, {'t', 0}}},
        OrderCase{"lent_after_a_seek_back", {{'w', 3 * kBlock}, {'s', 10}, {'l', kBlock + 3}, {'t', 0}, {'w', 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    long room;  // bytes the file takes; -1: none (a full device)
    long size;
    bool flushed;  // else the failure must show in close()
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteBehindFailure : public ::testing::TestWithParam<FailureCase> {};

// The failure shows in flush() or close() wherever it happened: in the block still
// on hand, in one the stream's thread wrote early on, or in the last one in flight.
TEST_P(WriteBehindFailure, AFailedWriteFailsFlushOrClose) {
    const FailureCase& c = GetParam();
    int fd;
    std::FILE* scratch = nullptr;
    rlimit before{};
    if (c.room < 0) {
        fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            GTEST_SKIP() << "no /dev/full";
        }
    } else {
        scratch = std::tmpfile();
        ASSERT_NE(scratch, nullptr);
        fd = ::dup(fileno(scratch));
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        if (before.rlim_max != RLIM_INFINITY && before.rlim_max < static_cast<rlim_t>(c.room)) {
            GTEST_SKIP() << "the file size limit is lower already";
        }
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(c.room), before.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    bool flushed = true, closed;
    {
        WriteBehindFile f(fd);
        const std::string bytes(static_cast<size_t>(c.size), 'x');
        f.write(bytes.data(), bytes.size());
        if (c.flushed) flushed = f.flush();
        closed = f.close();
    }
    if (scratch) {
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, SIG_DFL);
        std::fclose(scratch);
    }
    if (c.flushed) {
        EXPECT_FALSE(flushed);
    }
    EXPECT_FALSE(closed);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, WriteBehindFailure,
    ::testing::Values(FailureCase{"device_full_within_the_first_block", -1, 10, true},
                      FailureCase{"device_full_within_the_first_block_closed", -1, 10, false},
                      FailureCase{"device_full_over_many_blocks", -1, 3 * kBlock + 1, true},
                      FailureCase{"device_full_over_many_blocks_closed", -1, 3 * kBlock + 1, false},
                      // The first block fits; the second, handed over by flush(), does not.
                      FailureCase{"file_full_in_the_last_block", kBlock + kBlock / 2, 2 * kBlock, true},
                      FailureCase{"file_full_in_the_last_block_closed", kBlock + kBlock / 2, 2 * kBlock, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tev::test

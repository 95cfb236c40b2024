// Pass 2 in chunks gives what pass 2 in one piece gives, byte for byte, and is used
// where the source allows it.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <memory>
#include <string>

#include "core_fixture.h"

namespace {

// How pass 2 runs for a source.
enum class Pass2 {
    chunks,     // in chunks from its start to its end
    resumed,    // in chunks, and in one piece from the first that does not end as planned
    one_piece,  // in one piece: the source does not allow chunks, or the first fails
};

struct Row {
    const char* name;
    std::map<std::string, std::string> files;  // t.asm and what it includes
    Pass2 pass2;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const char kDefs[] =
    ".equ  PORT = 0x18\n"
    ".def  temp = r16\n"
    ".set  acc = 0\n"
    ".macro wait\n"
    "lp:    dec   @0\n"
    "       brne  lp\n"
    ".endm\n";

const Row kRows[] = {
    {"program",
     {{"t.asm",
       ".include \"defs.inc\"\n"
       "; a comment\n"
       "start:  ldi   temp, 1\n"
       "        out   PORT, temp\n"
       "\n"
       "        wait  r17\n"
       ".set    acc = acc + 3\n"
       "        ldi   r18, acc\n"
       "        rjmp  lp\n"
       ".nolist\n"
       "        nop\n"
       ".list\n"
       "        .dw   1, 2, start\n"
       "        .db   \"ab\", 3\n"
       ".eseg\n"
       "        .db   5, 6\n"
       ".cseg\n"
       "        wait  r19\n"
       "        rjmp  start\n"},
      {"defs.inc", kDefs}},
     Pass2::chunks},
    {"warnings in pass 2",
     {{"t.asm", "        ldi   r16, 300\n        nop\n        .dw 70000\n        nop\n"}},
     Pass2::chunks},
    {"first .set reads itself",
     {{"t.asm", ".set n = n + 1\n        ldi   r16, n\n.set n = n + 1\n        ldi   r17, n\n        nop\n"}},
     Pass2::one_piece},
    {"code in the data segment",
     {{"t.asm", "        nop\n        nop\n.dseg\n        nop\n        nop\n"}},
     Pass2::resumed},
    {"macro body with an include",
     {{"t.asm", ".macro m\n        nop\n.include \"x.inc\"\n.endm\n        m\n        nop\n        nop\n"},
      {"x.inc", "        inc r30\n"}},
     Pass2::resumed},
    {"conditional in a macro",
     {{"t.asm", ".macro m\n.if @0\n        nop\n.endif\n.endm\n        m 1\n        nop\n        m 0\n        nop\n"}},
     Pass2::one_piece},
};

// The exit status, the console, the messages and every output of two runs are the same.
void expect_same_run(const tev::test::AssemblyRun& chunked, const tev::test::AssemblyRun& one) {
    EXPECT_EQ(chunked.exit_status, one.exit_status);
    EXPECT_EQ(chunked.console, one.console);
    EXPECT_EQ(chunked.messages, one.messages);
    for (const char* name : {"t.lst", "t.rom", "t.obj", "t.eep"}) {
        ASSERT_EQ(chunked.fs.exists(name), one.fs.exists(name)) << name;
        if (one.fs.exists(name)) {
            EXPECT_EQ(chunked.file(name), one.file(name)) << name;
        }
    }
}

std::string test_name(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

class ChunkedPass : public ::testing::TestWithParam<Row> {};

TEST_P(ChunkedPass, GivesWhatOnePieceGives) {
    const Row& row = GetParam();
    const auto one = tev::test::assemble_sources(row.files, tev::FMT_INTEL);
    const auto chunked = tev::test::assemble_sources(row.files, tev::FMT_INTEL, 0, 8, 1);
    EXPECT_EQ(one->pass2_chunks, 0);
    EXPECT_EQ(chunked->pass2_chunks > 0, row.pass2 != Pass2::one_piece) << chunked->pass2_chunks;
    EXPECT_EQ(chunked->pass2_resumed, row.pass2 == Pass2::resumed);
    expect_same_run(*chunked, *one);
}

INSTANTIATE_TEST_SUITE_P(Sources, ChunkedPass, ::testing::ValuesIn(kRows), [](const auto& info) { return test_name(info.param.name); });

// The images of the chunks are written after them, their program words taken in runs:
// records cut across chunks, address gaps, a 64 KB window and EEPROM bytes at the
// address the program words reach come out as in one piece, in every format.
TEST(ChunkedImages, GiveWhatOnePieceGives) {
    const std::map<std::string, std::string> files = {{"t.asm",
                                                        ".eseg\n"
                                                        ".org  2\n"
                                                        ".cseg\n"
                                                        "        nop\n"
                                                        "        ldi   r16, 1\n"
                                                        ".eseg\n"
                                                        "        .db   1, 2\n"
                                                        ".cseg\n"
                                                        "        rjmp  0\n"
                                                        "        .dw   1, 2, 3\n"
                                                        "        nop\n"
                                                        ".org  0x20\n"
                                                        "        nop\n"
                                                        "        nop\n"
                                                        ".eseg\n"
                                                        "        .db   3\n"
                                                        ".cseg\n"
                                                        "        nop\n"
                                                        ".org  0x7FFB\n"
                                                        "        nop\n"
                                                        "        .dw   4, 5, 6, 7, 8\n"
                                                        "        nop\n"
                                                        "        .dw   9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20\n"
                                                        ".org  0x10\n"
                                                        "        nop\n"}};
    for (int16_t format : {tev::FMT_INTEL, tev::FMT_MOTOROLA, tev::FMT_GENERIC}) {
        const auto one = tev::test::assemble_sources(files, format);
        const auto chunked = tev::test::assemble_sources(files, format, 0, 8, 4);
        EXPECT_GT(chunked->pass2_chunks, 2) << format;
        EXPECT_EQ(chunked->exit_status, one->exit_status) << format;
        for (const char* name : {"t.rom", "t.eep"}) EXPECT_EQ(chunked->file(name), one->file(name)) << name << " " << format;
    }
}

// Chunks set going while pass 1 reads on see the run as pass 1 had it where they were
// forked (in chunks of one line, the first such batch after line 9). What pass 1 changes
// further down and such a chunk read makes the run start the chunk again; the outputs
// are those of one piece either way.
// How the chunks set going early end up.
enum class Early {
    kept,      // all used as they were
    redone,    // the one that read what changed started again, the others used
    all_redone,  // what changed concerns every line: all started again
    none,      // pass 2 goes in one piece
};

struct EarlyRow {
    const char* name;
    std::string head, tail;  // lines before and after 40 plain ones
    Early early;
};

void PrintTo(const EarlyRow& row, std::ostream* os) { *os << row.name; }

const EarlyRow kEarlyRows[] = {
    {"nothing read changes", "start:  ldi   r16, 1\n", "        rjmp  start\n", Early::kept},
    {"a label further down", "        rjmp  far\n", "far:    nop\n", Early::redone},
    {"a constant further down", "        ldi   r16, LATE\n", ".equ    LATE = 7\n", Early::redone},
    {"a .set read before its line, set again further down",
     "        ldi   r16, v\n.set    v = 1\n        ldi   r17, v\n", ".set    v = 2\n        ldi   r18, v\n",
     Early::redone},
    {"a .set set before it is read", ".set    v = 1\n        ldi   r17, v\n", ".set    v = 2\n        ldi   r18, v\n",
     Early::kept},
    {"a device named further down", "        lpm   r0, Z\n", ".device ka1\n", Early::all_redone},
    {"the listing switched off further down", "        nop\n", ".nolist\n        nop\n", Early::all_redone},
    {"listed macro expansions further down", ".macro m\n        inc   r16\n.endm\n        m\n", ".listmac\n        m\n",
     Early::all_redone},
    // The expansion's label is not entered: the name is taken further down.
    {"a macro's label named further down", ".macro m\nlp:     dec   r16\n        brne  lp\n.endm\n        m\n",
     "lp:     nop\n        rjmp  lp\n", Early::redone},
    // Pass 1's own warning goes to the listing before anything of pass 2: what the chunks
    // wrote is cut back and written again behind it.
    {"a warning of pass 1 further down", ".device ka2\n", ".device ka3\n", Early::kept},
    {"an error of pass 1 further down", "        nop\n", ".equ    BAD = NOWHERE + 1\n", Early::none},
    // The first batch is forked while pass 1 reads the include.
    {"forked inside an include", ".include \"x.inc\"\n", "", Early::kept},
};

class EarlyChunks : public ::testing::TestWithParam<EarlyRow> {};

TEST_P(EarlyChunks, GiveWhatOnePieceGives) {
    const EarlyRow& row = GetParam();
    std::string source = row.head;
    for (int i = 0; i < 40; ++i) source += "        sbi   0x18, " + std::to_string(i % 8) + "\n";
    source += row.tail;
    std::string include;
    for (int i = 0; i < 20; ++i) include += "        inc   r" + std::to_string(i) + "\n";
    const std::map<std::string, std::string> files = {{"t.asm", source}, {"x.inc", include}};
    const auto one = tev::test::assemble_sources(files, tev::FMT_INTEL);
    const auto chunked = tev::test::assemble_sources(files, tev::FMT_INTEL, 0, 8, 1);
    EXPECT_EQ(chunked->pass2_chunks > 0, row.early != Early::none);
    EXPECT_EQ(chunked->pass2_early > 0, row.early == Early::kept || row.early == Early::redone)
        << chunked->pass2_early;
    EXPECT_EQ(chunked->pass2_redone > 0, row.early == Early::redone || row.early == Early::all_redone)
        << chunked->pass2_redone;
    expect_same_run(*chunked, *one);
}

INSTANTIATE_TEST_SUITE_P(Sources, EarlyChunks, ::testing::ValuesIn(kEarlyRows), [](const auto& info) { return test_name(info.param.name); });

}  // namespace

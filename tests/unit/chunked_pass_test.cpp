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

class ChunkedPass : public ::testing::TestWithParam<Row> {};

TEST_P(ChunkedPass, GivesWhatOnePieceGives) {
    const Row& row = GetParam();
    const auto one = tev::test::assemble_sources(row.files, tev::FMT_INTEL);
    const auto chunked = tev::test::assemble_sources(row.files, tev::FMT_INTEL, 0, 8, 1);
    EXPECT_EQ(one->pass2_chunks, 0);
    EXPECT_EQ(chunked->pass2_chunks > 0, row.pass2 != Pass2::one_piece) << chunked->pass2_chunks;
    EXPECT_EQ(chunked->pass2_resumed, row.pass2 == Pass2::resumed);
    EXPECT_EQ(chunked->exit_status, one->exit_status);
    EXPECT_EQ(chunked->console, one->console);
    EXPECT_EQ(chunked->messages, one->messages);
    for (const char* name : {"t.lst", "t.rom", "t.obj", "t.eep"}) {
        ASSERT_EQ(chunked->fs.exists(name), one->fs.exists(name)) << name;
        if (one->fs.exists(name)) {
            EXPECT_EQ(chunked->file(name), one->file(name)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ChunkedPass, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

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

}  // namespace

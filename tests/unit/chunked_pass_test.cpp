// Pass 2 in chunks gives what pass 2 in one piece gives, byte for byte, and is used
// where the source allows it.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <ostream>
#include <memory>
#include <string>

#include "context.h"
#include "session.h"
#include "streams.h"

namespace {

struct Row {
    const char* name;
    std::map<std::string, std::string> files;  // main.asm and what it includes
    bool in_chunks;                            // pass 2 may run in chunks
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
     {{"main.asm",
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
     true},
    {"warnings in pass 2",
     {{"main.asm", "        ldi   r16, 300\n        nop\n        .dw 70000\n        nop\n"}},
     true},
    {"first .set reads itself",
     {{"main.asm", ".set n = n + 1\n        ldi   r16, n\n.set n = n + 1\n        ldi   r17, n\n        nop\n"}},
     false},
    {"code in the data segment",
     {{"main.asm", "        nop\n        nop\n.dseg\n        nop\n        nop\n"}},
     false},
    {"macro body with an include",
     {{"main.asm", ".macro m\n        nop\n.include \"x.inc\"\n.endm\n        m\n        nop\n        nop\n"},
      {"x.inc", "        inc r30\n"}},
     false},
    {"conditional in a macro",
     {{"main.asm", ".macro m\n.if @0\n        nop\n.endif\n.endm\n        m 1\n        nop\n        m 0\n        nop\n"}},
     false},
};

struct Outcome {
    std::string console, messages;
    std::map<std::string, std::string> outputs;
    int status = 0;
    int chunks = 0;
};

Outcome assemble(const Row& row, int jobs) {
    tev::MemoryFileSystem files;
    for (const auto& [name, text] : row.files) files.put(name, text);
    Outcome run;
    auto console = std::make_shared<std::string>(), messages = std::make_shared<std::string>();
    tev::MemoryStream out(console), err(messages);
    auto ctx = std::make_unique<tev::asm_context>();
    ctx->listing_time = 0;
    tev::run_request r;
    r.input = "main.asm";
    r.listing = "main.lst";
    r.program = "main.hex";
    r.object = "main.obj";
    r.eeprom = "main.eep";
    r.pass2_jobs = jobs;
    r.chunk_lines = 1;
    run.status = tev::assemble(*ctx, files, out, err, r);
    run.chunks = ctx->pass2_chunks;
    run.console = *console;
    run.messages = *messages;
    for (const char* name : {"main.lst", "main.hex", "main.obj", "main.eep"})
        if (files.exists(name)) run.outputs[name] = files.get(name);
    return run;
}

class ChunkedPass : public ::testing::TestWithParam<Row> {};

TEST_P(ChunkedPass, GivesWhatOnePieceGives) {
    const Row& row = GetParam();
    const Outcome one = assemble(row, 0), chunked = assemble(row, 8);
    EXPECT_EQ(one.chunks, 0);
    EXPECT_EQ(chunked.chunks > 1, row.in_chunks) << chunked.chunks;
    EXPECT_EQ(chunked.status, one.status);
    EXPECT_EQ(chunked.console, one.console);
    EXPECT_EQ(chunked.messages, one.messages);
    ASSERT_EQ(chunked.outputs.size(), one.outputs.size());
    for (const auto& [name, bytes] : one.outputs) EXPECT_EQ(chunked.outputs.at(name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Sources, ChunkedPass, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

}  // namespace

// The console assembler with pass 2 in chunks of 16384 lines, on a source long enough
// for several: it prints and writes what one process does, byte for byte,
// also when the listing goes to /dev/null, and when a late chunk does not end as planned
// and pass 2 goes on in one piece from there; in chunks of 1024 lines, most of them set
// going while pass 1 still reads on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

// About 45,000 lines: labels, a variable, register names, a macro with a local label, an
// include, EEPROM data, and a range warning every thousand lines; `tail` near the end.
std::string long_source(const std::string& tail) {
    std::string s =
        ".include \"defs.inc\"\n"
        ".set  acc = 0\n"
        "        jmp   start\n"
        "start:  ldi   temp, 1\n";
    for (int i = 0; i < 9000; ++i) {
        const std::string n = std::to_string(i);
        s += "s" + n + ":   out   PORT, temp\n";
        s += ".set  acc = (acc + " + n + ") & 0xff\n";
        s += "        ldi   r17, acc\n";
        s += i % 200 == 0 ? "        wait  r18\n" : "        rjmp  s" + n + "\n";
        s += i % 1000 == 0 ? "        ldi   r19, 300\n" : "        brne  s" + n + "\n";
    }
    s += tail;
    s += ".eseg\n        .db   1, 2, 3\n.cseg\n        jmp   start\n";
    return s;
}

struct Row {
    const char* name;
    const char* listing;  // the listing's name on the command line
    const char* tail;     // lines near the end of the source
    int status;           // the exit status of both runs
    const char* chunk_lines = "16384";
};

// Code in the data segment: a stop pass 1 does not see, so the chunk with it does not
// end as planned.
const char kCodeInData[] = ".dseg\n        nop\n.cseg\n        nop\n";

// A warning of pass 1, in the listing above everything of pass 2: what the batches of
// chunks wrote there while pass 1 read on is cut back and written again behind it.
const char kPass1Warning[] = ".dseg\n.org  0x10\n.cseg\n";

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

class ChunkedRuns : public ScratchTest, public ::testing::WithParamInterface<Row> {};

TEST_P(ChunkedRuns, PrintAndWriteWhatOneProcessDoes) {
    write("defs.inc", ".equ  PORT = 0x18\n.def  temp = r16\n.macro wait\nlp:     dec   @0\n        brne  lp\n.endm\n");
    write("p.asm", long_source(GetParam().tail));
    auto run = [&](const char* jobs) {
        Outcome r =
            run_tevasm({"-i", "p.asm", GetParam().listing, "p.hex"}, [jobs] {
                setenv("TEVASM_JOBS", jobs, 1);
                setenv("TEVASM_CHUNK_LINES", GetParam().chunk_lines, 1);
            });
        std::string files;
        for (const char* name : {"p.hex", "p.obj", "p.eep", "p.lst"}) files += name + (": " + read(name)) + "\n";
        // The listing's heading holds the time of the run: the two runs may be a second apart.
        const size_t heading = files.find("\nTEVASM ver.");
        if (heading != std::string::npos) files.erase(heading, files.find('\n', heading + 1) - heading);
        return std::make_pair(r, files);
    };
    const auto [one, one_files] = run("1");
    const auto [chunked, chunked_files] = run("4");
    ASSERT_FALSE(one.hung || chunked.hung);
    EXPECT_EQ(one.status, GetParam().status) << one.out;
    EXPECT_EQ(chunked.status, one.status);
    EXPECT_NE((one.out + one.err).find("Value out of range"), std::string::npos) << one.out;
    EXPECT_TRUE(chunked.out == one.out) << "the console differs";
    EXPECT_TRUE(chunked.err == one.err) << "the messages differ";
    EXPECT_TRUE(chunked_files == one_files) << "an output differs";
}

INSTANTIATE_TEST_SUITE_P(Listings, ChunkedRuns,
                         ::testing::Values(Row{"to_a_file", "p.lst", "", 0}, Row{"to_dev_null", "/dev/null", "", 0},
                                           Row{"resumed_after_a_late_chunk", "p.lst", kCodeInData, 1},
                                           Row{"batches_while_pass_1_reads_on", "p.lst", "", 0, "1024"},
                                           Row{"pass_1_warns_below_the_batches", "p.lst", kPass1Warning, 0, "1024"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Whole runs through the session steps: one context serves run after run, as the windowed
// program assembles again and again, and a machine out of room ends a run with its own line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context.h"
#include "session.h"
#include "streams.h"

namespace {

struct Outputs {
    int status = 0;
    std::string console, messages, image, listing;
};

using Defines = std::vector<std::pair<std::string, std::string>>;

// Assembles p.asm of fs into p.lst, p.hex, p.obj and p.eep, the console and messages in memory.
Outputs assemble_p(tev::asm_context& ctx, tev::MemoryFileSystem& fs, const Defines& defines = {}) {
    auto console = std::make_shared<std::string>(), messages = std::make_shared<std::string>();
    tev::MemoryStream out(console), err(messages);
    tev::run_request r;
    r.input = "p.asm";
    r.listing = "p.lst";
    r.program = "p.hex";
    r.object = "p.obj";
    r.eeprom = "p.eep";
    r.defines = defines;
    Outputs o;
    o.status = tev::assemble(ctx, fs, out, err, r);
    o.console = *console;
    o.messages = *messages;
    o.image = fs.get("p.hex");
    o.listing = fs.get("p.lst");
    return o;
}

Outputs run(tev::asm_context& ctx, const std::string& source, size_t symbol_limit = 0, const Defines& defines = {}) {
    tev::MemoryFileSystem fs;
    fs.put("p.asm", source);
    ctx.listing_time = 0;
    ctx.symbols.limit = symbol_limit;
    return assemble_p(ctx, fs, defines);
}

TEST(RepeatedRuns, SecondRunStartsFromNothing) {
    const std::string first = ".device ka1\n.eseg\n.db 1\n.cseg\nhere: rjmp here\n.macro m\nnop\n.endm\n";
    // Nothing of the first run may be known: the label, the macro, the device (no
    // EEPROM warning, segment records back on).
    const std::string second = ".macro m\nnop\n.endm\nhere: m\nrjmp here\n";

    auto shared = std::make_unique<tev::asm_context>();
    Outputs a = run(*shared, first);
    Outputs b = run(*shared, second);
    Outputs b_alone = run(*std::make_unique<tev::asm_context>(), second);

    EXPECT_EQ(a.status, 0) << a.messages;
    EXPECT_EQ(b.status, 0) << b.messages;
    EXPECT_EQ(b.console, b_alone.console);
    EXPECT_EQ(b.messages, b_alone.messages);
    EXPECT_EQ(b.image, b_alone.image);
    EXPECT_EQ(b.listing, b_alone.listing);
    EXPECT_EQ(b.image.rfind(":020000020000FC\n", 0), 0u) << b.image;
    EXPECT_EQ(shared->symbols.size(), 0u);
}

TEST(RepeatedRuns, MacroWithoutRoomEndsTheRun) {
    // 188 built-in names fill the table to its limit: the macro cannot be entered.
    Outputs o = run(*std::make_unique<tev::asm_context>(), ".macro m\nnop\n.endm\nm\n", 188);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.messages, "p.asm(1) : error : Duplicate macro name \n");
    EXPECT_NE(o.console.find("\nAssembly complete with 1 error\n\n"), std::string::npos) << o.console;
}

struct DefineRow {
    const char* name;
    Defines defines;
    const char* source;
    const char* listed;  // a line the listing must hold
    std::string messages;
};

class RunDefines : public ::testing::TestWithParam<DefineRow> {};

// A define is an .equ before the first line: conditions and operands see it, and the
// source's own .equ of the name is the usual duplicate.
TEST_P(RunDefines, StandBeforeTheFirstLine) {
    const DefineRow& row = GetParam();
    Outputs o = run(*std::make_unique<tev::asm_context>(), row.source, 0, row.defines);
    EXPECT_EQ(o.messages, row.messages);
    EXPECT_NE(o.listing.find(row.listed), std::string::npos) << o.listing;
    EXPECT_EQ(o.status, row.messages.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Defines, RunDefines,
    ::testing::Values(
        DefineRow{"in_a_condition", {{"BOARD", "2"}}, ".if BOARD == 2\nldi r16, BOARD\n.endif\n", "000000 e002", ""},
        DefineRow{"overrides_a_default", {{"FAST", "1"}}, ".ifndef FAST\n.equ FAST = 0\n.endif\nldi r16, FAST\n",
                  "000000 e001", ""},
        DefineRow{"default_without_one", {}, ".ifndef FAST\n.equ FAST = 0\n.endif\nldi r16, FAST\n", "000000 e000", ""},
        DefineRow{"uses_an_earlier_one", {{"A", "2"}, {"B", "A * 3 ; as on a line, a comment"}}, "ldi r16, B\n",
                  "000000 e006", ""},
        DefineRow{"duplicate_of_the_source", {{"BOARD", "2"}}, ".equ BOARD = 3\nldi r16, BOARD\n",
                  "error : Symbol is already defined by the .EQU directive",
                  "error : Symbol is already defined by the .EQU directive\n"},
        DefineRow{"bad_expression", {{"X", "1 +"}}, "nop\n", "error : Operand expected",
                  "error : Operand expected\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A memory file system whose scratch files run out after the first `allowed` ones.
class ScratchLimitFileSystem : public tev::MemoryFileSystem {
public:
    explicit ScratchLimitFileSystem(int allowed) : allowed_(allowed) {}
    std::unique_ptr<tev::Stream> create_temp() override {
        if (allowed_-- <= 0) return nullptr;
        return MemoryFileSystem::create_temp();
    }

private:
    int allowed_;
};

struct RareFatalRow {
    const char* name;
    int scratch_files;    // scratch files the file system grants
    size_t symbol_limit;  // entries the symbol table takes (0: no limit)
    std::string messages;
    std::string console_tail;  // the console after the "Creating" lines
};

class RareFatalPaths : public ::testing::TestWithParam<RareFatalRow> {};

// Paths no source reaches, only a machine out of room: each has its exact text.
TEST_P(RareFatalPaths, ReportAndDeleteEveryOutput) {
    const RareFatalRow& row = GetParam();
    ScratchLimitFileSystem fs(row.scratch_files);
    fs.put("p.asm", "\tnop\n");
    auto ctx = std::make_unique<tev::asm_context>();
    ctx->symbols.limit = row.symbol_limit;
    const Outputs o = assemble_p(*ctx, fs);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.messages, row.messages);
    const std::string creating = "Creating   'p.lst'\n\n";
    ASSERT_NE(o.console.find(creating), std::string::npos) << o.console;
    EXPECT_EQ(o.console.substr(o.console.find(creating) + creating.size()), row.console_tail);
    for (const char* name : {"p.lst", "p.hex", "p.obj", "p.eep"}) EXPECT_FALSE(fs.exists(name)) << name;
}

const std::string kDeletingAll = "Deleting   'p.eep'\nDeleting   'p.lst'\nDeleting   'p.obj'\nDeleting   'p.hex'\n";

INSTANTIATE_TEST_SUITE_P(MachineOutOfRoom, RareFatalPaths,
                         ::testing::Values(
                             // 11 expression functions come first, then the instruction table.
                             RareFatalRow{"functions_do_not_fit", 2, 5,
                                          "Error in interpreter initialization: Duplicate symbol\n", kDeletingAll},
                             RareFatalRow{"instruction_table_does_not_fit", 2, 20,
                                          "Error in assembler initialization: Duplicate symbol\n", kDeletingAll}),
                         [](const auto& info) { return std::string(info.param.name); });

// Macro bodies are kept in memory: the file list is the only scratch file a run asks for.
TEST(MacroBodies, NeedNoScratchFile) {
    ScratchLimitFileSystem fs(1);
    fs.put("p.asm", ".macro twice\nnop\nnop\n.endm\ntwice\ntwice\n");
    auto ctx = std::make_unique<tev::asm_context>();
    const Outputs o = assemble_p(*ctx, fs);
    EXPECT_EQ(o.status, 0) << o.messages;
    EXPECT_EQ(fs.get("p.hex"), ":020000020000FC\n:080000000000000000000000F8\n:00000001FF\n");
}

}  // namespace

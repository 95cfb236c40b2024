// Shared set-up for the core's unit tests: a context whose channels are memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "context.h"
#include "encoder.h"
#include "expressions.h"
#include "instructions.h"
#include "reader.h"
#include "session.h"
#include "streams.h"

namespace tev::test {

// A memory stream together with the text it writes into.
struct MemoryChannel {
    std::shared_ptr<std::string> text = std::make_shared<std::string>();
    MemoryStream stream{text};
};

// Base for fixtures and parameterized suites alike.
template <class Base = ::testing::Test>
class CoreTest : public Base {
protected:
    CoreTest() : ctx_(std::make_unique<asm_context>()), ctx(*ctx_) {
        ctx.io_channel[CH_LIST] = &list_.stream;
        ctx.io_channel[CH_CONSOLE] = &console_.stream;
        ctx.io_channel[CH_MESSAGES] = &messages_.stream;
        ctx.include_stack[0].name = "t.asm";
        ctx.pass = 2;
    }

    // Makes `text` the whole source on CH_SOURCE, read from its start.
    void set_source(const std::string& text) {
        source_ = std::make_unique<MemoryStream>(std::make_shared<std::string>(text));
        ctx.io_channel[CH_SOURCE] = source_.get();
        ctx.include_stack[0].stream = source_.get();
    }

    // Expanding, the source is the macro body file.
    int read(int pass = 2, int listing = 1, int expanding = 0) {
        if (expanding) ctx.io_channel[CH_MACROS] = ctx.io_channel[CH_SOURCE];
        return read_line(ctx, ctx.line_number, listing, pass, expanding);
    }

    // One source line through the reader into line_buffer, as pass 1 reads it.
    void load_line(const std::string& line) {
        set_source(line + "\n");
        ctx.line_number = 0;
        ASSERT_EQ(read(1, 0), ST_OK) << line;
    }

    void init_tables() {
        ASSERT_EQ(expr_init_functions(ctx), ST_OK);
        ASSERT_EQ(instr_table_init(ctx), ST_OK);
    }

    const std::string& list() const { return *list_.text; }
    const std::string& console() const { return *console_.text; }
    const std::string& messages() const { return *messages_.text; }

private:
    std::unique_ptr<asm_context> ctx_;
    MemoryChannel list_, console_, messages_;
    std::unique_ptr<MemoryStream> source_;

protected:
    asm_context& ctx;
};

// What one tev::assemble run left behind.
struct AssemblyRun {
    int exit_status = -1;
    int pass2_chunks = 0;  // the chunks of pass 2 whose outputs were used; 0: one piece
    bool pass2_resumed = false;  // pass 2 went on in one piece after them
    int pass2_early = 0;   // of them, set going before pass 1 ended
    int pass2_redone = 0;  // set going before pass 1 ended, and again after it
    MemoryFileSystem fs;
    std::string console, messages;
    std::string file(const std::string& name) const { return fs.get(name); }
};

// Assembles "t.asm" (plus any other sources given) the way the driver does,
// writing t.lst, t.rom, t.obj and t.eep; pass 2 in chunks of `chunk_lines` lines, as
// many as `pass2_jobs` at once, when that is more than one; watched by `observer` if given.
inline std::unique_ptr<AssemblyRun> assemble_sources(const std::map<std::string, std::string>& sources,
                                                     int16_t format = FMT_GENERIC, int16_t wrap_jumps = 0,
                                                     int pass2_jobs = 0, uint64_t chunk_lines = 0,
                                                     run_observer* observer = nullptr) {
    auto run = std::make_unique<AssemblyRun>();
    for (const auto& [name, text] : sources) run->fs.put(name, text);
    auto console = std::make_shared<std::string>();
    auto messages = std::make_shared<std::string>();
    MemoryStream console_stream(console), messages_stream(messages);
    run_request request;
    request.input = "t.asm";
    request.listing = "t.lst";
    request.program = "t.rom";
    request.object = "t.obj";
    request.eeprom = "t.eep";
    request.output_format = format;
    request.wrap_jumps = wrap_jumps;
    request.pass2_jobs = pass2_jobs;
    request.chunk_lines = chunk_lines;
    auto ctx = std::make_unique<asm_context>();
    ctx->listing_time = 0;
    ctx->observer = observer;
    run->exit_status = assemble(*ctx, run->fs, console_stream, messages_stream, request);
    run->pass2_chunks = ctx->pass2_chunks;
    run->pass2_resumed = ctx->pass2_resumed;
    run->pass2_early = ctx->pass2_early;
    run->pass2_redone = ctx->pass2_redone;
    run->console = *console;
    run->messages = *messages;
    return run;
}

inline std::unique_ptr<AssemblyRun> assemble_source(const std::string& source, int16_t format = FMT_GENERIC,
                                                    int16_t wrap_jumps = 0) {
    return assemble_sources({{"t.asm", source}}, format, wrap_jumps);
}

// Row names for value-parameterized suites: the row's `name` member.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

}  // namespace tev::test

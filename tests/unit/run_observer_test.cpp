// The run's observer: every diagnostic printed arrives as one record with the file, line,
// kind, number and text of its line; definitions, includes and listed lines arrive as the
// statements run.
#include "run_observer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context.h"
#include "core_fixture.h"
#include "session.h"
#include "streams.h"

namespace tev::test {
namespace {

// Runs small sources through the assembler with an observer attached and compares what it was told
// with lists of text. Each callback turns its record into text at once and appends it to the list
// of its kind, so a list keeps the order of the calls. A helper does the whole run and returns the
// recorder with the printed output and the listing. The table test holds the diagnostics against
// the printed text; the last test checks definitions, includes and listed lines over both passes.
struct Recorder : run_observer {
    std::vector<std::string> diagnostics, definitions, inclusions, listed;

    // Gives, for example, i.inc[sub/i.inc](2) error 44 Undefined variable referenced: the name as
    // written, then the path as found. Only line, kind and number pass through the fixed buffer;
    // names and text are appended as strings, so their length does not matter.
    void diagnostic_raised(const diagnostic& d) override {
        char head[64];
        std::snprintf(head, sizeof head, "(%ld) %s %d ", static_cast<long>(d.line),
                      d.level == severity::error ? "error" : "warning", d.number);
        diagnostics.push_back(std::string(d.file) + "[" + std::string(d.path) + "]" + head + std::string(d.text));
    }
    // The value is read from the entry during the call, so a symbol set again gives a new record
    // with its new value, as s does with 1 and then 2. snprintf cuts the text after 159
    // characters.
    void symbol_defined(const symbol_definition& d) override {
        char text[160];
        std::snprintf(text, sizeof text, "%s %d/%d %s:%ld-%ld seg%d pass%d value %ld", d.entry->name, d.entry->kind,
                      d.entry->info, std::string(d.path).c_str(), static_cast<long>(d.line),
                      static_cast<long>(d.last_line), static_cast<int>(d.segment), d.pass,
                      static_cast<long>(d.entry->value));
        definitions.push_back(text);
    }
    void file_included(const inclusion& i) override {
        inclusions.push_back(std::string(i.name) + " at " + std::string(i.path) + " from " +
                             std::string(i.includer_path) + ":" + std::to_string(i.line) + " pass" +
                             std::to_string(i.pass));
    }
    // Values are padded with zeros to the width the record asks for: 1 in four digits becomes
    // 0001. With a count of 0 the address stands alone.
    void line_listed(const listed_line& l) override {
        char text[96];
        std::snprintf(text, sizeof text, "%s:%ld %06lx", std::string(l.file).c_str(), static_cast<long>(l.line),
                      static_cast<unsigned long>(l.address));
        std::string s = text;
        for (int i = 0; i < l.count; ++i) {
            std::snprintf(text, sizeof text, " %0*lx", l.digits, static_cast<unsigned long>(l.values[i]));
            s += text;
        }
        listed.push_back(s + (l.in_macro ? " macro" : ""));
    }
};

struct ObservedRun {
    Recorder seen;
    std::string printed;  // console and messages in one stream, as they meet on a terminal
    std::string listing;
};

// The sources must include t.asm, the input of the run; the other entries are there for its
// include lines.
ObservedRun observe(const std::map<std::string, std::string>& sources, std::vector<std::string> include_dirs = {}) {
    ObservedRun run;
    MemoryFileSystem fs;
    for (const auto& [name, text] : sources) fs.put(name, text);
    auto printed = std::make_shared<std::string>();
    MemoryStream out(printed);
    run_request r;
    r.input = "t.asm";
    r.listing = "t.lst";
    r.program = "t.hex";
    r.object = "t.obj";
    r.eeprom = "t.eep";
    r.include_dirs = std::move(include_dirs);
    auto ctx = std::make_unique<asm_context>();
    // The context gets a plain pointer into the result, so it is set before the run starts, and
    // the result must outlive the run.
    ctx->observer = &run.seen;
    assemble(*ctx, fs, out, out, r);
    run.printed = *printed;
    run.listing = fs.exists("t.lst") ? fs.get("t.lst") : "";
    return run;
}

struct DiagnosticRow {
    const char* name;
    std::map<std::string, std::string> sources;
    std::vector<std::string> expected;
};

class DiagnosticRecords : public ::testing::TestWithParam<DiagnosticRow> {};

TEST_P(DiagnosticRecords, OneRecordPerPrintedLine) {
    const DiagnosticRow& row = GetParam();
    ObservedRun run = observe(row.sources, {"sub"});
    EXPECT_EQ(run.seen.diagnostics, row.expected) << run.printed;
    // Nothing is printed as a diagnostic without its record.
    size_t lines = 0;
    // The first letter is left out of the search so that error and Error both count. Stepping one
    // character on keeps a match from being found again.
    for (size_t at = 0; (at = run.printed.find("rror : ", at)) != std::string::npos; ++at) ++lines;
    for (size_t at = 0; (at = run.printed.find("arning : ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, row.expected.size()) << run.printed;
}

const std::string kLongLine = "; " + std::string(600, 'x') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Observer, DiagnosticRecords,
    ::testing::Values(
        DiagnosticRow{"pass_two_error",
                      {{"t.asm", "nop\nldi r16, nothere\n"}},
                      {"t.asm[t.asm](2) error 44 Undefined variable referenced"}},
        DiagnosticRow{"unknown_mnemonic_in_pass_one",
                      {{"t.asm", "frob r1\n"}},
                      {"t.asm[t.asm](1) error 20 Unknown instruction opcode"}},
        DiagnosticRow{"garbage_printed_as_error",
                      {{"t.asm", ".cseg junk\n"}},
                      {"t.asm[t.asm](1) error 0 Garbage at end of line"}},
        DiagnosticRow{"warning",
                      {{"t.asm", ".dseg\n.org 0x10\n"}},
                      {"t.asm[t.asm](2) warning 56 Location counter of DSEG set below start of RAM"}},
        DiagnosticRow{"truncated_line",
                      {{"t.asm", "nop\n" + kLongLine}},
                      {"t.asm[t.asm](2) warning 55 Line is truncated (the line is too long)"}},
        DiagnosticRow{"duplicate_label", {{"t.asm", "a: nop\na: nop\n"}}, {"t.asm[t.asm](2) error 8 Duplicate label"}},
        DiagnosticRow{"device_lacks_instruction",
                      {{"t.asm", ".device ka1\nmul r1, r2\n"}},
                      {"t.asm[t.asm](2) warning -1 'MUL' not supported on this device"}},
        DiagnosticRow{"no_eeprom_has_no_position",
                      {{"t.asm", ".device kc1\n.eseg\n.db 1\n"}},
                      {"[](0) warning -1 This device does not have EEPROM"}},
        DiagnosticRow{"include_named_as_written_and_as_found",
                      {{"t.asm", ".include \"i.inc\"\n"}, {"sub/i.inc", "nop\nrjmp away\n"}},
                      {"i.inc[sub/i.inc](2) error 44 Undefined variable referenced"}},
        DiagnosticRow{"fatal", {{"t.asm", "nop\n.include 5\n"}}, {"t.asm[t.asm](2) error 18 String expected"}},
        DiagnosticRow{"fatal_with_own_text",
                      {{"t.asm", ".macro m\nldi r16, @12\n.endm\nm 1\n"}},
                      {"t.asm[t.asm](4) error 54 Too many parameters in macro 'm'"}}),
    RowName());

TEST(RunObserver, SeesDefinitionsIncludesAndListedLines) {
    const std::string main =
        ".equ k = 5\n"
        ".set s = 1\n"
        ".def tmp = r16\n"
        "start: ldi tmp, k\n"
        ".macro m\n"
        "loc: nop\n"
        "rjmp loc\n"
        ".endm\n"
        ".dseg\n"
        "var: .byte 2\n"
        ".cseg\n"
        "m\n"
        ".set s = 2\n"
        ".include \"i.inc\"\n"
        ".dw 1, 0x1234\n";
    ObservedRun run = observe({{"t.asm", main}, {"i.inc", "inner:\n"}});
    EXPECT_EQ(run.seen.diagnostics, std::vector<std::string>{}) << run.printed;
    EXPECT_EQ(run.seen.definitions, (std::vector<std::string>{
                                        "k 3/1 t.asm:1-1 seg0 pass1 value 5",
                                        "s 3/0 t.asm:2-2 seg0 pass1 value 1",
                                        "start 3/4 t.asm:4-4 seg0 pass1 value 0",
                                        "m.loc 3/4 t.asm:6-6 seg0 pass1 value 0",
                                        "m 2/0 t.asm:5-8 seg0 pass1 value 2",
                                        "var 3/4 t.asm:10-10 seg1 pass1 value 96",
                                        "s 3/0 t.asm:13-13 seg0 pass1 value 2",
                                        "inner 3/4 i.inc:1-1 seg0 pass1 value 3",
                                        "s 3/0 t.asm:2-2 seg0 pass2 value 1",
                                        "tmp 6/16 t.asm:3-3 seg0 pass2 value 0",
                                        "s 3/0 t.asm:13-13 seg0 pass2 value 2",
                                    }));
    EXPECT_EQ(run.seen.inclusions,
              (std::vector<std::string>{"i.inc at i.inc from t.asm:14 pass1", "i.inc at i.inc from t.asm:14 pass2"}));
    // A line is recorded once although the source is read twice. The .byte line and the macro call
    // give an address without values, while .dw gives one record per word. In e005 the last digit
    // is the 5 of k.
    EXPECT_EQ(run.seen.listed, (std::vector<std::string>{
                                   "t.asm:4 000000 e005",
                                   "t.asm:10 000060",
                                   "t.asm:12 000001",
                                   "t.asm:15 000003 0001",
                                   "t.asm:15 000004 1234",
                               }));
}

}  // namespace
}  // namespace tev::test

// Analysis of a project in memory: the diagnostics are tevasm's own lines, the names and
// lines are those the run saw, the buffers stand in for their files and nothing is written.
#include "analysis.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "project_fixture.h"
#include "session.h"
#include "streams.h"

namespace tev::editor {
namespace {

// The diagnostic lines tevasm prints for the same files, run in the same directory.
std::vector<std::string> tevasm_lines(const files& sources) {
    // The sources get the same /p names that in_memory gives its buffers, so any path in a printed
    // line matches on both sides of the comparison.
    MemoryFileSystem fs;
    for (const auto& [name, text] : sources) fs.put("/p/" + name, text);
    auto printed = std::make_shared<std::string>();
    // This one stream serves as both output and error below, so the lines stay in the order in
    // which the run printed them.
    MemoryStream out(printed);
    run_request r;
    r.input = "/p/main.asm";
    r.listing = "/p/main.lst";
    r.program = "/p/main.hex";
    r.object = "/p/main.obj";
    r.eeprom = "/p/main.eep";
    auto ctx = std::make_unique<asm_context>();
    assemble(*ctx, fs, out, out, r);
    std::vector<std::string> lines;
    size_t from = 0;
    // Each turn takes the text up to the next line feed and continues one past it, so a last piece
    // without a line feed is not looked at.
    for (size_t lf; (lf = printed->find('\n', from)) != std::string::npos; from = lf + 1) {
        const std::string line = printed->substr(from, lf - from);
        // Positioned lines, and the warning of the whole run.
        if (line.find(") : ") != std::string::npos || line.rfind("warning : ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

struct ProjectRow {
    const char* name;
    files sources;
};

// Each row is a small project that must make tevasm print at least one diagnostic.
class PrintedDiagnostics : public ::testing::TestWithParam<ProjectRow> {};

// Compares the recorded lines with those of a separate run over the same sources. The vectors must
// match in order and in number, so a missing, repeated or moved diagnostic fails as well as a
// changed text.
TEST_P(PrintedDiagnostics, AreTevasmsOwnLines) {
    const auto a = analyze(in_memory(GetParam().sources));
    std::vector<std::string> lines;
    for (const diagnostic_record& d : a->diagnostics) lines.push_back(d.printed_line);
    EXPECT_EQ(lines, tevasm_lines(GetParam().sources));
    // Two empty lists would also be equal, so a row that provokes no diagnostic has to fail here.
    EXPECT_FALSE(lines.empty());
}

// The row names become part of the test names, where googletest accepts only letters, digits and
// underscores; hence the_source_s_own.
INSTANTIATE_TEST_SUITE_P(
    Projects, PrintedDiagnostics,
    ::testing::Values(
        ProjectRow{"pass_two_errors", {{"main.asm", "nop\nldi r1, 5\nrjmp nowhere\n"}}},
        ProjectRow{"pass_one_and_warnings", {{"main.asm", ".device ka1\nfrob\nmul r1, r2\na:\na:\n.dseg\n.org 2\n"}}},
        ProjectRow{"in_an_include", {{"main.asm", "nop\n.include \"defs.inc\"\nnop\n"}, {"defs.inc", "ldi r16, @\n"}}},
        ProjectRow{"fatal", {{"main.asm", ".macro m\nnop\n.endm\n.macro m\n"}}},
        ProjectRow{"the_source_s_own", {{"main.asm", ".message \"hi\"\n.warning \"careful\"\n.error \"stop\"\n"}}},
        ProjectRow{"no_position", {{"main.asm", ".device kc1\n.eseg\n.db 1\n"}}}),
    [](const ::testing::TestParamInfo<ProjectRow>& info) { return std::string(info.param.name); });

TEST(Analysis, DiagnosticsNameTheFileAndLine) {
    const auto a =
        analyze(in_memory({{"main.asm", "nop\n.include \"sub/defs.inc\"\n"}, {"sub/defs.inc", "\n\nrjmp far\n"}}));
    ASSERT_EQ(a->diagnostics.size(), 1u);
    const diagnostic_record& d = a->diagnostics[0];
    EXPECT_EQ(d.file, "/p/sub/defs.inc");
    EXPECT_EQ(d.written, "sub/defs.inc");
    EXPECT_EQ(d.line, 3);
    // The number for a name that nothing defines; the edited buffer further down provokes the same
    // one.
    EXPECT_EQ(d.number, 44);
    EXPECT_EQ(a->exit_status, 1);
}

TEST(Analysis, SymbolsWithKindValueSegmentAndDefinition) {
    const auto a = analyze(in_memory({{"main.asm", kProject}, {"defs.inc", kDefs}}));
    // The message is evaluated only when the expectation fails, and then there is a first
    // diagnostic to index.
    EXPECT_TRUE(a->diagnostics.empty()) << a->diagnostics[0].printed_line;
    struct expected {
        const char* name;
        symbol_kind kind;
        int32_t value;
        Segment segment;
        const char* file;
        text_range range;
    };
    // The rows follow the order of the symbols in the analysis, because the loop pairs them by
    // index. A range is a line counted from 1, then start and end columns counted from 0 with the
    // end excluded: LIMIT in ".equ LIMIT = 10" is {3, 5, 10}. Start is 1 because the included nop
    // takes word 0, and the value of a macro is its size, here ldi, out and brne, so 3.
    const expected rows[] = {
        {"shared", symbol_kind::label, 0, Segment::Code, "/p/defs.inc", {1, 0, 6}},
        {"limit", symbol_kind::equ, 10, Segment::Code, "/p/main.asm", {3, 5, 10}},
        {"step", symbol_kind::set, 2, Segment::Code, "/p/main.asm", {4, 5, 9}},
        {"again", symbol_kind::macro_label, 0, Segment::Code, "/p/main.asm", {6, 0, 5}},
        {"blink", symbol_kind::macro, 3, Segment::Code, "/p/main.asm", {5, 7, 12}},
        {"start", symbol_kind::label, 1, Segment::Code, "/p/main.asm", {10, 0, 5}},
        {"buffer", symbol_kind::label, 0x60, Segment::Data, "/p/main.asm", {14, 0, 6}},
        {"acc", symbol_kind::register_alias, 16, Segment::Code, "/p/main.asm", {2, 5, 8}},
    };
    // Stops the test on a wrong count, since the loop and the fixed indexes below would otherwise
    // read past the end.
    ASSERT_EQ(a->symbols.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const symbol_info& s = a->symbols[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(s.name, rows[i].name);
        EXPECT_EQ(s.kind, rows[i].kind);
        EXPECT_EQ(s.value, rows[i].value);
        EXPECT_EQ(s.segment, rows[i].segment);
        EXPECT_EQ(s.definition(), (location{rows[i].file, rows[i].range}));
    }
    // The lookup uses the lower-case name, while written keeps the spelling of the source. The
    // body uses @0 and @1, hence two parameters, and its last line is that of .endm.
    const symbol_info& blink = a->symbols[static_cast<size_t>(a->find_symbol("blink", symbol_kind::macro))];
    EXPECT_EQ(blink.written, "Blink");
    EXPECT_EQ(blink.parameter_count, 2);
    EXPECT_EQ(blink.body_last_line, 9);
    // Only the label inside the body names its macro; the macro's own entry leaves the field
    // empty.
    EXPECT_EQ(a->symbols[4].macro, "");
    EXPECT_EQ(a->symbols[3].macro, "blink");
    // Each .set keeps the value it gave.
    const symbol_info& step = a->symbols[2];
    ASSERT_EQ(step.sites.size(), 2u);
    EXPECT_EQ(step.sites[0].value, 1);
    EXPECT_EQ(step.sites[1].value, 2);
    EXPECT_EQ(step.sites[1].where.range, (text_range{12, 5, 9}));
}

TEST(Analysis, ReferencesIncludesAndListing) {
    const auto a = analyze(in_memory({{"main.asm", kProject}, {"defs.inc", kDefs}}));
    // Collects the references by symbol name as file:line:column, with a star on those that define
    // the symbol; substr(3) cuts off "/p/".
    std::map<std::string, std::vector<std::string>> seen;
    for (const reference& r : a->references())
        seen[a->symbols[r.symbol].name].push_back(r.where.file.substr(3) + ":" + std::to_string(r.where.range.line) +
                                                  ":" + std::to_string(r.where.range.start) + (r.defines ? "*" : ""));
    EXPECT_EQ(seen["shared"], (std::vector<std::string>{"defs.inc:1:0*", "main.asm:11:7"}));
    EXPECT_EQ(seen["acc"],
              (std::vector<std::string>{"main.asm:2:5*", "main.asm:6:11", "main.asm:7:10", "main.asm:16:6"}));
    EXPECT_EQ(seen["again"], (std::vector<std::string>{"main.asm:6:0*", "main.asm:8:7"}));
    EXPECT_EQ(seen["blink"], (std::vector<std::string>{"main.asm:5:7*", "main.asm:10:7"}));
    EXPECT_EQ(seen["step"],
              (std::vector<std::string>{"main.asm:4:5*", "main.asm:12:5*", "main.asm:12:12", "main.asm:16:11"}));
    // An argument of a macro call is referenced where the call writes it, not at the @1 that
    // receives it.
    EXPECT_EQ(seen["limit"], (std::vector<std::string>{"main.asm:3:5*", "main.asm:10:19"}));

    ASSERT_EQ(a->includes().size(), 1u);
    // The range covers the file name with its quotes: ten characters from column 9 to 19.
    EXPECT_EQ(a->includes()[0].where, (location{"/p/main.asm", {1, 9, 19}}));
    EXPECT_EQ(a->includes()[0].resolved, "/p/defs.inc");

    std::vector<std::string> listed;
    for (const auto& [file, lines] : a->listing)
        for (const auto& [line, entries] : lines)
            for (const listed_entry& e : entries)
                listed.push_back(file.substr(3) + ":" + std::to_string(line) + " " + listed_text(e));
    EXPECT_EQ(listed,
              (std::vector<std::string>{"defs.inc:1 000000 0000", "main.asm:10 000001", "main.asm:11 000004 cffb",
                                        "main.asm:14 000060", "main.asm:16 000005 e002"}));
}

TEST(Analysis, BuffersTakeThePlaceOfFilesAndNothingIsWritten) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("editor-analysis-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the analysis reads it.
    std::ofstream(dir / "main.asm") << ".include \"defs.inc\"\nrjmp missing\n";
    std::ofstream(dir / "defs.inc") << "missing: nop\n";
    project_input in;
    in.main_source = (dir / "main.asm").string();
    const auto from_disk = analyze(in);
    EXPECT_TRUE(from_disk->diagnostics.empty());
    // The buffer is keyed by the full path of the file it replaces. It no longer defines the label
    // missing, so the rjmp in main.asm, still read from disk, fails.
    in.buffers[(dir / "defs.inc").string()] = "other: nop\n";
    const auto edited = analyze(in);
    ASSERT_EQ(edited->diagnostics.size(), 1u);
    EXPECT_EQ(edited->diagnostics[0].number, 44);
    EXPECT_EQ(edited->line_text((dir / "defs.inc").string(), 1), "other: nop");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    // Just the two sources: a listing or program file left by either analysis would raise the
    // count.
    EXPECT_EQ(entries, 2u);
    std::filesystem::remove_all(dir);
}

TEST(Analysis, ARelativeMainSourceIsFoundWhereTheProcessRuns) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("editor-relative-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "src");
    std::ofstream(dir / "src" / "main.asm") << ".include \"defs.inc\"\n";
    std::ofstream(dir / "src" / "defs.inc") << "rjmp away\n";
    // The working directory belongs to the whole process, so it is put back before the first
    // ASSERT, which could leave the test early.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    project_input in;
    in.main_source = "src/main.asm";
    const auto a = analyze(in);
    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
    // As tevasm run in the directory finds it: beside its includer.
    ASSERT_EQ(a->includes().size(), 1u);
    EXPECT_EQ(a->includes()[0].resolved, (dir / "src" / "defs.inc").string());
    ASSERT_EQ(a->diagnostics.size(), 1u);
    // The printed line has the name as the directive wrote it, while the file field below has the
    // full path.
    EXPECT_EQ(a->diagnostics[0].printed_line, "defs.inc(1) : error : Undefined variable referenced");
    EXPECT_EQ(a->diagnostics[0].file, (dir / "src" / "defs.inc").string());
    EXPECT_EQ(a->main_file, (dir / "src" / "main.asm").string());
}

TEST(Analysis, AMissingIncludeIsAnIncludeWithoutItsFile) {
    const auto a = analyze(in_memory({{"main.asm", "nop\n.include \"gone.inc\"\n"}}));
    ASSERT_EQ(a->includes().size(), 1u);
    EXPECT_EQ(a->includes()[0].resolved, "");
    EXPECT_EQ(a->diagnostics.back().number, ST_FILE_ACCESS);
}

TEST(Analysis, DefinesStandBeforeTheFirstLine) {
    // Without the define BOARD is unknown, which gives the one diagnostic; with it the same source
    // has none.
    project_input in = in_memory({{"main.asm", "ldi r16, BOARD\n"}});
    EXPECT_EQ(analyze(in)->diagnostics.size(), 1u);
    in.defines = {{"BOARD", "2"}};
    EXPECT_TRUE(analyze(in)->diagnostics.empty());
}

TEST(Analysis, AMainSourceThatCannotBeReadIsOneDiagnostic) {
    project_input in;
    in.main_source = "/p/none.asm";
    const auto a = analyze(in);
    ASSERT_EQ(a->diagnostics.size(), 1u);
    // This line has no position, and the run still ends with exit status 1.
    EXPECT_EQ(a->diagnostics[0].printed_line, "ERROR: Unable to open input file '/p/none.asm'");
    EXPECT_EQ(a->exit_status, 1);
}

// A relative path is joined to the second argument and an absolute one ignores it. Surplus ".."
// steps stop at the root: from /w, "../../.." gives "/".
TEST(Analysis, CleanPaths) {
    EXPECT_EQ(clean_path("a/./b/../c.inc", "/w"), "/w/a/c.inc");
    EXPECT_EQ(clean_path("/x//y/", "/w"), "/x/y");
    EXPECT_EQ(clean_path("../../..", "/w"), "/");
}

}  // namespace
}  // namespace tev::editor

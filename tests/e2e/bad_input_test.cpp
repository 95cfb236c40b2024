// Hostile and broken input through the real tevasm binary: every case ends with a clear
// message or the normal diagnostics and exit status 0 or 1, never a crash, a hang, a lost
// source or a stray file; parallel runs in one directory do not meet.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tevasm_process.h"

using namespace std::string_literals;

namespace {

using namespace tevtest;

// The texts hold no file position. A case whose standard error shows one puts it in front itself,
// as "p.asm(2) : " + kFileAccess does below.
const std::string kTruncated = "warning : Line is truncated (the line is too long)\n";
const std::string kFileAccess = "error : File access error\n";
// Standard output shows no position of its own: the one report is on standard error.
const std::string kNothingBetween = "Assembling 'p.asm'\n\nAssembly complete";

// Joins `times` copies of `text`; zero copies give an empty string. The size is reserved first so
// that tens of thousands of copies do not reallocate over and over. `times` must not be negative,
// because the product is unsigned and would turn into a huge size.
std::string repeat(const std::string& text, int times) {
    std::string all;
    all.reserve(text.size() * times);
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The effective user decides, since that is the identity file permissions are checked against.
// Cases that depend on a refused open skip themselves when this is true.
bool running_as_root() {
    return geteuid() == 0;
}

// Base of every suite here. Its run() drops the banner, so that the expected texts of the cases
// hold only what the run itself had to say.
class BadInput : public ScratchTest {
protected:
    using ScratchTest::files;
    // This overload lists a directory other than the scratch one, for the parallel test. It would
    // hide the base's files() without the using line above, and the plain files() calls below
    // would not compile.
    Files files(const fs::path& dir) const { return list_files(dir); }

    // Only standard error is trimmed; standard output, exit status and the hung flag stay as
    // run_tevasm returned them.
    Outcome run(const std::vector<std::string>& args) const {
        Outcome r = run_tevasm(args);
        r.err = after_banner(r.err);
        return r;
    }
};

// A deterministic stream of every byte value, NUL, CR and the bytes above 0x7f included.
std::string noise(size_t size) {
    // The length is fixed before filling, so NUL bytes count as content and do not shorten the
    // text.
    std::string bytes(size, '\0');
    // The fixed seed makes each run see the same bytes, so a failure can be repeated. Changing it
    // or the constants changes the input of the binary_file case.
    uint32_t state = 12345;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on. The
        // first step gives 12345 * 1103515245 + 12345 = 3554416254 after the wrap.
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // period. For the first state, 3554416254 >> 24 is 211, the byte 0xd3.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// ---- Sources the reader and the evaluator must survive ----

struct SourceCase {
    const char* name;
    // A function rather than a string, so that a source of a megabyte is built when its test runs
    // and not when the suite is registered.
    std::function<std::string()> source;
    int status;
    // An empty string and nullopt differ: "" demands silence after the banner, while nullopt
    // leaves the text unchecked, as for the binary file, where only the status and the result line
    // are fixed.
    std::optional<std::string> err;  // exact standard error after the banner, when it is fixed
    // Left empty for the failing cases, and then p.hex is not read at all.
    std::string image;               // the generic image, when the run keeps one
};
// GoogleTest finds this by argument lookup and uses it to print the parameter, so a report shows
// the case's name instead of the raw bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileSource : public BadInput, public ::testing::WithParamInterface<SourceCase> {};

// Assembles one source in generic format, whose address:word lines are what SourceCase::image is
// written in; another format option would break every image comparison.
TEST_P(HostileSource, EndsWithTheNormalDiagnostics) {
    const SourceCase& c = GetParam();
    // The text is produced once and kept, so the same bytes serve as input and as the reference
    // for the check that the run left its source alone.
    const std::string source = c.source();
    write("p.asm", source);
    const Outcome r = run({"-g", "p.asm", "p.lst", "p.hex"});
    // A fatal check, because the status and texts of a run that did not finish say nothing useful.
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, c.status);
    if (c.err) {
        EXPECT_EQ(r.err, *c.err);
    }
    // The failing form stops before the number, since the count of errors differs from case to
    // case and is not part of SourceCase.
    const char* result = c.status == 0 ? "\nAssembly complete with no errors.\n" : "\nAssembly complete with ";
    EXPECT_NE(r.out.find(result), std::string::npos) << r.out;
    EXPECT_EQ(read("p.asm"), source);
    if (!c.image.empty()) {
        EXPECT_EQ(read("p.hex"), c.image);
    }
    // The check goes one way only: a listed name may be missing, because which outputs stay
    // depends on the case, but a name outside the list fails the test.
    for (const auto& name : files())
        EXPECT_TRUE(Files({"p.asm", "p.lst", "p.hex", "p.obj", "p.eep"}).count(name)) << "stray file " << name;
}

// Two cases rest on arithmetic. In location_counters_wrap, ~0 >> 1 is 0x7fffffff; three bytes fill
// two words, 0x0201 there and 0x0003 at 0x80000000, so nop lands at 0x80000001. In
// function_with_10000_arguments, ".dw high(" takes 9 of the 510 characters kept, and the other 501
// hold 250 times "1," and a last "1", which makes 251 arguments.
INSTANTIATE_TEST_SUITE_P(
    BadInput, HostileSource,
    ::testing::Values(
        SourceCase{"binary_file", [] { return noise(64 * 1024); }, 1, std::nullopt, ""},
        // The reader stops a line at NUL; the next line is read as usual.
        // ldi r16,1 is 1110 KKKK dddd KKKK with d = 16-16 = 0 and K = 1.
        SourceCase{"nul_inside_line", [] { return "\tldi r16, 1\0 garbage\n\0nop\n\tnop\n"s; }, 0, "",
                   "000000:e001\n000001:0000\n"},
        // The rest of an over-long line is dropped, the next line still counts.
        SourceCase{"line_of_1_mb", [] { return "; " + std::string(1 << 20, 'x') + "\n\tnop\n"; }, 0, kTruncated,
                   "000000:0000\n"},
        // Cut to 510 characters, the line ends inside the parentheses.
        SourceCase{"nested_parentheses",
                   [] { return "\tnop\n.dw " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n"; }, 1,
                   kTruncated + "error : Operand expected\n", ""},
        // The cut line still holds 251 arguments, more than the 200 values the stack holds.
        SourceCase{"function_with_10000_arguments", [] { return "\tnop\n.dw high(" + repeat("1,", 9999) + "1)\n"; }, 1,
                   kTruncated + "error : Data stack overflow\n", ""},
        // Counters wrap at 32 bits in every segment instead of overflowing.
        SourceCase{"location_counters_wrap",
                   [] { return ".org ~0 >> 1\n.db 1, 2, 3\n\tnop\n.eseg\n.org ~0 >> 1\n.db 4, 5\n.dw 6\n"s; }, 0, "",
                   "7fffffff:0201\n80000000:0003\n80000001:0000\n"},
        SourceCase{"pending_unary_operators", [] { return "\tnop\n.dw " + std::string(200, '-') + "1\n"; }, 1,
                   "error : Operand stack overflow\n", ""},
        // Line 1 is no label once cut (no colon): an unknown opcode in pass 1. Line 2 names
        // nothing defined. Line 3's .equ loses its "= 1" to the cut: its value is unknown.
        SourceCase{"name_of_10000_characters",
                   [] {
                       // One name serves the label, the jump and the .equ, so all three lines pass
                       // the length limit and the expected text holds three truncation warnings,
                       // one for each line.
                       const std::string name(10000, 'a');
                       return name + ": nop\n\trjmp " + name + "\n.equ " + name + " = 1\n";
                   },
                   1,
                   "error : Unknown instruction opcode\n" + kTruncated + kTruncated +
                       "error : Undefined variable referenced\n" + kTruncated + "error : Equals sign expected\n",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Include files ----

struct IncludeCase {
    const char* name;
    bool needs_non_root;  // relies on permissions, which do not bind root
    // Called with the scratch directory after p.asm is written and before the file list is taken,
    // so what it makes counts as present from the start.
    std::function<void(const fs::path&)> prepare;
    std::string source;
    // The whole of standard error after the banner, with the position in front. It names the file
    // that holds the failing .include, so the nesting case expects self.inc(1) and not p.asm(2).
    std::string err;
    std::string console;  // a piece of standard output that shows where the run stopped
};
void PrintTo(const IncludeCase& c, std::ostream* os) {
    *os << c.name;
}

class BadInclude : public BadInput, public ::testing::WithParamInterface<IncludeCase> {};

// Runs a source with a good line before the bad .include and expects a single error, no changed
// source and a directory that looks as it did before the run.
TEST_P(BadInclude, EndsTheRunWithOneCountedError) {
    const IncludeCase& c = GetParam();
    // Without this skip a root run would open the locked file, assemble without error and fail the
    // checks below.
    if (c.needs_non_root && running_as_root()) GTEST_SKIP() << "root reads files without read permission";
    write("p.asm", c.source);
    c.prepare(dir_);
    // Taken after prepare, so that the equality at the end covers only what the run added or
    // removed.
    const Files before = files();
    const Outcome r = run({"p.asm", "p.lst", "p.hex"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
    // The singular "1 error" also shows that a failure deep in nested includes is counted once and
    // not again at each level on the way out.
    EXPECT_NE(r.out.find("\nAssembly complete with 1 error\n\n"), std::string::npos) << r.out;
    EXPECT_EQ(read("p.asm"), c.source);
    // Pass 1 ended the run, so no code was counted: every output goes, and no scratch file stays.
    EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, BadInclude,
    ::testing::Values(
        // Ten files are open when the tenth copy reaches its .include.
        IncludeCase{"nesting_beyond_the_limit", false,
                    [](const fs::path& d) { std::ofstream(d / "self.inc") << ".include \"self.inc\"\n"; },
                    "\tnop\n.include \"self.inc\"\n", "self.inc(1) : error : Operand stack overflow\n",
                    "Including  'self.inc'\n"},
        // The open failure is the fatal status, reported once at the includer's line.
        IncludeCase{"directory", false, [](const fs::path& d) { fs::create_directory(d / "sub"); },
                    "\tnop\n.include \"sub\"\n", "p.asm(2) : " + kFileAccess, kNothingBetween},
        IncludeCase{"dangling_symlink", false,
                    [](const fs::path& d) { fs::create_symlink("nowhere.inc", d / "gone.inc"); },
                    "\tnop\n.include \"gone.inc\"\n", "p.asm(2) : " + kFileAccess, kNothingBetween},
        IncludeCase{"without_read_permission", true,
                    [](const fs::path& d) {
                        // The temporary stream closes at the end of this statement. The text has
                        // to be written before the permissions go, since a file without write
                        // permission could not be opened for writing.
                        std::ofstream(d / "locked.inc") << "\tnop\n";
                        // Taking every permission from the file does not hinder its later removal,
                        // which depends on the permissions of the directory.
                        fs::permissions(d / "locked.inc", fs::perms::none);
                    },
                    "\tnop\n.include \"locked.inc\"\n", "p.asm(2) : " + kFileAccess, kNothingBetween},
        // An output grows while it is read: including one never reached its end.
        IncludeCase{"own_listing", false, [](const fs::path&) {}, "\tnop\n.include \"p.lst\"\n",
                    "p.asm(2) : " + kFileAccess, kNothingBetween},
        IncludeCase{"own_image_by_other_spelling", false, [](const fs::path&) {}, "\tnop\n.include \"./p.hex\"\n",
                    "p.asm(2) : " + kFileAccess, kNothingBetween}),
    [](const auto& info) { return std::string(info.param.name); });

// The object file numbers source files in one byte: 255 names, the main file included.
TEST_F(BadInput, TooManySourceFilesIsFatal) {
    // With p.asm itself counted, 254 includes make 255 names, the last number that fits, and 255
    // includes make 256, one too many.
    for (int includes : {254, 255}) {
        SCOPED_TRACE(includes);
        std::string source;
        for (int i = 1; i <= includes; ++i) {
            // Each include needs a name of its own, from i1.inc upward, because the limit is on
            // the number of names.
            const std::string name = std::string("i").append(std::to_string(i)).append(".inc");
            write(name, "\tnop\n");
            source += ".include \"" + name + "\"\n";
        }
        write("p.asm", source);
        const Outcome r = run({"p.asm", "p.lst", "p.hex"});
        ASSERT_FALSE(r.hung);
        // The round that succeeds must come first: it leaves its p.hex and p.lst in the directory
        // for the failing round to deal with.
        if (includes == 254) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "p.asm(255) : error : Too many source files\n");
        EXPECT_NE(r.out.find("\nAssembly complete with 1 error\n\n"), std::string::npos);
        // Both files were there from the first round, so these checks show that the failed run
        // leaves no older output that could pass for its own.
        EXPECT_FALSE(fs::exists(dir_ / "p.hex"));
        EXPECT_FALSE(fs::exists(dir_ / "p.lst"));
    }
}

// ---- Files the driver cannot open or must not write ----

struct OpenCase {
    const char* name;
    bool needs_non_root;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> args;
    std::string err;
    Files created;  // files the run may leave besides what prepare made
};
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class UnopenableFile : public BadInput, public ::testing::WithParamInterface<OpenCase> {};

// The empty standard output shows that the run stopped before its first "Creating" or "Assembling"
// line.
TEST_P(UnopenableFile, ReportsAndStopsBeforeAssembling) {
    const OpenCase& c = GetParam();
    if (c.needs_non_root && running_as_root()) GTEST_SKIP() << "root ignores file permissions";
    c.prepare(dir_);
    const Files before = files();
    const Outcome r = run(c.args);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // Compared as equal sets, so the run may neither lose a file that prepare made nor leave an
    // output it had opened before the failure, such as p.lst when the image cannot be created.
    Files expected = before;
    expected.insert(c.created.begin(), c.created.end());
    EXPECT_EQ(files(), expected);
}

// A source that assembles without error, so that a failure in the cases using it can only come
// from the output path.
void source_p(const fs::path& d) {
    std::ofstream(d / "p.asm") << "\tnop\n";
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, UnopenableFile,
    ::testing::Values(OpenCase{"input_dangling_symlink",
                               false,
                               [](const fs::path& d) { fs::create_symlink("none.asm", d / "p.asm"); },
                               {"p.asm", "p.lst", "p.hex"},
                               "ERROR: Unable to open input file 'p.asm'\n",
                               {}},
                      OpenCase{"input_directory",
                               false,
                               [](const fs::path& d) { fs::create_directory(d / "p.asm"); },
                               {"p.asm", "p.lst", "p.hex"},
                               "ERROR: Unable to open input file 'p.asm'\n",
                               {}},
                      OpenCase{"input_without_read_permission",
                               true,
                               [](const fs::path& d) {
                                   // The source is written first and locked afterwards; the other
                                   // order would fail to write it.
                                   source_p(d);
                                   fs::permissions(d / "p.asm", fs::perms::none);
                               },
                               {"p.asm", "p.lst", "p.hex"},
                               "ERROR: Unable to open input file 'p.asm'\n",
                               {}},
                      OpenCase{"listing_in_missing_directory",
                               false,
                               source_p,
                               {"p.asm", "none/p.lst", "p.hex"},
                               "ERROR: Unable to create list file 'none/p.lst'\n",
                               {}},
                      // A path below a regular file cannot be created, not even by root.
                      OpenCase{"listing_below_a_file",
                               false,
                               [](const fs::path& d) {
                                   source_p(d);
                                   std::ofstream(d / "afile") << "x";
                               },
                               {"p.asm", "afile/p.lst", "p.hex"},
                               "ERROR: Unable to create list file 'afile/p.lst'\n",
                               {}},
                      OpenCase{"image_below_a_file",
                               false,
                               [](const fs::path& d) {
                                   source_p(d);
                                   std::ofstream(d / "afile") << "x";
                               },
                               {"p.asm", "p.lst", "afile/p.hex"},
                               "ERROR: Unable to create output file 'afile/p.hex'\n",
                               {}},
                      OpenCase{"image_in_read_only_directory",
                               true,
                               [](const fs::path& d) {
                                   source_p(d);
                                   fs::create_directory(d / "ro");
                                   // Read and execute still let the directory be entered and
                                   // listed, so only creating p.hex in it is refused. Root is not
                                   // bound by this, hence the flag above.
                                   fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                               },
                               {"p.asm", "p.lst", "ro/p.hex"},
                               "ERROR: Unable to create output file 'ro/p.hex'\n",
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OverwriteCase {
    const char* name;
    std::string input;
    std::vector<std::string> args;
    // May be null, which the test checks before calling, since calling an empty std::function
    // throws.
    std::function<void(const fs::path&)> alias;  // extra names for the input
    std::string output;                          // the output named in the message
};
void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.name;
}

class OverwriteInput : public BadInput, public ::testing::WithParamInterface<OverwriteCase> {};

// The message must quote the output as it was spelled or derived: "./a.asm" and "link.lst" appear
// as given, although both lead to a.asm, and x.obj appears although no argument names it as an
// output.
TEST_P(OverwriteInput, IsRefusedBeforeAnythingIsWritten) {
    const OverwriteCase& c = GetParam();
    const std::string source = "\tnop\n";
    write(c.input, source);
    if (c.alias) c.alias(dir_);
    const Files before = files();
    const Outcome r = run(c.args);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: Output file '" + c.output + "' would overwrite input file '" + c.input + "'\n");
    // Opening an output empties the file, so an intact source shows that the refusal came before
    // any output was opened.
    EXPECT_EQ(read(c.input), source);
    EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, OverwriteInput,
    ::testing::Values(OverwriteCase{"listing", "a.asm", {"a.asm", "a.asm", "a.hex"}, nullptr, "a.asm"},
                      OverwriteCase{"image", "a.asm", {"a.asm", "a.lst", "a.asm"}, nullptr, "a.asm"},
                      OverwriteCase{"derived_object", "x.obj", {"x.obj", "x.lst", "x.hex"}, nullptr, "x.obj"},
                      OverwriteCase{"derived_eeprom", "x.eep", {"-g", "x.eep", "x.lst", "x.hex"}, nullptr, "x.eep"},
                      OverwriteCase{"listing_through_symlink",
                                    "a.asm",
                                    {"a.asm", "link.lst", "a.hex"},
                                    [](const fs::path& d) { fs::create_symlink("a.asm", d / "link.lst"); },
                                    "link.lst"},
                      OverwriteCase{
                          "image_by_other_spelling", "a.asm", {"a.asm", "a.lst", "./a.asm"}, nullptr, "./a.asm"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Error counts beyond 16 bits ----

struct CountCase {
    const char* name;
    std::string line;  // one error per copy
    int copies;
    // Kept apart from `copies` because the two can differ: 65537 equal labels give 65536 errors,
    // the first being valid.
    int errors;
};
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class ManyErrors : public BadInput, public ::testing::WithParamInterface<CountCase> {};

// A 16-bit counter would show 65536 errors as 0 and let the run pass as clean, and would show
// 70000 as 4464. The status, the printed number and the missing image each have to reflect the
// full count.
TEST_P(ManyErrors, StillFailTheRun) {
    const CountCase& c = GetParam();
    // The leading nop gives the run a word of code, which is what keeps p.lst after errors; the
    // check of the listing's end depends on it.
    write("p.asm", "\tnop\n" + repeat(c.line, c.copies));
    const Outcome r = run({"p.asm", "p.lst", "p.hex"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 1);
    const std::string result = "\nAssembly complete with " + std::to_string(c.errors) + " errors\n";
    EXPECT_NE(r.out.find(result + "\n"), std::string::npos);
    // The listing ends right after the result line, while the console has one more newline behind
    // it, which the check above adds.
    EXPECT_EQ(read("p.lst").substr(read("p.lst").size() - result.size()), result);
    EXPECT_FALSE(fs::exists(dir_ / "p.hex"));
    EXPECT_FALSE(fs::exists(dir_ / "p.obj"));
}

INSTANTIATE_TEST_SUITE_P(BadInput, ManyErrors,
                         ::testing::Values(CountCase{"pass2_errors_at_the_wrap", ".foo\n", 65536, 65536},
                                           CountCase{"pass2_errors_beyond_it", ".foo\n", 70000, 70000},
                                           CountCase{"pass1_unknown_opcodes", "\tfoo\n", 65536, 65536},
                                           // Every copy after the first is a duplicate.
                                           CountCase{"duplicate_labels", "a:\n", 65537, 65536}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Parallel runs in one directory ----

// Run k: its own macro, its own include and a shared one, code and EEPROM data.
std::map<std::string, std::string> parallel_sources(int runs) {
    std::map<std::string, std::string> files{{"common.inc", ".equ base = 0x10\n"}};
    for (int k = 0; k < runs; ++k) {
        const std::string n = std::to_string(k);
        // The macro's `own` differs between runs, so code mixed up between two of them would show
        // in the image. Run 3 turns "put3 5, base + 5" into an ldi of 8 and an out to 0x15.
        files["k" + n + ".inc"] = ".equ own = " + n + "\n.macro put" + n + "\n\tldi r16, @0 + own\n\tout @1, r16\n" +
                                  "loop:\tdec r16\n\tbrne loop\n.endm\n";
        std::string body = ".include \"common.inc\"\n.include \"k" + n + ".inc\"\n";
        // Run 0 has 200 calls and run 7 has 550. The remainders keep the operands in range: at
        // most 199 + 7 = 206 for ldi and 0x10 + 15 = 0x1f for out.
        for (int i = 0; i < 200 + 50 * k; ++i)
            body += "\tput" + n + " " + std::to_string(i % 200) + ", base + " + std::to_string(i % 16) + "\n";
        // EEPROM data makes each run keep its .eep file, so that this output can be compared too.
        body += ".eseg\n.db " + n + ", base\n";
        files["p" + n + ".asm"] = body;
    }
    return files;
}

// Does the same runs twice, one after another and all at once, and takes the first set as the
// reference for the second.
TEST_F(BadInput, ParallelRunsInOneDirectoryMatchSequentialRuns) {
    constexpr int kRuns = 8;
    const auto sources = parallel_sources(kRuns);
    const fs::path sequential = dir_ / "sequential", parallel = dir_ / "parallel";
    for (const fs::path& d : {sequential, parallel}) {
        fs::create_directory(d);
        for (const auto& [name, text] : sources) write_file(d / name, text);
    }
    auto args = [](int k) {
        const std::string n = std::to_string(k);
        return std::vector<std::string>{"p" + n + ".asm", "p" + n + ".lst", "p" + n + ".hex"};
    };
    // Directory, stream and run number together give a separate file for each stream of each run,
    // such as "parallelerr3"; a shared name would mix the outputs.
    auto console = [&](const char* kind, const fs::path& d, int k) {
        return io_ / (d.filename().string() + kind + std::to_string(k));
    };

    std::vector<Outcome> alone, together;
    for (int k = 0; k < kRuns; ++k)
        alone.push_back(finish(spawn(sequential, args(k), console("out", sequential, k), console("err", sequential, k)),
                               console("out", sequential, k), console("err", sequential, k)));
    // All runs are started before the first finish() below. Starting and finishing within one loop
    // would put them in sequence and leave nothing parallel to test.
    std::vector<pid_t> pids;
    for (int k = 0; k < kRuns; ++k)
        pids.push_back(spawn(parallel, args(k), console("out", parallel, k), console("err", parallel, k)));
    for (int k = 0; k < kRuns; ++k)
        together.push_back(finish(pids[k], console("out", parallel, k), console("err", parallel, k)));

    Files expected;
    for (const auto& entry : sources) expected.insert(entry.first);
    for (int k = 0; k < kRuns; ++k) {
        SCOPED_TRACE(k);
        const std::string n = std::string("p").append(std::to_string(k));
        ASSERT_FALSE(together[k].hung);
        // Checked on its own, since two sets of runs that failed in the same way would otherwise
        // compare as equal.
        EXPECT_EQ(alone[k].status, 0) << alone[k].err;
        EXPECT_EQ(together[k].status, alone[k].status);
        EXPECT_EQ(together[k].out, alone[k].out);
        EXPECT_EQ(together[k].err, alone[k].err);
        for (const char* ext : {".hex", ".obj", ".eep"}) {
            EXPECT_TRUE(fs::exists(sequential / (n + ext))) << n + ext;
            EXPECT_EQ(slurp(parallel / (n + ext)), slurp(sequential / (n + ext))) << n + ext;
            expected.insert(n + ext);
        }
        // The date in the listing is masked because the two runs happen at different times.
        EXPECT_EQ(mask_listing_date(slurp(parallel / (n + ".lst"))),
                  mask_listing_date(slurp(sequential / (n + ".lst"))));
        expected.insert(n + ".lst");
    }
    // The exact set is 17 sources and four outputs for each of the 8 runs, 49 names, so a leftover
    // scratch file in either directory fails here.
    EXPECT_EQ(files(sequential), expected);
    EXPECT_EQ(files(parallel), expected);
}

}  // namespace

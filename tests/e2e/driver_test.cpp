// Runs the tevasm binary in a scratch directory and checks its console, exit status and files.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

// "BUILD DATE" is what mask_banner puts in place of the real stamp, so this text matches only
// output that went through that function.
const std::string kBanner =
    "TEVASM: TEV macro assembler version 1.30  (BUILD DATE)\n"
    "Copyright (C) 2026 The TEVASM developers\n"
    "\n";

// Printed alone for calls without long options; --help and usage errors among long options add
// kLongUsage to it.
const std::string kUsage =
    "usage: tevasm [-m | -i | -g] [-w] <infile> <lisfile> <romfile>\n"
    "       -m Output Motorola S-record format\n"
    "       -i Output Intel HEX format (default)\n"
    "       -g Output Generic format\n"
    "       -w Relative jumps are allowed to wrap for\n"
    "          program ROM up to 4k words in size\n";

// What --help adds, and what a usage error of a call with long options shows too.
const std::string kLongUsage =
    "       --define NAME[=EXPR]   Define NAME before the first line, as by\n"
    "                              .equ NAME = EXPR (EXPR is 1 when left out)\n"
    "       --include-dir DIR      Look for include files in DIR after the\n"
    "                              including file's directory\n"
    "       --deps FILE            Write make rules to FILE: the outputs depend\n"
    "                              on the source and every file it includes\n"
    "       --symbols FILE         Write every symbol to FILE with its value,\n"
    "                              kind and the line that defines it\n"
    "       --diagnostics gnu      Diagnostics as file:line: error: text\n"
    "       --diagnostics classic  Diagnostics as file(line) : error : text\n"
    "                              (the default)\n"
    "       Long options stand anywhere before <infile>; --define and\n"
    "       --include-dir may be given more than once.\n";

// The order is part of the expectation. The EEPROM and object names derive from the input p.asm,
// while the other two are the names given as arguments.
const std::string kCreatingP =
    "Creating   'p.eep'\n"
    "Creating   'p.hex'\n"
    "Creating   'p.obj'\n"
    "Creating   'p.lst'\n"
    "\n";

// The summary for a source with a single nop. It is missing from the output of runs that produce
// no code.
const std::string kOneWordSummary =
    "\nProgram memory usage:\n"
    "Code             :    1 words\n"
    "Constants (dw/db):    0 words\n"
    "Unused           :    0 words\n"
    "Total            :    1 words\n";

// The build date and time are the only part of the banner that may change; a stamp
// of any other shape ("Mmm dd yyyy hh:mm:ss") is left in place so the comparison fails.
std::string mask_banner(const std::string& err) {
    // The two spaces and the bracket are part of the search text, so the stamp begins directly at
    // `from`.
    const std::string lead = "version 1.30  (";
    const size_t at = err.find(lead);
    // Text without the version line comes back unchanged, so the caller's comparison shows what
    // was really printed.
    if (at == std::string::npos) return err;
    const size_t from = at + lead.size();
    // One pattern character for each character of the stamp: A upper case, a lower case, 9 a
    // digit, # a digit or a space, because the day is padded with a space below 10. Anything else,
    // the closing bracket included, must match itself.
    const std::string shape = "Aaa #9 9999 99:99:99)";
    // Keeps the index in the loop below inside the text when the banner is cut short.
    if (err.size() < from + shape.size()) return err;
    for (size_t i = 0; i < shape.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char above 0x7f
        // may have.
        const unsigned char c = static_cast<unsigned char>(err[from + i]);
        const bool fits = shape[i] == 'A'   ? std::isupper(c)
                          : shape[i] == 'a' ? std::islower(c)
                          : shape[i] == '9' ? std::isdigit(c)
                          : shape[i] == '#' ? c == ' ' || std::isdigit(c)
                                            : c == static_cast<unsigned char>(shape[i]);
        if (!fits) return err;
    }
    // The pattern covers the closing bracket, so the replacement has to bring its own; the text
    // after it is kept for the comparison.
    return err.substr(0, from) + "BUILD DATE)" + err.substr(from + shape.size());
}

class Driver : public ScratchTest {
protected:
    // Masks standard error only. A test that expects the banner on standard output has to mask
    // that itself, as InformationTest does.
    Outcome run(const std::vector<std::string>& args) const {
        Outcome r = run_tevasm(args);
        r.err = mask_banner(r.err);
        return r;
    }
};

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
};

class UsageTest : public Driver, public ::testing::WithParamInterface<ArgsCase> {};

// The source exists and is valid, so the usage text can only be caused by the shape of the call.
// The file list shows that no output was created on the way.
TEST_P(UsageTest, PrintsBannerAndUsageAndTouchesNothing) {
    write("p.asm", "\tnop\n");
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + kUsage);
    EXPECT_EQ(files(), Files{"p.asm"});
}

// Options do not count as names: "-g p.asm p.lst" has three arguments but one name too few, and
// two options with two names make four arguments that still fall short.
INSTANTIATE_TEST_SUITE_P(
    Driver, UsageTest,
    ::testing::Values(ArgsCase{"no_arguments", {}},
                      ArgsCase{"one_argument", {"p.asm"}},
                      ArgsCase{"help_misspelt", {"--hlep"}},
                      ArgsCase{"short_help", {"-h"}},
                      ArgsCase{"help_then_a_name", {"--help", "p.asm"}},
                      ArgsCase{"two_names", {"p.asm", "p.lst"}},
                      ArgsCase{"six_arguments", {"-g", "-w", "p.asm", "p.lst", "p.hex", "x"}},
                      ArgsCase{"option_and_two_names", {"-g", "p.asm", "p.lst"}},
                      ArgsCase{"two_options_and_two_names", {"-g", "-w", "p.asm", "p.lst"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadOptionCase {
    const char* name;
    std::vector<std::string> args;
    // Everything expected after the banner, to the last character. Whether a newline ends it is
    // part of the case: the one-letter suite has none, the long-option suite has one.
    std::string message;
};

class BadOptionTest : public Driver, public ::testing::WithParamInterface<BadOptionCase> {};

// Comparing the whole of standard error makes both the missing newline and the absence of the
// usage text part of the check.
TEST_P(BadOptionTest, NamesTheArgumentWithoutNewline) {
    write("p.asm", "\tnop\n");
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + GetParam().message);
    EXPECT_EQ(files(), Files{"p.asm"});
}

INSTANTIATE_TEST_SUITE_P(
    Driver, BadOptionTest,
    ::testing::Values(
        BadOptionCase{"too_long", {"-mx", "p.asm", "p.lst", "p.hex"}, "ERROR: Unknown option '-mx'"},
        BadOptionCase{"dash_alone", {"-", "p.asm", "p.lst", "p.hex"}, "ERROR: Unknown option '-'"},
        BadOptionCase{"unknown_letter", {"-x", "p.asm", "p.lst", "p.hex"}, "ERROR: Unknown option '-x'"},
        // Only a lone --help or --version answers; among file names it is an option.
        BadOptionCase{"help_before_names", {"--help", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Unknown option '--help'"},
        BadOptionCase{"version_after_a_name", {"p.asm", "--version", "p.lst", "p.hex"},
                      "ERROR: Unknown option '--version'"},
        BadOptionCase{"second_position", {"-g", "-q", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Unknown option '-q'"},
        // Argument 2 is examined even when argument 1 is a file name.
        BadOptionCase{"after_a_name", {"p.asm", "-q", "p.lst", "p.hex"}, "ERROR: Unknown option '-q'"}),
    [](const auto& info) { return std::string(info.param.name); });

// A call with long options that cannot run: one line (or the usage text), status 1,
// and every file as it was, outputs of an earlier run included.
class LongOptionErrorTest : public Driver, public ::testing::WithParamInterface<BadOptionCase> {};

TEST_P(LongOptionErrorTest, NamesTheFaultAndTouchesNothing) {
    // p.eep is left out on purpose of the comparison: were a run to create it, the file list would
    // no longer match.
    const Files before{"p.asm", "p.lst", "p.hex", "p.obj", "p.d"};
    // Each file holds its own name, so a file that was emptied, rewritten or swapped with another
    // shows up in the content check.
    for (const std::string& name : before) write(name, "earlier " + name + "\n");
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + GetParam().message);
    EXPECT_EQ(files(), before);
    // The list of names alone would not notice an output that was opened and emptied, so each
    // content is read back.
    for (const std::string& name : before) EXPECT_EQ(read(name), "earlier " + name + "\n") << name;
}

// The messages separate three faults: a value that is absent ("needs a directory"), one that is
// unusable ("not ''") and an option that does not exist, which is quoted without its "=1". A
// control character in a value is shown escaped, so the message stays on one line. In
// value_swallows_a_name, --include-dir takes p.asm and leaves two names, hence the usage text.
INSTANTIATE_TEST_SUITE_P(
    Driver, LongOptionErrorTest,
    ::testing::Values(
        BadOptionCase{"unknown_long_option", {"--define", "A", "--defines", "B", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Unknown option '--defines'\n"},
        BadOptionCase{"unknown_with_a_value", {"-g", "--include-dir", "lib", "--frob=1", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Unknown option '--frob'\n"},
        BadOptionCase{"missing_value", {"-g", "--include-dir"}, "ERROR: Option '--include-dir' needs a directory\n"},
        BadOptionCase{"empty_value", {"--include-dir=", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--include-dir' needs a directory, not ''\n"},
        BadOptionCase{"control_character_in_value", {"--include-dir", "a\nb", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--include-dir' needs a directory, not 'a\\x0ab'\n"},
        BadOptionCase{"unknown_diagnostics_form", {"--diagnostics", "GNU", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--diagnostics' needs gnu or classic, not 'GNU'\n"},
        BadOptionCase{"deps_without_a_name", {"-g", "--deps"}, "ERROR: Option '--deps' needs a file name\n"},
        BadOptionCase{"symbols_with_empty_name", {"--symbols=", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--symbols' needs a file name, not ''\n"},
        BadOptionCase{"define_without_a_name", {"--define", "=3", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--define' needs NAME or NAME=EXPR, not '=3'\n"},
        BadOptionCase{"define_of_a_number", {"--define", "1A=3", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--define' needs NAME or NAME=EXPR, not '1A=3'\n"},
        BadOptionCase{"define_name_with_a_dash", {"--define=A-B", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--define' needs NAME or NAME=EXPR, not 'A-B'\n"},
        BadOptionCase{"define_with_empty_expression", {"--define", "A= ", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Option '--define' needs NAME or NAME=EXPR, not 'A= '\n"},
        // The one-letter rules still hold for what is left; their message gets its newline.
        BadOptionCase{"bad_letter_among_long_options", {"--define", "A", "-x", "p.asm", "p.lst", "p.hex"},
                      "ERROR: Unknown option '-x'\n"},
        BadOptionCase{"three_letter_options", {"-g", "--define", "A", "-w", "-m", "p.asm", "p.lst", "p.hex"},
                      kUsage + kLongUsage},
        BadOptionCase{"two_names", {"--define", "A", "p.asm", "p.lst"}, kUsage + kLongUsage},
        // A value is the next argument whatever it looks like: here the names run short.
        BadOptionCase{"value_swallows_a_name", {"--include-dir", "p.asm", "p.lst", "p.hex"}, kUsage + kLongUsage}),
    [](const auto& info) { return std::string(info.param.name); });

struct InformationCase {
    const char* name;
    const char* arg;
    std::string out;
};

class InformationTest : public Driver, public ::testing::WithParamInterface<InformationCase> {};

// Requested information goes to standard output with status 0 and nothing on standard error, the
// reverse of the usage errors above.
TEST_P(InformationTest, AnswersOnStandardOutputAndSucceeds) {
    write("p.asm", "\tnop\n");
    Outcome r = run({GetParam().arg});
    // Needed for --version, whose line with the build stamp arrives on standard output, where
    // run() does not mask it. The help text has no stamp and passes through unchanged.
    r.out = mask_banner(r.out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(files(), Files{"p.asm"});
}

// --version prints only the first line of the banner; the + 1 keeps its newline.
INSTANTIATE_TEST_SUITE_P(
    Driver, InformationTest,
    ::testing::Values(InformationCase{"help", "--help", kUsage + kLongUsage},
                      InformationCase{"version", "--version", kBanner.substr(0, kBanner.find('\n') + 1)}),
    [](const auto& info) { return std::string(info.param.name); });

struct FormatCase {
    const char* name;
    std::vector<std::string> options;
    const char* source;
    const char* image;
};

class FormatTest : public Driver, public ::testing::WithParamInterface<FormatCase> {};

// Compares the complete image, so a wrong format, checksum or line order fails alike.
TEST_P(FormatTest, WritesTheImageTheOptionsAskFor) {
    write("p.asm", GetParam().source);
    std::vector<std::string> args = GetParam().options;
    // The options have to stand before the three names, so the names are appended to them.
    args.insert(args.end(), {"p.asm", "p.lst", "p.hex"});
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, kBanner);
    EXPECT_EQ(read("p.hex"), GetParam().image);
    // There is no p.eep because none of the sources has EEPROM data. The extra parentheses keep
    // the macro from splitting the braced list at its commas.
    EXPECT_EQ(files(), (Files{"p.asm", "p.lst", "p.hex", "p.obj"}));
}

// A jump over 2049 words assembles only when wrapping is on: D = 2049 wraps to -2047.
const char* const kFarJump = "\trjmp far\n.org 2049\nfar:\tnop\n";
// nop is the word 0x0000, so the data bytes are zero. Each record ends in a byte that brings its
// sum to 0 modulo 256: in the second, 02 + FE = 0x100.
const char* const kIntelNop = ":020000020000FC\n:020000000000FE\n:00000001FF\n";
// Here the last byte of a record is the complement of the sum before it: in the second record the
// sum is 05 and the byte FA.
const char* const kMotorolaNop = "S0080000702E68657814\nS10500000000FA\nS9030000FC\n";

// The far-jump image follows from the offset, which counts from the word after the jump: 2049 - 1
// = 2048 = 0x800, added to the opcode 0xc000. The target address 2049 is 0x801. The cases also fix
// that either letter case works, that the two options may come in either order and that the later
// of two formats counts.
INSTANTIATE_TEST_SUITE_P(
    Driver, FormatTest,
    ::testing::Values(FormatCase{"default_intel", {}, "\tnop\n", kIntelNop},
                      FormatCase{"intel", {"-i"}, "\tnop\n", kIntelNop},
                      FormatCase{"motorola", {"-m"}, "\tnop\n", kMotorolaNop},
                      FormatCase{"motorola_upper_case", {"-M"}, "\tnop\n", kMotorolaNop},
                      FormatCase{"generic", {"-g"}, "\tnop\n", "000000:0000\n"},
                      FormatCase{"second_format_wins", {"-m", "-i"}, "\tnop\n", kIntelNop},
                      FormatCase{"generic_then_wrap", {"-g", "-w"}, kFarJump, "000000:c800\n000801:0000\n"},
                      FormatCase{"wrap_then_generic", {"-w", "-g"}, kFarJump, "000000:c800\n000801:0000\n"},
                      FormatCase{"wrap_upper_case", {"-W", "-G"}, kFarJump, "000000:c800\n000801:0000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the wrap cases: the offset 2048 is one more than the largest signed 12-bit
// value, 2047, so without -w the jump is an error. The listing stays for the user while image and
// object are removed.
TEST_F(Driver, FarJumpWithoutWrapFails) {
    write("p.asm", kFarJump);
    const Outcome r = run({"-g", "p.asm", "p.lst", "p.hex"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, kBanner + "error : Relative branch out of reach\n");
    EXPECT_EQ(files(), (Files{"p.asm", "p.lst"}));
}

struct DerivedNameCase {
    const char* name;
    std::string input;  // written with "\tnop\n", directories made as needed
    // Written as the program prints it, so parts such as "./" or "sub/../" stay in; the test
    // removes them itself before it looks for the file.
    std::string object;
    std::string eeprom;
};

// Prints the input path, which tells more about a failing case than its short name.
void PrintTo(const DerivedNameCase& c, std::ostream* os) {
    *os << c.input;
}

class DerivedNameTest : public Driver, public ::testing::WithParamInterface<DerivedNameCase> {};

// The object and EEPROM names come from the first '.' of the input's file-name part.
TEST_P(DerivedNameTest, PutsObjectAndEepromBesideTheInput) {
    const DerivedNameCase& c = GetParam();
    write(c.input, "\tnop\n");
    const Outcome r = run({c.input, "p.lst", "p.hex"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The listing and image names print as given, while the object and EEPROM names keep the
    // directory spelling of the input. The EEPROM file is deleted again, as a lone nop leaves it
    // empty.
    EXPECT_EQ(r.out, "Creating   '" + c.eeprom + "'\n" + "Creating   'p.hex'\n" + "Creating   '" + c.object +
                         "'\n" + "Creating   'p.lst'\n\n" + "Assembling '" + c.input + "'\n" + kOneWordSummary +
                         "\nAssembly complete with no errors.\n" + "Deleting   '" + c.eeprom + "'\n");
    // Walks into subdirectories, because some cases put their files there, and skips the
    // directories themselves, which are no outputs.
    Files regular;
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        if (entry.is_regular_file()) regular.insert(entry.path().lexically_relative(dir_).string());
    // The directory walk yields plain paths, so "sub/../prog.obj" has to become "prog.obj" and
    // "./prog.obj" likewise before the sets can be equal.
    const auto normal = [](const std::string& name) { return fs::path(name).lexically_normal().string(); };
    EXPECT_EQ(regular, (Files{normal(c.input), normal(c.object), "p.lst", "p.hex"}));
}

// Without a dot in the file name the ending is attached directly, so "prog" gives "progobj". Dots
// in a directory are not looked at: "src.old/prog" gives "src.old/progobj", not "src.obj".
INSTANTIATE_TEST_SUITE_P(
    Driver, DerivedNameTest,
    ::testing::Values(DerivedNameCase{"plain", "prog.asm", "prog.obj", "prog.eep"},
                      DerivedNameCase{"two_dots", "a.b.asm", "a.obj", "a.eep"},
                      DerivedNameCase{"version_in_name", "prog.v2.asm", "prog.obj", "prog.eep"},
                      DerivedNameCase{"no_dot", "prog", "progobj", "progeep"},
                      DerivedNameCase{"dot_in_directory_only", "src.old/prog", "src.old/progobj", "src.old/progeep"},
                      DerivedNameCase{"dot_slash", "./prog.asm", "./prog.obj", "./prog.eep"},
                      DerivedNameCase{"dotted_directory", "v1.2/prog.asm", "v1.2/prog.obj", "v1.2/prog.eep"},
                      DerivedNameCase{"parent_directory", "sub/../prog.asm", "sub/../prog.obj", "sub/../prog.eep"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenFailureCase {
    const char* name;
    // A directory cannot be opened for writing by any user, so these cases need no special
    // permissions and work for root too.
    std::vector<std::string> blockers;  // directories that stand where a file must be created
    std::vector<std::string> args;
    const char* message;
    // The complete list after the run. A blocker appears in it as well, since the run must leave
    // that directory standing.
    Files left;
};

class OpenFailureTest : public Driver, public ::testing::WithParamInterface<OpenFailureCase> {};

// Standard output has to be empty: neither "Creating" nor "Deleting" lines are printed when an
// open fails, even though outputs made earlier are gone afterwards.
TEST_P(OpenFailureTest, ReportsAndExitsWithoutCleanup) {
    write("p.asm", "\tnop\n");
    for (const auto& blocker : GetParam().blockers) mkdir(blocker);
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kBanner + GetParam().message);
    EXPECT_EQ(files(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, OpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"input", {}, {"q.asm", "p.lst", "p.hex"},
                        "ERROR: Unable to open input file 'q.asm'\n", {"p.asm"}},
        OpenFailureCase{"list", {}, {"p.asm", "none/p.lst", "p.hex"},
                        "ERROR: Unable to create list file 'none/p.lst'\n", {"p.asm"}},
        // Outputs made before the failing one are dropped: nothing is left behind.
        OpenFailureCase{"program_image", {}, {"p.asm", "p.lst", "none/p.hex"},
                        "ERROR: Unable to create output file 'none/p.hex'\n", {"p.asm"}},
        OpenFailureCase{"object", {"p.obj"}, {"p.asm", "p.lst", "p.hex"},
                        "ERROR: Unable to create output file 'p.obj'\n", {"p.asm", "p.obj"}},
        OpenFailureCase{"eeprom", {"p.eep"}, {"p.asm", "p.lst", "p.hex"},
                        "ERROR: Unable to create output file 'p.eep'\n", {"p.asm", "p.eep"}},
        // A valid option in position 2 shifts the names even after a name in position 1.
        OpenFailureCase{"option_after_a_name", {}, {"p.asm", "-g", "p.lst", "p.hex"},
                        "ERROR: Unable to open input file '-g'\n", {"p.asm"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CleanupCase {
    const char* name;
    std::vector<std::string> options;
    const char* source;
    int status;
    // Holds the error positions too: they go to standard output, while the message text of the
    // same error goes to standard error. This is why "p.asm(5) : " is followed directly by the
    // result line.
    std::string out_after_assembling;  // stdout after the "Assembling" line
    std::string err_after_banner;
    Files left;
};

class CleanupTest : public Driver, public ::testing::WithParamInterface<CleanupCase> {};

// Both streams are compared in full, which fixes the order of the "Deleting" lines as well as
// which files they name.
TEST_P(CleanupTest, KeepsOnlyTheOutputsTheRunEarned) {
    write("p.asm", GetParam().source);
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"p.asm", "p.lst", "p.hex"});
    const Outcome r = run(args);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, kCreatingP + "Assembling 'p.asm'\n" + GetParam().out_after_assembling);
    EXPECT_EQ(r.err, kBanner + GetParam().err_after_banner);
    EXPECT_EQ(files(), GetParam().left);
}

// Together the cases show what each output depends on. Image and object stay when there is code
// and no error. The EEPROM file stays when there is EEPROM data and no error. The listing stays
// when there is code, even after an error: one_error has a nop before the bad line and keeps it,
// while two_errors has no valid instruction and loses it.
INSTANTIATE_TEST_SUITE_P(
    Driver, CleanupTest,
    ::testing::Values(
        CleanupCase{"comments_only",
                    {"-g"},
                    "; nothing to assemble\n\n",
                    0,
                    "\nAssembly complete with no errors.\n"
                    "Deleting   'p.eep'\n"
                    "Deleting   'p.lst'\n"
                    "Deleting   'p.obj'\n"
                    "Deleting   'p.hex'\n",
                    "",
                    {"p.asm"}},
        CleanupCase{"code_without_eeprom_data",
                    {},
                    "\tnop\n",
                    0,
                    kOneWordSummary + "\nAssembly complete with no errors.\nDeleting   'p.eep'\n",
                    "",
                    {"p.asm", "p.lst", "p.hex", "p.obj"}},
        CleanupCase{"code_and_eeprom_data",
                    {},
                    "\tnop\n.eseg\n\t.db 1\n",
                    0,
                    kOneWordSummary + "\nAssembly complete with no errors.\n",
                    "",
                    {"p.asm", "p.lst", "p.hex", "p.obj", "p.eep"}},
        CleanupCase{"eeprom_data_only",
                    {},
                    ".eseg\n\t.db 1\n",
                    0,
                    "\nAssembly complete with no errors.\n"
                    "Deleting   'p.lst'\n"
                    "Deleting   'p.obj'\n"
                    "Deleting   'p.hex'\n",
                    "",
                    {"p.asm", "p.eep"}},
        CleanupCase{"one_error",
                    {},
                    "\tnop\n.eseg\n\t.db 1\n.cseg\n\tinc r32\n",
                    1,
                    "p.asm(5) : \nAssembly complete with 1 error\n\n"
                    "Deleting   'p.eep'\n"
                    "Deleting   'p.obj'\n"
                    "Deleting   'p.hex'\n",
                    "error : Illegal argument type or count\n",
                    {"p.asm", "p.lst"}},
        CleanupCase{"two_errors",
                    {},
                    "\tinc r32\n\tinc r33\n",
                    1,
                    "p.asm(1) : p.asm(2) : \nAssembly complete with 2 errors\n\n"
                    "Deleting   'p.eep'\n"
                    "Deleting   'p.lst'\n"
                    "Deleting   'p.obj'\n"
                    "Deleting   'p.hex'\n",
                    "error : Illegal argument type or count\nerror : Illegal argument type or count\n",
                    {"p.asm"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The private-profile reader and writer, as a table of files and what they give.
#include "profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Checks the ini reading and writing functions against real files, each test in a temporary folder
// of its own. Three tables drive most of it: a row gives the file text, the call and the expected
// result, and becomes a test of its own name. Files are put and read back as raw bytes, so line
// endings and stray bytes count in the comparison. The tests after the tables cover what a row
// cannot express, such as file modes, links and FIFOs.
struct scratch_file {
    scratch_file() {
        // mkdtemp writes the real name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char dir[] = "/tmp/profile_testXXXXXX";
        root = mkdtemp(dir);
        // Only names the file. It does not exist until put is called, which is how the
        // missing-file cases work.
        path = root + "/wtevasm.ini";
    }
    ~scratch_file() { std::filesystem::remove_all(root); }
    // Binary mode keeps the bytes as given. The stream is a temporary, so it is closed and flushed
    // by the end of the statement.
    void put(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    // A missing file gives an empty string.
    std::string get() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root, path;
};

struct read_case {
    const char* name;
    const char* file;  // null: no file at all
    const char* section;
    const char* key;
    // Counts the terminating zero as well: a buffer of 4 turns ABCD into ABC, and one of 3 turns
    // the default into "df".
    size_t buffer;
    const char* expected;
};

// The default "dflt" sets a missing key apart from an empty one: "Wrap=" gives "", while no Wrap
// at all gives "dflt". With duplicates the first one wins, for sections as for keys. A header
// without its closing bracket is passed over as garbage.
const read_case kReads[] = {
    {"missing_file", nullptr, "General", "Wrap", 12, "dflt"},
    {"exact", "[General]\nWrap=yes\n", "General", "Wrap", 12, "yes"},
    {"section_case", "[general]\nWrap=yes\n", "GENERAL", "Wrap", 12, "yes"},
    {"key_case", "[General]\nwRaP=yes\n", "General", "WRAP", 12, "yes"},
    {"blanks_around", "  [ General ]  \n  Wrap  =  yes please  \n", "General", "Wrap", 20, "yes please"},
    {"quotes_dropped", "[General]\nWrap=\"a b\"\n", "General", "Wrap", 12, "a b"},
    {"missing_key", "[General]\nOther=1\n", "General", "Wrap", 12, "dflt"},
    {"other_section", "[Files]\nWrap=yes\n[General]\nX=1\n", "General", "Wrap", 12, "dflt"},
    {"cut_to_buffer", "[General]\nListExtension=ABCD\n", "General", "ListExtension", 4, "ABC"},
    {"default_cut_too", nullptr, "General", "Wrap", 3, "df"},
    {"empty_value", "[General]\nWrap=\n", "General", "Wrap", 12, ""},
    {"first_duplicate_key", "[General]\nWrap=one\nWrap=two\n", "General", "Wrap", 12, "one"},
    {"first_duplicate_section", "[General]\nWrap=one\n[General]\nWrap=two\n", "General", "Wrap", 12, "one"},
    {"comment_skipped", "[General]\n;Wrap=no\nWrap=yes\n", "General", "Wrap", 12, "yes"},
    {"crlf_lines", "[General]\r\nWrap=yes\r\n", "General", "Wrap", 12, "yes"},
    {"garbage_around", "\x01\x02garbage\n[General\nno equals\n[General]\n\xff\xfe=\xfd\nWrap=yes\n", "General", "Wrap",
     12, "yes"},
    {"no_final_newline", "[General]\nWrap=yes", "General", "Wrap", 12, "yes"},
};

// GoogleTest finds this by argument type and prints the row's name on failure, not the raw bytes
// of the struct.
void PrintTo(const read_case& c, std::ostream* os) { *os << c.name; }

class ProfileRead : public testing::TestWithParam<read_case> {};

TEST_P(ProfileRead, GivesValue) {
    const read_case& c = GetParam();
    scratch_file f;
    // A row with a null file skips this, leaving the path without a file.
    if (c.file) f.put(c.file);
    EXPECT_EQ(wtev::profile_get_string(f.path, c.section, c.key, "dflt", c.buffer), c.expected);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, testing::ValuesIn(kReads),
                         [](const testing::TestParamInfo<read_case>& i) { return std::string(i.param.name); });

struct int_case {
    const char* name;
    const char* value;  // null: key missing
    int expected;
};

// The default of -7 tells a missing key from text that is no number, which gives 0. Leading digits
// count up to the first other character, and values beyond the int range stop at its ends. The
// lowest int is written as a subtraction because 2147483648 alone does not fit an int.
const int_case kInts[] = {
    {"missing", nullptr, -7},
    {"plain", "42", 42},
    {"negative", "-1", -1},
    {"not_a_number", "abc", 0},
    {"leading_digits", "12ab", 12},
    {"huge", "99999999999999", 2147483647},
    {"huge_negative", "-99999999999999", -2147483647 - 1},
};

void PrintTo(const int_case& c, std::ostream* os) { *os << c.name; }

class ProfileInt : public testing::TestWithParam<int_case> {};

TEST_P(ProfileInt, ReadsDecimal) {
    const int_case& c = GetParam();
    scratch_file f;
    // Without a value the section is still written, so it is the key that is missing and not the
    // section.
    f.put(c.value ? std::string("[Files]\nNumDoc=") + c.value + "\n" : "[Files]\n");
    EXPECT_EQ(wtev::profile_get_int(f.path, "Files", "NumDoc", -7), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileInt, testing::ValuesIn(kInts),
                         [](const testing::TestParamInfo<int_case>& i) { return std::string(i.param.name); });

struct write_case {
    const char* name;
    const char* before;  // null: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// The expected text is the whole file, so a row also fixes where things go. A new key follows the
// last one of its section, ahead of the blank line, and a new section is set off by a blank line.
// Added lines take the file's own line ending, and an unfinished last line is ended before another
// follows.
const write_case kWrites[] = {
    {"creates_file", nullptr, "General", "Wrap", "yes", "[General]\nWrap=yes\n"},
    {"replaces_keeping_key_spelling", "; note\n[general]\nwrap=no\nX=1\n", "General", "WRAP", "yes",
     "; note\n[general]\nwrap=yes\nX=1\n"},
    {"adds_key_to_section", "[General]\nA=1\n\n[Files]\nB=2\n", "General", "Wrap", "no",
     "[General]\nA=1\nWrap=no\n\n[Files]\nB=2\n"},
    {"adds_section_at_end", "[General]\nA=1\n", "Files", "NumDoc", "0", "[General]\nA=1\n\n[Files]\nNumDoc=0\n"},
    {"keeps_garbage_and_comments", "\x01junk\n;c\n[General]\nnoequals\nA=1\n", "General", "A", "2",
     "\x01junk\n;c\n[General]\nnoequals\nA=2\n"},
    {"first_of_duplicates", "[General]\nA=1\n[General]\nA=1\n", "General", "A", "2",
     "[General]\nA=2\n[General]\nA=1\n"},
    {"keeps_crlf", "[General]\r\nA=1\r\n", "General", "B", "2", "[General]\r\nA=1\r\nB=2\r\n"},
    {"no_final_newline", "[General]\nA=1", "General", "B", "2", "[General]\nA=1\nB=2\n"},
};

void PrintTo(const write_case& c, std::ostream* os) { *os << c.name; }

class ProfileWrite : public testing::TestWithParam<write_case> {};

TEST_P(ProfileWrite, ChangesOnlyTheKey) {
    const write_case& c = GetParam();
    scratch_file f;
    if (c.before) f.put(c.before);
    // Stops here on failure, since the comparisons below mean nothing if the write did not happen.
    ASSERT_TRUE(wtev::profile_write_string(f.path, c.section, c.key, c.value));
    EXPECT_EQ(f.get(), c.after);
    // Reads the value back through the reader as well. The default is empty and no row writes an
    // empty value, so a key that is not found shows up.
    EXPECT_EQ(wtev::profile_get_string(f.path, c.section, c.key, "", 100), c.value);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, testing::ValuesIn(kWrites),
                         [](const testing::TestParamInfo<write_case>& i) { return std::string(i.param.name); });

TEST(ProfileWriteSafety, RefusesLineBreaksThatWouldForgeKeys) {
    scratch_file f;
    f.put("[Files]\nNumDoc=1\n");
    // Written as it stands, this value would become three lines, the last two being a [General]
    // header and a CurDir key. The write is refused as a whole.
    EXPECT_FALSE(wtev::profile_write_string(f.path, "Files", "doc1", "a\n[General]\nCurDir=/"));
    EXPECT_EQ(f.get(), "[Files]\nNumDoc=1\n");
}

TEST(ProfileWriteSafety, LeavesNoScratchFileAndKeepsMode) {
    scratch_file f;
    f.put("[General]\n");
    // Comes after put, because the file must exist. The mode is an unusual one, so a file made
    // anew with default permissions would be noticed.
    chmod(f.path.c_str(), 0640);
    ASSERT_TRUE(wtev::profile_write_string(f.path, "General", "A", "1"));
    int entries = 0;
    // Adds one for each regular file, so a leftover temporary file would bring the count to two.
    for (auto& e : std::filesystem::directory_iterator(f.root)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    struct stat st;
    stat(f.path.c_str(), &st);
    // The mask drops the file type bits, which stat keeps in the same field as the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProfileWriteSafety, UnwritablePlaceFails) {
    scratch_file f;
    f.put("[General]\nA=1\n");
    // A directory that is a file stops root as well as anyone.
    EXPECT_FALSE(wtev::profile_write_string(f.path + "/wtevasm.ini", "General", "A", "2"));
    // The real file served as a folder in the failed path and must come through unchanged.
    EXPECT_EQ(f.get(), "[General]\nA=1\n");
}

// Opening a FIFO for reading normally blocks until someone writes to it, so a reader that waited
// would show up as a hanging test.
TEST(ProfileWriteSafety, AFifoIsNeitherWaitedOnNorReplaced) {
    scratch_file f;
    ASSERT_EQ(mkfifo(f.path.c_str(), 0600), 0);
    EXPECT_EQ(wtev::profile_get_string(f.path, "General", "A", "dflt", 10), "dflt");
    EXPECT_FALSE(wtev::profile_write_string(f.path, "General", "A", "2"));
    struct stat st;
    ASSERT_EQ(stat(f.path.c_str(), &st), 0);
    // A writer that swaps in a new file by renaming would leave a regular file here.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ProfileWriteSafety, ThroughALinkRewritesItsTarget) {
    scratch_file f;
    std::string target = f.root + "/real.ini";
    std::ofstream(target) << "[General]\nA=1\n";
    std::filesystem::create_symlink(target, f.path);
    ASSERT_TRUE(wtev::profile_write_string(f.path, "General", "A", "2"));
    // is_symlink looks at the link itself. Renaming a new file onto the path would have replaced
    // the link and left the target with its old value.
    EXPECT_TRUE(std::filesystem::is_symlink(f.path));
    EXPECT_EQ(wtev::profile_get_string(target, "General", "A", "", 10), "2");
}

TEST(ProfileKeys, ListsKeysOfTheFirstSection) {
    scratch_file f;
    f.put("[Files]\nNumDoc=2\n;doc9=x\ndoc2=b\ndoc1=a\n[Other]\ndoc3=c\n");
    // The section name matches in another case, and the keys come in file order, not sorted. The
    // commented doc9 and the doc3 of the next section stay out.
    EXPECT_EQ(wtev::profile_keys(f.path, "files"), (std::vector<std::string>{"NumDoc", "doc2", "doc1"}));
}

}  // namespace

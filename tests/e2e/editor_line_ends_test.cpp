// Sources saved by other editors, through the real file reader: CR LF line ends read like LF
// ones, a lone CR and the page and tab controls are blanks inside a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tevasm_process.h"

using namespace std::string_literals;

namespace {

using namespace tevtest;

struct LineEndCase {
    const char* name;
    std::string source;                         // p.asm
    std::map<std::string, std::string> others;  // files it includes
    int status;
    std::string positions;  // console text after the "Assembling" line, before the summary or result
    std::string err;        // standard error after the banner
    std::string listing;    // listing after its header
    std::string image;      // generic image, when the run keeps it
};
void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << c.name;
}

// What follows the n-th newline of text.
std::string after_lines(const std::string& text, int n) {
    size_t pos = 0;
    for (int i = 0; i < n && pos != std::string::npos; ++i) {
        pos = text.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    return pos == std::string::npos ? "" : text.substr(pos);
}

class EditorLineEnds : public ScratchTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(EditorLineEnds, ReadLikeTheSameSourceWithLfLineEnds) {
    const LineEndCase& c = GetParam();
    write("p.asm", c.source);
    for (const auto& [name, text] : c.others) write(name, text);
    const Outcome r = run_tevasm({"-g", "p.asm", "p.lst", "p.hex"});
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(after_lines(r.err, 3), c.err);
    const std::string assembling = "Assembling 'p.asm'\n";
    const size_t from = r.out.find(assembling);
    ASSERT_NE(from, std::string::npos) << r.out;
    const std::string rest = r.out.substr(from + assembling.size());
    EXPECT_EQ(rest.substr(0, std::min(rest.find("\nProgram memory usage:"), rest.find("\nAssembly complete"))),
              c.positions);
    // The header is a blank line, the title with its date, and two blank lines.
    EXPECT_EQ(after_lines(read("p.lst"), 4), c.listing);
    if (!c.image.empty()) {
        EXPECT_EQ(read("p.hex"), c.image);
    }
}

const std::string kOk = "\nAssembly complete with no errors.\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, EditorLineEnds,
    ::testing::Values(
        // inc is 1001 010d dddd 0011; rjmp l1 from 2 to 1 is D = -1, k = D - 1: 1100 1111 1111 1110.
        LineEndCase{"crlf",
                    "\tldi r16, 1\r\n; comment\r\n\r\nl1:\tinc r16 ; count\r\n\trjmp l1\r\n",
                    {},
                    0,
                    "",
                    "",
                    "000000 e001      \tldi r16, 1\n"
                    "         ; comment\n"
                    "         \n"
                    "000001 9503      l1:\tinc r16 ; count\n"
                    "000002 cffe      \trjmp l1\n" +
                        kOk,
                    "000000:e001\n000001:9503\n000002:cffe\n"},
        // Diagnostics name the right lines; strings lose no CR, a .db line lists its words.
        LineEndCase{"crlf_diagnostics",
                    "\tnop\r\n\r\n\tinc r32\r\n.db \"ab\"\r\n\tnop x\r\n",
                    {},
                    1,
                    "p.asm(3) : p.asm(5) : ",
                    "error : Illegal argument type or count\nerror : Garbage at end of line\n",
                    "000000 0000      \tnop\n"
                    "         \n"
                    "000001       \tinc r32\n"
                    "error : Illegal argument type or count\n"
                    "          .db \"ab\"\n"
                    "000002 6261\n"
                    "000003 0000      \tnop x\n"
                    "error : Garbage at end of line\n"
                    "\nAssembly complete with 1 error\n",
                    ""},
        // At the limit CR LF lines behave like LF ones: 509 characters pass, 510 fill the
        // line and warn with nothing lost, 511 are cut to 510 and the next line is whole.
        LineEndCase{"crlf_at_the_line_limit",
                    "; " + std::string(507, 'x') + "\r\n; " + std::string(508, 'y') + "\r\n; " + std::string(509, 'z') +
                        "\r\n\tnop\r\n",
                    {},
                    0,
                    "p.asm(2) : p.asm(3) : ",
                    "warning : Line is truncated (the line is too long)\n"
                    "warning : Line is truncated (the line is too long)\n",
                    "         ; " + std::string(507, 'x') + "\n" +
                        "warning : Line is truncated (the line is too long)\n"
                        "         ; " +
                        std::string(508, 'y') + "\n" +
                        "warning : Line is truncated (the line is too long)\n"
                        "         ; " +
                        std::string(508, 'z') + "\n" + "000000 0000      \tnop\n" + kOk,
                    "000000:0000\n"},
        // Macro bodies and include files with CR LF expand and list like LF ones.
        LineEndCase{"crlf_macro_and_include",
                    ".listmac\r\n.macro twice\r\n\tinc @0\r\n\tinc @0\r\n.endm\r\n\ttwice r1\r\n"
                    ".include \"i.inc\"\r\n\tinc r33\r\n",
                    {{"i.inc", "\tnop\r\n\tinc r32\r\n"}},
                    1,
                    "Including  'i.inc'\ni.inc(2) : p.asm(8) : ",
                    "error : Illegal argument type or count\n"
                    "error : Illegal argument type or count\n",
                    "          .listmac\n"
                    "          .macro twice\n"
                    "          \tinc @0\n"
                    "          \tinc @0\n"
                    "          .endm\n"
                    "000000   +  \ttwice r1\n"
                    "000000 9413      \tinc r1\n"
                    "000001 9413      \tinc r1\n"
                    "          .endm\n"
                    "          .include \"i.inc\"\n"
                    "000002 0000      \tnop\n"
                    "000003       \tinc r32\n"
                    "error : Illegal argument type or count\n"
                    "000004       \tinc r33\n"
                    "error : Illegal argument type or count\n"
                    "\nAssembly complete with 2 errors\n",
                    ""},
        // Without its LF a CR ends no line: the second statement is garbage after the first.
        // The last line has no LF of its own: the listing gives it one.
        LineEndCase{"lone_cr",
                    "\tnop\r\tinc r0\n\tnop\n\tnop\r",
                    {},
                    0,
                    "p.asm(1) : ",
                    "error : Garbage at end of line\n",
                    "000000 0000      \tnop\r\tinc r0\n"
                    "error : Garbage at end of line\n"
                    "000001 0000      \tnop\n"
                    "000002 0000      \tnop\r\n" +
                        kOk,
                    "000000:0000\n000001:0000\n000002:0000\n"},
        // Form feed and vertical tab are blanks: a page break alone is a blank line.
        LineEndCase{"form_feed_and_vertical_tab",
                    "\f\n\tnop\f; page\n\f\tinc\fr0\nl1\v:\vldi\vr16,\v1\v\n\trjmp\fl1\n\tinc r32\f\n",
                    {},
                    1,
                    "p.asm(6) : ",
                    "error : Illegal argument type or count\n",
                    "         \f\n"
                    "000000 0000      \tnop\f; page\n"
                    "000001 9403      \f\tinc\fr0\n"
                    "000002 e001      l1\v:\vldi\vr16,\v1\v\n"
                    "000003 cffe      \trjmp\fl1\n"
                    "000004       \tinc r32\f\n"
                    "error : Illegal argument type or count\n"
                    "\nAssembly complete with 1 error\n",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines of every length up to past the line limit, over more than two read buffers of
// the file reader: each line end meets every place in a buffer, and the run reads, lists
// and reports every line, with LF and with CR LF line ends alike.
class AcrossReadBuffers : public ScratchTest {};

TEST_F(AcrossReadBuffers, EveryLineIsListedOnceWhateverItsLineEnd) {
    std::vector<std::string> lines;
    std::string listing, positions;
    long address = 0;
    int errors = 0;
    for (int i = 0; i < 1200; ++i) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%06lx ", address);
        if (i % 97 == 5) {  // a refused statement names its line
            lines.push_back("\tinc r32");
            listing += prefix + std::string("      \tinc r32\nerror : Illegal argument type or count\n");
            positions += "p.asm(" + std::to_string(i + 1) + ") : ";
            ++address;
            ++errors;
        } else if (i % 7 == 0) {
            lines.push_back("\tnop");
            listing += prefix + std::string("0000      \tnop\n");
            ++address;
        } else {
            const std::string line =
                "; " + std::string(static_cast<size_t>((i * 37) % 530), static_cast<char>('a' + i % 26));
            lines.push_back(line);
            // 510 characters fill the line: it warns, and what is longer is cut there.
            if (line.size() >= 510) {
                listing += "warning : Line is truncated (the line is too long)\n";
                positions += "p.asm(" + std::to_string(i + 1) + ") : ";
            }
            listing += "         " + line.substr(0, 510) + "\n";
        }
    }
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        std::string source;
        for (const std::string& line : lines) source += line + end;
        ASSERT_GT(source.size(), 2u * 128 * 1024);
        write("p.asm", source);
        const Outcome r = run_tevasm({"-g", "p.asm", "p.lst", "p.hex"});
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(after_lines(read("p.lst"), 4),
                  listing + "\nAssembly complete with " + std::to_string(errors) + " errors\n");
        const size_t from = r.out.find("Assembling 'p.asm'\n");
        ASSERT_NE(from, std::string::npos);
        EXPECT_EQ(r.out.substr(from + 19, positions.size()), positions);
    }
}

}  // namespace

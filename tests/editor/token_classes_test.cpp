// Token classes of a line: what is coloured is what the assembler reads of it.
#include "token_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tev::editor {
namespace {

// "text=class" for each span, blank-separated.
std::string render(const std::string& line, const known_names* known = nullptr) {
    // Spans are printed in the order classify_line returns them. Blanks between tokens belong to
    // no span, so a line of blanks gives an empty string, while blanks inside a span stay: "; go"
    // prints as "; go=comment".
    std::string out;
    for (const token_span& s : classify_line(line, known)) {
        if (!out.empty()) out += ' ';
        out += line.substr(s.start, s.length) + "=" + token_class_name(s.cls);
    }
    return out;
}

// The name becomes the suffix of the test's name, where GoogleTest takes letters, digits and
// underscores and needs it to be unique in the suite.
struct LineRow {
    const char* name;
    std::string line;
    std::string expected;
};

class TokenClasses : public ::testing::TestWithParam<LineRow> {};

// No known names are passed here, so the rows show what the classifier makes of a line by itself.
TEST_P(TokenClasses, SpansOfTheLine) {
    EXPECT_EQ(render(GetParam().line), GetParam().expected);
}

// In the last row 508 blanks and the seven characters of "nop nop" make 515. The expected "no"
// ends at character 510, so the cut goes through the first word and leaves an identifier instead
// of a mnemonic. Among the numbers, 017 passes as octal while 09 fails for its digit 9, and 0x
// fails because no digit follows.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenClasses,
    ::testing::Values(
        LineRow{"label_instruction_comment", "loop:\tldi r16, 0x1F ; go",
                "loop=label :=operator ldi=mnemonic r16=register ,=operator 0x1F=number ; go=comment"},
        LineRow{"unknown_mnemonic_is_a_name", "frob r1", "frob=identifier r1=register"},
        LineRow{"upper_case", "LDI R16, 'a'", "LDI=mnemonic R16=register ,=operator 'a'=character"},
        LineRow{"semicolon_in_a_string_starts_the_comment", ".db \"a;b\", 1",
                ".db=directive \"a=string ;b\", 1=comment"},
        LineRow{"unknown_directive", ".frob 1", ".frob=invalid 1=number"},
        LineRow{"macro_parameters", "  ldi @0, @1+1",
                "ldi=mnemonic @0=macro_parameter ,=operator @1=macro_parameter +=operator 1=number"},
        LineRow{"definitions", ".def tmp = r16", ".def=directive tmp=register ==operator r16=register"},
        LineRow{"macro_definition", ".macro pair", ".macro=directive pair=macro"},
        LineRow{"function_before_parenthesis", "ldi r16, high(here) + low",
                "ldi=mnemonic r16=register ,=operator high=function (=operator here=identifier )=operator "
                "+=operator low=identifier"},
        LineRow{"statements_after_backslash", "clr r1 \\ inc r1",
                "clr=mnemonic r1=register \\=operator inc=mnemonic r1=register"},
        LineRow{"label_only_at_line_start", "nop \\ a: nop",
                "nop=mnemonic \\=operator a=identifier :=operator nop=identifier"},
        LineRow{"numbers_good_and_bad", ".dw $FF, 0b101, 017, 09, 0x",
                ".dw=directive $FF=number ,=operator 0b101=number ,=operator 017=number ,=operator 09=invalid "
                ",=operator 0x=invalid"},
        LineRow{"pointer_forms", "ld r0, -X", "ld=mnemonic r0=register ,=operator -=operator X=register"},
        LineRow{"bad_character_constant", "ldi r16, 'ab", "ldi=mnemonic r16=register ,=operator 'ab=invalid"},
        LineRow{"include_string", ".include \"defs.inc\" ; x", ".include=directive \"defs.inc\"=string ; x=comment"},
        LineRow{"comment_only", "; all of it", "; all of it=comment"}, LineRow{"blank", " \t ", ""},
        LineRow{"the_cut_part_is_not_read", std::string(508, ' ') + "nop nop", "no=identifier"}),
    [](const ::testing::TestParamInfo<LineRow>& info) { return std::string(info.param.name); });

TEST(TokenClasses, NamesTheCallerKnowsAreRegistersAndMacros) {
    known_names known;
    // The sets are filled in lower case, and "Blink" in the source must still match "blink".
    known.registers.insert("tmp");
    known.macros.insert("blink");
    EXPECT_EQ(render("Blink tmp, 3", &known), "Blink=macro tmp=register ,=operator 3=number");
    // The place before a colon at the line's start wins over the register set: "tmp" is a register
    // as an operand but a label here.
    EXPECT_EQ(render("tmp: blink", &known), "tmp=label :=operator blink=macro");
    // The same line without the sets falls back to identifiers, so the classes above did come from
    // the caller.
    EXPECT_EQ(render("Blink tmp, 3"), "Blink=identifier tmp=identifier ,=operator 3=number");
}

}  // namespace
}  // namespace tev::editor

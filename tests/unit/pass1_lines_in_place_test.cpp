// Pass 1 takes most lines of labels, instructions, `.equ` and `.set` where they lie in the
// source. A run watched by an observer takes every `.equ` and `.set` line the full way: both
// must leave the same outputs and texts.
#include "core_fixture.h"
#include "run_observer.h"
#include "session.h"

namespace tev::test {
namespace {

struct Outputs {
    int status = -1;
    std::string printed, listing, program, object;
};

Outputs assemble_watched(const std::string& source, run_observer* observer) {
    const auto run = assemble_sources({{"t.asm", source}, {"inc.asm", ".equ inc_value = base + 1\n"}},
                                      FMT_GENERIC, 0, 0, 0, observer);
    auto file = [&](const char* name) { return run->fs.exists(name) ? run->file(name) : std::string("(none)"); };
    return {run->exit_status, run->console + run->messages, file("t.lst"), file("t.rom"), file("t.obj")};
}

// Pass 1 expands a call of this macro, whose body holds a conditional.
const std::string kExpandedMacro = ".macro m\n.if @0 > 1\n        nop\n.endif\n        nop\n.endm\n";

struct EquRow {
    const char* name;
    std::string source;
    // Part of the listing or the texts, so that a row cannot pass by failing both ways alike.
    std::string listed;
};

class EquLines : public ::testing::TestWithParam<EquRow> {};

TEST_P(EquLines, TakeTheFullWaysResults) {
    const EquRow& row = GetParam();
    run_observer full_way;
    const Outputs quick = assemble_watched(row.source, nullptr);
    const Outputs full = assemble_watched(row.source, &full_way);
    EXPECT_EQ(quick.status, full.status);
    EXPECT_EQ(quick.printed, full.printed);
    EXPECT_EQ(quick.listing, full.listing);
    EXPECT_EQ(quick.program, full.program);
    EXPECT_EQ(quick.object, full.object);
    EXPECT_NE((quick.listing + quick.printed).find(row.listed), std::string::npos) << quick.listing << quick.printed;
}

// "ldi r16, 0x35" is word e305, "ldi r17, 2" word e012.
INSTANTIATE_TEST_SUITE_P(
    Pass1, EquLines,
    ::testing::Values(
        EquRow{"plain_values",
               ".equ a = ((0x10 * 2 + 3) ^ (1 << 4)) & 0xff\n.equ b = a - 1\n        ldi r16, a\n"
               "        ldi r17, b\n",
               "e312"},
        EquRow{"white_space_case_and_comments",
               "\t.EQU\tc\t=\t2 *\t3 ; six\r\n  .Equ d=c+1;seven\n        ldi r16, c\n        ldi r17, d\n", "e017"},
        EquRow{"names_itself", ".equ a = a + 5\n        ldi r16, a\n", "e005"},
        EquRow{"defined_twice", ".equ a = 1\n.equ a = 2\n        ldi r16, a\n", "already defined"},
        EquRow{"a_label_of_that_name", "a:      nop\n.equ a = 3\n        ldi r16, a\n", "e000"},
        EquRow{"a_set_of_that_name", ".set a = 3\n.equ a = 4\n        ldi r16, a\n", "e003"},
        EquRow{"named_further_down", ".equ a = b + 1\n.equ b = 2\n        ldi r16, a\n", "error"},
        EquRow{"unknown_name", ".equ a = nothere\n        ldi r16, a\n", "error"},
        EquRow{"function", ".equ a = low(0x1234) + 1\n        ldi r16, a\n", "e305"},
        EquRow{"division_by_zero", ".equ a = 1 / 0\n        nop\n", "error"},
        EquRow{"unclosed_parenthesis", ".equ a = (1\n        nop\n", "error"},
        EquRow{"text_behind_the_value", ".equ a = 1) 2\n.equ b = 3 4\n        ldi r16, a + b\n", "e004"},
        EquRow{"a_statement_behind", ".equ a = 6 \\ ldi r16, a\n        ldi r17, a\n", "e016"},
        EquRow{"no_sign", ".equ a 5\n.equ b == 5\n        nop\n", "error"},
        EquRow{"a_longer_directive", ".equa = 1\n        ldi r16, a\n", "error"},
        EquRow{"no_name", ".equ = 5\n.equ 5 = 5\n        nop\n", "error"},
        EquRow{"the_code_counter", "        nop\n        nop\n.equ a = pc + 1\n        ldi r16, a\n", "e003"},
        EquRow{"deep_parentheses", ".equ a = " + std::string(40, '(') + "7" + std::string(40, ')') +
                                       "\n        ldi r16, a\n",
               "e007"},
        EquRow{"a_long_line", ".equ a = 1" + std::string(600, ' ') + "+ 1\n        ldi r16, a\n", "e001"},
        EquRow{"no_final_line_end", "        ldi r16, 9\n.equ a = 9", "e009"},
        EquRow{"behind_a_call", kExpandedMacro + "        m 2 \\ .equ x = 5\n.equ x = 6\n        ldi r16, x\n",
               "e005"},
        EquRow{"in_an_include_and_a_false_branch",
               ".equ base = 4\n.include \"inc.asm\"\n.if 0\n.equ inc_value = 9\n.endif\n        ldi r16, inc_value\n",
               "e005"},
        // A .set line is taken in place only where a .set made its name before.
        // Pass 2 sets the value again; pass 1's own shows where pass 1 decides with it.
        EquRow{"set_again", ".set a = 1\n.SET a = (a + 2) * 3 ; again\n.if a == 9\n.org 9\n.endif\n        ldi r16, a\n",
               "000009 e009"},
        EquRow{"set_again_in_a_false_branch", ".set a = 1\n.if 0\n.set a = 5\n.endif\n        ldi r16, a\n", "e001"},
        EquRow{"set_again_with_a_function", ".set a = 1\n.set a = low(0x1234)\n        ldi r16, a\n", "e304"},
        EquRow{"set_again_failing", ".set a = 1\n.set a = 1 / 0\n        ldi r16, a\n", "error"},
        EquRow{"set_of_a_constant", ".equ a = 1\n.set a = 2\n        ldi r16, a\n", "ldi"},
        EquRow{"set_of_a_label", "a:      nop\n.set a = 2\n        ldi r16, a\n", "ldi"},
        // A directive's first letters at the very end of the source: nothing is read past it.
        EquRow{"the_source_ends_in_a_directive", std::string(64, ';') + "\n        nop\n.se", "0000"},
        EquRow{"set_named_further_down", ".set a = 1\n.set a = b\n.set b = 7\n        ldi r16, a\n", "error"}),
    RowName());

// The statements behind a backslash after a call that pass 1 expands come before the
// next line, in pass 1 as in pass 2: a label there has the address it is listed at.
TEST(LinesInPlace, WaitForTheStatementsBehindACall) {
    auto run = assemble_source(kExpandedMacro + "        m 2 \\ nop\nhere:   nop\n        rjmp here\n");
    EXPECT_NE(run->file("t.lst").find("000003 0000      here:   nop\n000004 cffe              rjmp here"),
              std::string::npos)
        << run->file("t.lst");
}

}  // namespace
}  // namespace tev::test

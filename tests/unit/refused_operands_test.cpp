// A malformed operand of each operand class is refused in a whole run: the statement is
// listed with its address only, its message follows, no word goes out, and the next
// statement keeps the address pass 1 gave it.
#include <string>

#include "core_fixture.h"

namespace tev::test {
namespace {

// Assembles, for each row of a table, a two-line source of one bad statement and a nop, and
// compares what the run prints, lists and leaves in the file system with the row. The row gives
// the statement, the message it must draw and its size in words; the nop shows that this size
// still counts in the addresses. The statement is then assembled again without the nop and must
// draw the same message.
const char* const kIllegal = "Illegal argument type or count";
const char* const kOutOfReach = "Relative branch out of reach";
const char* const kMissing = "Argument(s) missing or illegally delimited";

struct RefusedRow {
    const char* name;
    std::string line;
    const char* message;
    // The nop must be listed at this address: 000001 for a one-word statement, 000002 for lds and
    // sts, whose address operand fills a second word.
    int words = 1;  // the statement's size from pass 1
};

class RefusedOperands : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedOperands, ListsTheAddressAndTheMessageAndEmitsNothing) {
    const RefusedRow& row = GetParam();
    auto run = assemble_source("\t" + row.line + "\n\tnop\n");
    EXPECT_EQ(run->exit_status, 1);
    EXPECT_EQ(run->messages, "error : " + std::string(row.message) + "\n");
    // The position goes to the console and the message to the other stream, so here the summary
    // follows the position directly.
    EXPECT_NE(run->console.find("t.asm(1) : \nAssembly complete with 1 error\n"), std::string::npos) << run->console;
    char next[32];
    std::snprintf(next, sizeof next, "%06x 0000      \tnop\n", row.words);
    const std::string listing = run->file("t.lst");
    // One search string spans the statement, its message and the nop, so nothing may stand between
    // them. Blanks follow the address where a code word would be.
    EXPECT_NE(listing.find("\n000000       \t" + row.line + "\nerror : " + row.message + "\n" + next),
              std::string::npos)
        << listing;
    EXPECT_FALSE(run->fs.exists("t.rom"));
    EXPECT_FALSE(run->fs.exists("t.obj"));
    // Alone, the statement leaves no code word: the listing goes with the other outputs.
    auto alone = assemble_source("\t" + row.line + "\n");
    EXPECT_EQ(alone->messages, run->messages);
    EXPECT_FALSE(alone->fs.exists("t.lst"));
}

// Rows named one_past or one_below step just outside a range, to pin the limit itself. A branch
// counts from the word after it: breq pc+65 needs offset 64 where 63 is the highest, and brne
// pc-64 needs -65 where -64 is the lowest. The rjmp and rcall rows need 2048 and -2049 against a
// range of -2048 to 2047.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, RefusedOperands,
    ::testing::Values(
        RefusedRow{"rd_rr_pointer_register", "add r0,x", kIllegal},
        RefusedRow{"rd_not_a_register", "inc r32", kIllegal}, RefusedRow{"rd_twice_pointer", "clr z", kIllegal},
        RefusedRow{"upper_register_one_below", "ldi r15,1", kIllegal},
        RefusedRow{"upper_register_of_ser", "ser r15", kIllegal},
        RefusedRow{"upper_pair_one_below", "muls r16,r15", kIllegal},
        RefusedRow{"middle_register_one_past", "fmul r16,r24", kIllegal},
        RefusedRow{"middle_register_one_below", "mulsu r15,r16", kIllegal},
        RefusedRow{"movw_odd_low", "movw r1,r2", kIllegal}, RefusedRow{"movw_pair_reversed", "movw r0:r1,r2", kIllegal},
        RefusedRow{"movw_pair_not_adjacent", "movw r3:r0,r2", kIllegal},
        RefusedRow{"word_pair_not_adjacent", "adiw r27:r24,1", kIllegal},
        RefusedRow{"word_pair_reversed", "sbiw r24:r25,1", kIllegal},
        RefusedRow{"word_pair_outside_the_set", "adiw r22,1", kIllegal},
        RefusedRow{"word_constant_one_past", "adiw r24,64", kIllegal}, RefusedRow{"io6_one_past", "in r0,64", kIllegal},
        RefusedRow{"io6_one_below", "out -1,r0", kIllegal}, RefusedRow{"io5_one_past", "sbi 32,0", kIllegal},
        RefusedRow{"io_bit_one_past", "cbi 0,8", kIllegal}, RefusedRow{"register_bit_one_past", "bst r0,8", kIllegal},
        RefusedRow{"status_bit_one_past", "bset 8", kIllegal},
        RefusedRow{"branch_bit_one_past", "brbs 8,pc+1", kIllegal},
        RefusedRow{"branch_one_past_forward", "breq pc+65", kOutOfReach},
        RefusedRow{"branch_one_past_back", "brne pc-64", kOutOfReach},
        RefusedRow{"rjmp_one_past_forward", "rjmp pc+2049", kOutOfReach},
        RefusedRow{"rcall_one_past_back", "rcall pc-2048", kOutOfReach},
        RefusedRow{"ld_through_general_register", "ld r0,r26", kIllegal},
        RefusedRow{"ld_plus_before_pointer", "ld r0,+x", kIllegal},
        RefusedRow{"st_through_general_register", "st r30,r0", kIllegal},
        RefusedRow{"ldd_through_x", "ldd r0,x+1", kIllegal},
        RefusedRow{"ldd_displacement_one_past", "ldd r0,y+64", kIllegal},
        RefusedRow{"std_displacement_one_below", "std z-1,r0", kIllegal},
        RefusedRow{"lds_address_one_past", "lds r0,65536", kIllegal, 2},
        RefusedRow{"sts_address_one_below", "sts -1,r0", kIllegal, 2},
        RefusedRow{"lpm_through_y", "lpm r0,y", kIllegal}, RefusedRow{"elpm_through_x", "elpm r0,x+", kIllegal},
        RefusedRow{"operands_without_comma", "add r0 r1", kMissing}),
    RowName());

}  // namespace
}  // namespace tev::test

// Instruction encoding: every operand class, its range edges and its failures.
// Expected words are filled in by hand from the instruction layouts.
#include "core_fixture.h"

namespace tev::test {
namespace {

// One row is one statement and the result expected from it. Rows go from the
// INSTANTIATE_TEST_SUITE_P tables below through the Encodes test, which assembles the line with
// EncoderTest::encode and compares status, words and the token left over. The trailing defaults
// let a plain one-word success stop after its word. Members are filled by position, so a new one
// belongs at the end.
struct EncodeRow {
    const char* name;
    std::string line;
    int status;
    // Checked only when status is ST_OK, so the 0 that refused rows carry here claims nothing.
    uint16_t word = 0;
    // Wider than a word so that -1 stays apart from 0xFFFF, which jmp_top expects as a real second
    // word.
    int32_t word2 = -1;  // -1: a one-word instruction
    // Address of the statement itself, and so the value of pc in it: "call pc+1" encodes 0x0101
    // with this default.
    int32_t address = 0x100;
    int16_t wrap = 0;
};

// Leaves word, word2, address and wrap at their defaults, so a refusal row runs at 0x100 without
// wrapping.
EncodeRow fails(const char* name, std::string line, int status) { return {name, std::move(line), status}; }
// Restates -1 and 0x100 only because wrap is the last member and positional filling can't skip the
// ones before it. Status stays a parameter because some jumps remain out of reach even with
// wrapping on; those rows pass a word of 0 that is never compared.
EncodeRow wrapped(const char* name, std::string line, int status, uint16_t word) {
    return {name, std::move(line), status, word, -1, 0x100, 1};
}

// Templated on the gtest base so that the same encode helper serves plain TEST_F tests and each
// kind of parameter row. As the base class depends on Base, inherited names are not found by
// themselves: ctx needs the using declaration, and other members need this->.
template <class Base = ::testing::Test>
class EncoderTest : public CoreTest<Base> {
protected:
    using CoreTest<Base>::ctx;

    // Runs before each test body. A derived fixture that overrides it must call this one first, as
    // MacroLocalTargets does before it adds its labels.
    void SetUp() override { this->init_tables(); }

    // Encodes one statement at `address` the way pass 2 calls the encoder.
    int encode(const std::string& line, int32_t address = 0x100, int16_t wrap = 0, int16_t in_macro = 0,
               int32_t macro_start = 0) {
        // The order matters from here on: the line is loaded first, then the mnemonic is scanned,
        // then one token more. The encoder receives that first operand token already read and
        // moves it forward as it consumes operands.
        this->load_line(line);
        ctx.cseg_counter = address;
        // Marker values, set so that a result left over from nowhere is noticed. No row expects
        // 0xDEAD as its second word, and 7 is neither the 0 nor the 1 that the Encodes test
        // accepts, so an encoder path that forgets to set the two-word flag fails.
        ctx.instr_word2 = 0xDEAD;
        ctx.instr_two_words = 7;
        token mnemonic;
        scan_token(ctx, mnemonic);
        scan_token(ctx, next);
        return instr_encode(ctx, mnemonic.text, next, in_macro, macro_start, wrap);
    }

    // A member and not a local of encode, because the tests look at it afterwards to see where the
    // encoder stopped.
    token next;
};

// Binds the fixture to EncodeRow. The tables up to Delimiters all feed its single test, so a new
// operand class needs rows but no new test code.
class Encodes : public EncoderTest<::testing::TestWithParam<EncodeRow>> {};

// Checks run from status to words to leftover token. The status check is an ASSERT because the
// words mean nothing once the status differs from the expected one.
TEST_P(Encodes, Statement) {
    const EncodeRow& row = GetParam();
    ASSERT_EQ(encode(row.line, row.address, row.wrap), row.status) << row.line;
    // A refused statement ends here: its words and its leftover token are not compared. Tokens
    // after a refusal have their own rows in LeavesTheRestOfARefusal.
    if (row.status != ST_OK) return;
    EXPECT_EQ(ctx.instr_word, row.word) << std::hex << row.line << " gave 0x" << ctx.instr_word;
    // The flag is compared for one-word instructions too, where it must be exactly 0.
    EXPECT_EQ(ctx.instr_two_words, row.word2 >= 0 ? 1 : 0);
    if (row.word2 >= 0) {
        EXPECT_EQ(ctx.instr_word2, row.word2) << std::hex << row.line << " gave 0x" << ctx.instr_word2;
    }
    // The whole statement must be used up. Lines that deliberately carry something after the last
    // operand belong in LeavesTheRest instead.
    EXPECT_EQ(next.kind, TK_END) << row.line;
}

// Register numbers are split over the word: in "add r1,r2" d = 1 lands in bits 4 to 8 and r = 2 in
// bits 0 to 3, giving 0x0C12. In "adc r0,r16" the fifth bit of r goes to bit 9, so 0x1C00 becomes
// 0x1E00. One-operand forms such as "lsl r5" put the same number in both places, 0x0C55. The muls
// and fmul groups cover the narrower ranges r16 to r31 and r16 to r23, with a refusal just outside
// each.
INSTANTIATE_TEST_SUITE_P(
    Registers, Encodes,
    ::testing::Values(
        // 0000 11rd dddd rrrr and the other two-register layouts
        EncodeRow{"add", "add r1,r2", ST_OK, 0x0C12}, EncodeRow{"add_upper_case", "ADD R1,R2", ST_OK, 0x0C12},
        EncodeRow{"add_mixed_case", "aDd r1,R2", ST_OK, 0x0C12}, EncodeRow{"add_r31_r31", "add r31,r31", ST_OK, 0x0FFF},
        EncodeRow{"adc_high_rr", "adc r0,r16", ST_OK, 0x1E00}, EncodeRow{"mov_high_rd", "mov r16,r0", ST_OK, 0x2D00},
        EncodeRow{"cpse", "cpse r5,r20", ST_OK, 0x1254}, EncodeRow{"mul", "mul r1,r0", ST_OK, 0x9C10},
        EncodeRow{"sub_blanks", "sub  r2 , r3", ST_OK, 0x1823},
        fails("add_x_as_rd", "add x,r0", 13), fails("add_z_as_rr", "add r0,z", 13),
        fails("add_number", "add 1,r0", 13), fails("add_undefined_name", "add r0,foo", 13),
        // Names that start like a numbered register and are none.
        fails("add_leading_zero", "add r0,r05", 13), fails("add_register_then_letter", "add r0,r1x", 13),
        fails("add_register_then_underscore", "add r0,r1_", 13), fails("add_r35", "add r0,r35", 13),
        fails("add_r100", "add r0,r100", 13), EncodeRow{"add_r0_second", "add r1,r0", ST_OK, 0x0C10},
        // 1001 010d dddd 0000 and its relatives
        EncodeRow{"com_r31", "com r31", ST_OK, 0x95F0}, EncodeRow{"inc", "inc r0", ST_OK, 0x9403},
        EncodeRow{"swap", "swap r17", ST_OK, 0x9512}, EncodeRow{"push", "push r16", ST_OK, 0x930F},
        EncodeRow{"pop", "pop r0", ST_OK, 0x900F}, fails("push_y", "push y", 13),
        fails("inc_nothing", "inc", 13),
        // Rd copied into Rr
        EncodeRow{"lsl", "lsl r5", ST_OK, 0x0C55}, EncodeRow{"clr", "clr r16", ST_OK, 0x2700},
        EncodeRow{"rol_r31", "rol r31", ST_OK, 0x1FFF}, EncodeRow{"tst", "tst r0", ST_OK, 0x2000},
        fails("clr_x", "clr x", 13),
        // 0000 0010 dddd rrrr, 0000 0011 xddd xrrr
        EncodeRow{"muls", "muls r17,r31", ST_OK, 0x021F}, fails("muls_r15", "muls r16,r15", 13),
        fails("muls_rd_r15", "muls r15,r16", 13),
        EncodeRow{"mulsu", "mulsu r23,r16", ST_OK, 0x0370}, EncodeRow{"fmul", "fmul r17,r18", ST_OK, 0x031A},
        EncodeRow{"fmuls", "fmuls r23,r23", ST_OK, 0x03F7}, EncodeRow{"fmulsu", "fmulsu r16,r23", ST_OK, 0x038F},
        fails("mulsu_r24", "mulsu r24,r16", 13), fails("mulsu_rr_r15", "mulsu r16,r15", 13),
        fails("fmul_rr_r24", "fmul r16,r24", 13)),
    RowName());

// Byte constants are cut to their low byte, not range-checked: 256 gives 0x00 and -1 gives 0xFF.
// The word-pair instructions do check, and accept 0 to 63. In "adiw r26,63" the pair index 1 goes
// to bits 4 and 5 and the constant splits into 0xC0 and 0x0F, so 0x9600 becomes 0x96DF. movw
// stores half the register number: r30 and r28 become 15 and 14, hence 0x01FE. A written pair must
// be high:low and adjacent.
INSTANTIATE_TEST_SUITE_P(
    Immediates, Encodes,
    ::testing::Values(
        // 1110 KKKK dddd KKKK
        EncodeRow{"ldi", "ldi r16,0x5A", ST_OK, 0xE50A}, EncodeRow{"ldi_r31_255", "ldi r31,255", ST_OK, 0xEFFF},
        EncodeRow{"ldi_256_keeps_low_byte", "ldi r16,256", ST_OK, 0xE000},
        EncodeRow{"ldi_minus_one", "ldi r16,-1", ST_OK, 0xEF0F},
        EncodeRow{"ldi_expression", "ldi r16,high(0x1234)+1", ST_OK, 0xE103},
        EncodeRow{"ldi_character", "ldi r16,'A'", ST_OK, 0xE401}, fails("ldi_r15", "ldi r15,0", 13),
        fails("ldi_missing_constant", "ldi r16", 9), fails("ldi_no_comma", "ldi r16 5", 9),
        EncodeRow{"subi", "subi r17,1", ST_OK, 0x5011}, EncodeRow{"sbci", "sbci r31,0xFF", ST_OK, 0x4FFF},
        EncodeRow{"cpi", "cpi r20,0x30", ST_OK, 0x3340}, EncodeRow{"ori", "ori r16,0x80", ST_OK, 0x6800},
        EncodeRow{"andi", "andi r16,0xF0", ST_OK, 0x7F00}, EncodeRow{"sbr_is_ori", "sbr r16,0x0F", ST_OK, 0x600F},
        EncodeRow{"cbr_is_andi_inverted", "cbr r16,0x0F", ST_OK, 0x7F00},
        EncodeRow{"cbr_zero", "cbr r31,0", ST_OK, 0x7FFF}, fails("cbr_r15", "cbr r15,1", 13),
        EncodeRow{"ser", "ser r16", ST_OK, 0xEF0F}, EncodeRow{"ser_r31", "ser r31", ST_OK, 0xEFFF},
        fails("ser_r15", "ser r15", 13),
        // 1001 0110 KKdd KKKK
        EncodeRow{"adiw_pair", "adiw r25:r24,1", ST_OK, 0x9601}, EncodeRow{"adiw_63", "adiw r26,63", ST_OK, 0x96DF},
        EncodeRow{"adiw_zero", "adiw r24,0", ST_OK, 0x9600}, EncodeRow{"sbiw_r30", "sbiw r30,0", ST_OK, 0x9730},
        EncodeRow{"sbiw_pair", "sbiw r29:r28,0x21", ST_OK, 0x97A1}, fails("adiw_64", "adiw r26,64", 13),
        fails("adiw_negative", "adiw r24,-1", 13), fails("adiw_pair_mismatch", "adiw r25:r26,1", 13),
        fails("adiw_r22", "adiw r22,1", 13), fails("adiw_odd", "adiw r25,1", 13),
        fails("adiw_pointer", "adiw z,1", 13), fails("adiw_pair_not_adjacent", "adiw r27:r24,1", 13),
        fails("sbiw_pair_not_adjacent", "sbiw r31:r28,1", 13), fails("sbiw_pair_reversed", "sbiw r30:r31,1", 13),
        EncodeRow{"adiw_r31_r30", "adiw r31:r30,1", ST_OK, 0x9631},
        // 0000 0001 dddd rrrr
        EncodeRow{"movw", "movw r0,r2", ST_OK, 0x0101}, EncodeRow{"movw_pairs", "movw r1:r0,r3:r2", ST_OK, 0x0101},
        EncodeRow{"movw_r30_r28", "movw r30,r28", ST_OK, 0x01FE},
        EncodeRow{"movw_r31_r30_pair", "movw r31:r30,r29:r28", ST_OK, 0x01FE},
        fails("movw_pair_not_adjacent", "movw r3:r0,r2", 13),
        fails("movw_second_pair_not_adjacent", "movw r0,r5:r2", 13),
        fails("movw_odd_first", "movw r1,r2", 13), fails("movw_odd_second", "movw r0,r31", 13),
        fails("movw_even_high", "movw r2:r0,r2", 13), fails("movw_pointer", "movw x,r0", 13),
        fails("movw_pair_without_low", "movw r1:,r2", 13)),
    RowName());

// The address range depends on the instruction: in and out take 0 to 63, the bit instructions 0 to
// 31, and bit numbers 0 to 7. "in r16,0x3F" puts the top two address bits in bits 9 and 10, and
// "cbi 0x12,3" gives 0x12 * 8 + 3 = 0x93 below the base 0x9800. An undefined name keeps its own
// status, 44, apart from the 13 of a value out of range.
INSTANTIATE_TEST_SUITE_P(
    InputOutput, Encodes,
    ::testing::Values(
        // 1011 0AAd dddd AAAA, 1011 1AAr rrrr AAAA
        EncodeRow{"in", "in r16,0x3F", ST_OK, 0xB70F}, EncodeRow{"in_zero", "in r0,0", ST_OK, 0xB000},
        EncodeRow{"in_0x20", "in r1,0x20", ST_OK, 0xB410}, fails("in_64", "in r0,64", 13),
        fails("in_negative", "in r0,-1", 13), EncodeRow{"out", "out 0x3F,r31", ST_OK, 0xBFFF},
        fails("out_64", "out 64,r0", 13), fails("out_pointer", "out 0,x", 13),
        // 1001 10xx AAAA Abbb
        EncodeRow{"sbi", "sbi 0x1F,7", ST_OK, 0x9AFF}, EncodeRow{"cbi", "cbi 0x12,3", ST_OK, 0x9893},
        EncodeRow{"sbis", "sbis 0,0", ST_OK, 0x9B00}, EncodeRow{"sbic", "sbic 31,0", ST_OK, 0x99F8},
        fails("sbi_32", "sbi 32,0", 13), fails("sbi_negative", "sbi -1,0", 13), fails("sbi_bit_8", "sbi 0,8", 13),
        fails("sbi_no_comma", "sbi 0", 9),
        // 1111 1xxd dddd 0bbb
        EncodeRow{"bld_bit_7", "bld r3,7", ST_OK, 0xF837}, EncodeRow{"bst_r31_7", "bst r31,7", ST_OK, 0xFBF7},
        EncodeRow{"sbrc", "sbrc r1,0", ST_OK, 0xFC10}, EncodeRow{"sbrs", "sbrs r16,7", ST_OK, 0xFF07},
        fails("bld_bit_8", "bld r3,8", 13), fails("bst_bit_8", "bst r0,8", 13), fails("sbrc_bit_8", "sbrc r1,8", 13),
        fails("sbrs_bit_9", "sbrs r16,9", 13), fails("bst_negative", "bst r0,-1", 13),
        // 1001 0100 xsss 1000
        EncodeRow{"bset_0", "bset 0", ST_OK, 0x9408}, EncodeRow{"bset_7", "bset 7", ST_OK, 0x9478},
        EncodeRow{"bclr_7", "bclr 7", ST_OK, 0x94F8}, fails("bset_8", "bset 8", 13),
        fails("bclr_undefined", "bclr nothing", 44)),
    RowName());

// Plain Y and Z share the displacement layout with q = 0, which is why "ld r0,y" is 0x8008 while
// "ld r0,x" is 0x900C. The six displacement bits are scattered: in "std y+10,r5" q = 10 leaves 2
// in the low bits and sets bit 10, giving 0x865A, and q = 32 alone sets bit 13. The plus before a
// displacement may be left out, but a missing displacement is status 36, not 13.
INSTANTIATE_TEST_SUITE_P(
    Pointers, Encodes,
    ::testing::Values(
        EncodeRow{"ld_x", "ld r0,x", ST_OK, 0x900C}, EncodeRow{"ld_x_plus", "ld r0,x+", ST_OK, 0x900D},
        EncodeRow{"ld_minus_x", "ld r0,-x", ST_OK, 0x900E}, EncodeRow{"ld_y", "ld r0,y", ST_OK, 0x8008},
        EncodeRow{"ld_y_plus", "ld r16,y+", ST_OK, 0x9109}, EncodeRow{"ld_minus_y", "ld r0,-y", ST_OK, 0x900A},
        EncodeRow{"ld_z", "ld r1,z", ST_OK, 0x8010}, EncodeRow{"ld_z_plus", "ld r0,z+", ST_OK, 0x9001},
        EncodeRow{"ld_minus_z", "ld r0,-z", ST_OK, 0x9002}, EncodeRow{"ld_upper_case", "LD R31,X", ST_OK, 0x91FC},
        fails("ld_general_register", "ld r0,r1", 13), fails("ld_plus_before_x", "ld r0,+x", 13),
        fails("ld_minus_general_register", "ld r0,-r5", 13), fails("ld_number", "ld r0,5", 13),
        fails("ld_pointer_as_rd", "ld x,x", 13), fails("ld_minus_alone", "ld r0,-", 13),
        EncodeRow{"st_x", "st x,r0", ST_OK, 0x920C}, EncodeRow{"st_y", "st y,r16", ST_OK, 0x8308},
        EncodeRow{"st_z", "st z,r0", ST_OK, 0x8200}, EncodeRow{"st_y_plus", "st y+,r1", ST_OK, 0x9219},
        EncodeRow{"st_minus_z", "st -z,r31", ST_OK, 0x93F2}, EncodeRow{"st_minus_x", "st -x,r2", ST_OK, 0x922E},
        fails("st_general_register", "st r0,r1", 13), fails("st_no_comma", "st x r0", 9),
        // 10q0 qq0d dddd yqqq
        EncodeRow{"ldd_63", "ldd r0,y+63", ST_OK, 0xAC0F}, EncodeRow{"ldd_z_0", "ldd r0,z+0", ST_OK, 0x8000},
        EncodeRow{"ldd_q_8", "ldd r31,z+8", ST_OK, 0x85F0}, EncodeRow{"ldd_plus_optional", "ldd r2,y 5", ST_OK, 0x802D},
        fails("ldd_64", "ldd r0,y+64", 13), fails("ldd_minus_one", "ldd r0,y-1", 13),
        fails("ldd_without_displacement", "ldd r0,y", 36), fails("ldd_x", "ldd r0,x+1", 13),
        fails("ldd_general_register", "ldd r0,r28+1", 13),
        EncodeRow{"std_10", "std y+10,r5", ST_OK, 0x865A}, EncodeRow{"std_32", "std z+32,r0", ST_OK, 0xA200},
        fails("std_64", "std z+64,r0", 13),
        // 1001 000d dddd 01xp
        EncodeRow{"lpm_alone", "lpm", ST_OK, 0x95C8}, EncodeRow{"elpm_alone", "elpm", ST_OK, 0x95D8},
        EncodeRow{"lpm_z_plus", "lpm r0,z+", ST_OK, 0x9005}, EncodeRow{"lpm_r31_z", "lpm r31,z", ST_OK, 0x91F4},
        EncodeRow{"elpm_z", "elpm r5,z", ST_OK, 0x9056}, EncodeRow{"elpm_z_plus", "elpm r16,z+", ST_OK, 0x9107},
        fails("lpm_y", "lpm r0,y", 13), fails("lpm_general_register", "lpm r0,r30", 13),
        fails("lpm_missing_pointer", "lpm r0", 9), fails("lpm_pointer_as_rd", "lpm z,z", 13)),
    RowName());

// jmp and call keep 22 address bits and drop the rest without an error, so 0x400001 becomes 1 and
// -1 becomes the top address. For 0x12345, bit 16 goes to bit 0 of the first word (0x940C to
// 0x940D) and 0x2345 follows as the second. lds and sts are stricter and refuse anything outside 0
// to 65535.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Encodes,
    ::testing::Values(
        // 1001 010k kkkk 11xk, then k bits 15-0
        EncodeRow{"jmp", "jmp 0x12345", ST_OK, 0x940D, 0x2345}, EncodeRow{"jmp_top", "jmp 0x3FFFFF", ST_OK, 0x95FD, 0xFFFF},
        EncodeRow{"jmp_bit_17", "jmp 0x20000", ST_OK, 0x941C, 0x0000},
        EncodeRow{"jmp_drops_high_bits", "jmp 0x400001", ST_OK, 0x940C, 0x0001},
        EncodeRow{"jmp_minus_one", "jmp -1", ST_OK, 0x95FD, 0xFFFF}, EncodeRow{"call", "call 0", ST_OK, 0x940E, 0x0000},
        EncodeRow{"call_pc", "call pc+1", ST_OK, 0x940E, 0x0101}, fails("jmp_undefined", "jmp nowhere", 44),
        fails("jmp_nothing", "jmp", 36),
        // 1001 00xd dddd 0000, then the address
        EncodeRow{"lds", "lds r16,0x100", ST_OK, 0x9100, 0x0100}, EncodeRow{"lds_top", "lds r0,65535", ST_OK, 0x9000, 0xFFFF},
        fails("lds_65536", "lds r0,65536", 13), fails("lds_negative", "lds r0,-1", 13),
        fails("lds_pointer", "lds x,0", 13),
        EncodeRow{"sts", "sts 0x100,r16", ST_OK, 0x9300, 0x0100}, EncodeRow{"sts_r31", "sts 0,r31", ST_OK, 0x93F0, 0x0000},
        fails("sts_65536", "sts 65536,r0", 13), fails("sts_pointer", "sts 0,x", 13), fails("sts_no_comma", "sts 0 r0", 9)),
    RowName());

// The stored k is target - address - 1. "breq pc+64" gives k = 63 and "breq pc-63" gives k = -64,
// the two ends of seven bits; rjmp runs from pc-2047 to pc+2048 in the same way. With wrap on, an
// rjmp or rcall out of reach is moved by 4096 once: pc+2049 has k = 2048, which becomes -2048, or
// 0xC800. pc+6145 has k = 6144 and still holds 2048 after that one step, so it stays refused.
INSTANTIATE_TEST_SUITE_P(
    Branches, Encodes,
    ::testing::Values(
        // 1111 0xkk kkkk ksss, displacement from the branch itself
        EncodeRow{"brne_next", "brne pc+1", ST_OK, 0xF401}, EncodeRow{"breq_self", "breq pc", ST_OK, 0xF3F9},
        EncodeRow{"breq_plus_64", "breq pc+64", ST_OK, 0xF1F9}, EncodeRow{"breq_minus_63", "breq pc-63", ST_OK, 0xF201},
        EncodeRow{"breq_absolute", "breq 0x0FE", ST_OK, 0xF3E9}, fails("breq_plus_65", "breq pc+65", 45),
        fails("breq_minus_64", "breq pc-64", 45), fails("breq_far", "breq 0x10000", 45),
        EncodeRow{"brbs", "brbs 1,pc+1", ST_OK, 0xF001}, EncodeRow{"brbc_7_plus_64", "brbc 7,pc+64", ST_OK, 0xF5FF},
        fails("brbs_bit_8", "brbs 8,pc", 13), fails("brbs_no_comma", "brbs 1 pc", 9),
        fails("brbc_out_of_reach", "brbc 0,pc+65", 45),
        // 110x kkkk kkkk kkkk
        EncodeRow{"rjmp_self", "rjmp pc", ST_OK, 0xCFFF}, EncodeRow{"rjmp_absolute_self", "rjmp 0x100", ST_OK, 0xCFFF},
        EncodeRow{"rcall_next", "rcall pc+1", ST_OK, 0xD000}, EncodeRow{"rjmp_plus_2048", "rjmp pc+2048", ST_OK, 0xC7FF},
        EncodeRow{"rjmp_minus_2047", "rjmp pc-2047", ST_OK, 0xC800}, fails("rjmp_plus_2049", "rjmp pc+2049", 45),
        fails("rjmp_minus_2048", "rjmp pc-2048", 45), fails("rjmp_undefined", "rjmp nowhere", 44),
        wrapped("wrap_plus_2049", "rjmp pc+2049", ST_OK, 0xC800), wrapped("wrap_minus_2048", "rjmp pc-2048", ST_OK, 0xC7FF),
        wrapped("wrap_keeps_2048", "rjmp pc+2048", ST_OK, 0xC7FF), wrapped("wrap_keeps_minus_2047", "rjmp pc-2047", ST_OK, 0xC800),
        wrapped("wrap_plus_4095", "rcall pc+4095", ST_OK, 0xDFFE),
        wrapped("wrap_still_out_of_reach", "rjmp pc+6145", 45, 0),
        wrapped("wrap_far_back_out_of_reach", "rjmp pc-6144", 45, 0)),
    RowName());

// Several names share a word and must stay in step: sec equals "bset 0" (0x9408) and cli equals
// "bclr 7" (0x94F8) in the InputOutput rows, while brcs and brlo, like brcc and brsh, are pairs
// here. The low three bits of a branch select the flag; bit 10 tells branch-if-clear (0xF400) from
// branch-if-set (0xF000).
INSTANTIATE_TEST_SUITE_P(
    FixedWords, Encodes,
    ::testing::Values(
        EncodeRow{"nop", "nop", ST_OK, 0x0000}, EncodeRow{"sleep", "sleep", ST_OK, 0x9588},
        EncodeRow{"spm", "spm", ST_OK, 0x95E8}, EncodeRow{"wdr", "wdr", ST_OK, 0x95A8},
        EncodeRow{"ret", "ret", ST_OK, 0x9508}, EncodeRow{"reti", "reti", ST_OK, 0x9518},
        EncodeRow{"ijmp", "ijmp", ST_OK, 0x9409}, EncodeRow{"eijmp", "eijmp", ST_OK, 0x9419},
        EncodeRow{"icall", "icall", ST_OK, 0x9509}, EncodeRow{"eicall", "eicall", ST_OK, 0x9519},
        EncodeRow{"sec", "sec", ST_OK, 0x9408}, EncodeRow{"clc", "clc", ST_OK, 0x9488},
        EncodeRow{"sen", "sen", ST_OK, 0x9428}, EncodeRow{"cln", "cln", ST_OK, 0x94A8},
        EncodeRow{"sez", "sez", ST_OK, 0x9418}, EncodeRow{"clz", "clz", ST_OK, 0x9498},
        EncodeRow{"sei", "sei", ST_OK, 0x9478}, EncodeRow{"cli", "cli", ST_OK, 0x94F8},
        EncodeRow{"ses", "ses", ST_OK, 0x9448}, EncodeRow{"cls", "cls", ST_OK, 0x94C8},
        EncodeRow{"sev", "sev", ST_OK, 0x9438}, EncodeRow{"clv", "clv", ST_OK, 0x94B8},
        EncodeRow{"set", "set", ST_OK, 0x9468}, EncodeRow{"clt", "clt", ST_OK, 0x94E8},
        EncodeRow{"seh", "seh", ST_OK, 0x9458}, EncodeRow{"clh", "clh", ST_OK, 0x94D8},
        // Flag branches one word ahead: k = 0, so the word is the branch's base.
        EncodeRow{"breq", "breq pc+1", ST_OK, 0xF001}, EncodeRow{"brne", "brne pc+1", ST_OK, 0xF401},
        EncodeRow{"brcs", "brcs pc+1", ST_OK, 0xF000}, EncodeRow{"brcc", "brcc pc+1", ST_OK, 0xF400},
        EncodeRow{"brsh", "brsh pc+1", ST_OK, 0xF400}, EncodeRow{"brlo", "brlo pc+1", ST_OK, 0xF000},
        EncodeRow{"brmi", "brmi pc+1", ST_OK, 0xF002}, EncodeRow{"brpl", "brpl pc+1", ST_OK, 0xF402},
        EncodeRow{"brge", "brge pc+1", ST_OK, 0xF404}, EncodeRow{"brlt", "brlt pc+1", ST_OK, 0xF004},
        EncodeRow{"brhs", "brhs pc+1", ST_OK, 0xF005}, EncodeRow{"brhc", "brhc pc+1", ST_OK, 0xF405},
        EncodeRow{"brts", "brts pc+1", ST_OK, 0xF006}, EncodeRow{"brtc", "brtc pc+1", ST_OK, 0xF406},
        EncodeRow{"brvc", "brvc pc+1", ST_OK, 0xF403}, EncodeRow{"brvs", "brvs pc+1", ST_OK, 0xF003},
        EncodeRow{"brie", "brie pc+1", ST_OK, 0xF007}, EncodeRow{"brid", "brid pc+1", ST_OK, 0xF407}),
    RowName());

// Separates the kinds of failure. An unknown mnemonic is 20, a missing comma 9, an empty operand
// after the comma 13. "add r0" is therefore 9, since the comma is looked for before the second
// operand. Errors from the expression itself, such as 25 for a division by zero, come back
// unchanged and are not folded into 13.
INSTANTIATE_TEST_SUITE_P(
    Delimiters, Encodes,
    ::testing::Values(fails("unknown_mnemonic", "frob r0", 20), fails("label_name_is_no_mnemonic", "loop", 20),
                      fails("missing_second_operand", "add r0", 9), fails("operands_without_comma", "add r0 r1", 9),
                      fails("nothing_after_comma", "add r0,", 13), fails("two_commas", "add r0,,r1", 13),
                      fails("evaluator_status_passes_through", "ldi r16,(1", 41),
                      fails("division_by_zero", "ldi r16,1/0", 25), fails("bad_function_call", "ldi r16,high(1,2)", 29),
                      fails("undefined_in_displacement", "std y+q,r0", 44)),
    RowName());

// The encoder stops behind its last operand and leaves the rest to the statement loop.
struct TailRow {
    const char* name;
    std::string line;
    uint16_t word;
    // Kind of the first token the encoder did not consume.
    int16_t next;
};

// The counterpart to the TK_END check in Encodes: these statements succeed although something
// follows the last operand.
class LeavesTheRest : public EncoderTest<::testing::TestWithParam<TailRow>> {};

// A nonzero status here would mean that the encoder rejects trailing tokens itself, which these
// rows rule out.
TEST_P(LeavesTheRest, ForTheCaller) {
    const TailRow& row = GetParam();
    ASSERT_EQ(encode(row.line), ST_OK);
    EXPECT_EQ(ctx.instr_word, row.word);
    EXPECT_EQ(next.kind, row.next);
}

// For nop the leftover is the token read ahead before the call, handed back untouched. lpm and
// elpm choose their form from that same token: a separator selects the operand-free word 0x95C8 or
// 0x95D8. After "z+" the plus must be consumed as well, or the x would not be next. "\\" in these
// strings is a single backslash, the statement separator.
INSTANTIATE_TEST_SUITE_P(Tails, LeavesTheRest,
                         ::testing::Values(TailRow{"nop_with_operand", "nop r0", 0x0000, TK_IDENT},
                                           TailRow{"inc_then_register", "inc r0 r1", 0x9403, TK_IDENT},
                                           TailRow{"push_then_separator", "push r16 \\ nop", 0x930F, TK_BACKSLASH},
                                           TailRow{"clr_then_comma", "clr r1,r2", 0x2411, TK_COMMA},
                                           TailRow{"ser_then_number", "ser r16 5", 0xEF0F, TK_NUMBER},
                                           TailRow{"ldi_third_operand", "ldi r16,1,2", 0xE001, TK_COMMA},
                                           TailRow{"lpm_after_z_plus", "lpm r0,z+ x", 0x9005, TK_IDENT},
                                           TailRow{"lpm_before_separator", "lpm \\ nop", 0x95C8, TK_BACKSLASH},
                                           TailRow{"elpm_before_separator", "elpm \\ nop", 0x95D8, TK_BACKSLASH},
                                           TailRow{"add_then_register", "add r0,r1 r2", 0x0C01, TK_IDENT},
                                           TailRow{"mov_then_comma", "mov r0,r1,r2", 0x2C01, TK_COMMA},
                                           TailRow{"add_then_separator", "add r0,r1\\ nop", 0x0C01, TK_BACKSLASH},
                                           TailRow{"muls_then_number", "muls r16,r17 5", 0x0201, TK_NUMBER}),
                         RowName());

// Where a refused operand leaves the token: the statement loop steps over the rest
// from there to the next statement.
struct RefusedTailRow {
    const char* name;
    std::string line;
    int status;
    int16_t next;
    // The empty default is what the row ending in TK_END expects of the token text.
    const char* text = "";  // of that token
};

class LeavesTheRestOfARefusal : public EncoderTest<::testing::TestWithParam<RefusedTailRow>> {};

// Compares text as well as kind, because r40, x and a register further along are all TK_IDENT and
// only the text tells which one the encoder stopped on.
TEST_P(LeavesTheRestOfARefusal, OnTheTokenWhereTheEncoderStopped) {
    const RefusedTailRow& row = GetParam();
    ASSERT_EQ(encode(row.line), row.status);
    EXPECT_EQ(next.kind, row.next);
    EXPECT_STREQ(next.text, row.text);
}

// The stopping place depends on the reason. An operand that is no register at all (r40, x, 5)
// stays the current token. A real register that this instruction can't take has already been
// consumed, so the token is the one behind it: the comma after r15 in ldi, the separator after r15
// in muls.
INSTANTIATE_TEST_SUITE_P(
    Refusals, LeavesTheRestOfARefusal,
    ::testing::Values(RefusedTailRow{"unknown_second_register", "add r0,r40 \\ nop", 13, TK_IDENT, "r40"},
                      RefusedTailRow{"first_register_too_low", "ldi r15,1", 13, TK_COMMA, ","},
                      RefusedTailRow{"second_register_too_low", "muls r16,r15 \\ nop", 13, TK_BACKSLASH, "\\"},
                      RefusedTailRow{"second_register_too_high", "fmul r16,r24", 13, TK_END},
                      RefusedTailRow{"pointer_as_second", "add r0,x\\ nop", 13, TK_IDENT, "x"},
                      RefusedTailRow{"number_as_second", "add r0,5", 13, TK_NUMBER, "5"}),
    RowName());

// A macro `m` whose body has the label `loop` at offset 0, expanded at 0x100.
struct MacroRow {
    const char* name;
    std::string line;
    // Where the statement stands inside the expansion; the expansion start is fixed at 0x100 by
    // the test.
    int32_t address;
    int status;
    uint16_t word;
    int32_t word2 = -1;
};

// Sets up by hand the state an expansion would leave, so that the offset rule can be tested
// without running the macro code.
class MacroLocalTargets : public EncoderTest<::testing::TestWithParam<MacroRow>> {
protected:
    void SetUp() override {
        EncoderTest::SetUp();
        // A label local to a macro is stored under the macro name, a dot and its own name, and its
        // value is an offset into the body, not an address.
        symbol* local = ctx.symbols.sym_insert_new("m.loop", SYM_VARIABLE, SV_LABEL, 1);
        ASSERT_NE(local, nullptr);
        local->value = 0;
        symbol* global = ctx.symbols.sym_insert_new("far", SYM_VARIABLE, SV_LABEL, 1);
        ASSERT_NE(global, nullptr);
        // An absolute address, one word past the 0x103 the rows use. Adding the expansion start to
        // it by mistake would put brne out of reach.
        global->value = 0x104;
        // Must match the prefix of "m.loop", as the bare name loop in a statement is resolved
        // through it.
        ctx.macro_name = "m";
    }
};

// Passes in_macro = 1 and 0x100 as the expansion start. For "brne loop" at 0x103 the target is 0 +
// 0x100, so k = 0x100 - 0x103 - 1 = -4 and the word is 0xF7E1.
TEST_P(MacroLocalTargets, AreOffsetByTheExpansionStart) {
    const MacroRow& row = GetParam();
    ASSERT_EQ(encode(row.line, row.address, 0, 1, 0x100), row.status);
    if (row.status != ST_OK) return;
    EXPECT_EQ(ctx.instr_word, row.word) << std::hex << ctx.instr_word;
    if (row.word2 >= 0) {
        EXPECT_EQ(ctx.instr_word2, row.word2);
    }
}

// The start is added once per target, not per term: "loop+2" is 0x102, one word past 0x101, so k =
// 0. pc is already absolute and gets no offset. The last row keeps the rule to jump and branch
// targets: in ldi the bare name is undefined, status 44.
INSTANTIATE_TEST_SUITE_P(
    Targets, MacroLocalTargets,
    ::testing::Values(MacroRow{"brne_back_three", "brne loop", 0x103, ST_OK, 0xF7E1},
                      MacroRow{"rjmp_back_three", "rjmp loop", 0x103, ST_OK, 0xCFFC},
                      MacroRow{"rcall_offset_once", "rcall loop+2", 0x101, ST_OK, 0xD000},
                      MacroRow{"jmp_absolute", "jmp loop", 0x103, ST_OK, 0x940C, 0x0100},
                      MacroRow{"pc_gets_no_offset", "rjmp pc", 0x103, ST_OK, 0xCFFF},
                      MacroRow{"global_label_plain", "brne far", 0x103, ST_OK, 0xF401},
                      MacroRow{"operand_of_ldi_sees_plain_name", "ldi r16,loop", 0x103, 44, 0}),
    RowName());

// Uses the default base, for tests that need the fixture but no parameter row.
class Encoder : public EncoderTest<> {};

// The label and the macro name are both present, and only in_macro is 0. The name must then be
// undefined, so a leftover macro name alone can't make local labels visible.
TEST_F(Encoder, MacroLocalRuleNeedsAnExpansion) {
    symbol* local = ctx.symbols.sym_insert_new("m.loop", SYM_VARIABLE, SV_LABEL, 1);
    ASSERT_NE(local, nullptr);
    ctx.macro_name = "m";
    EXPECT_EQ(encode("brne loop", 0x103, 0, 0, 0x100), 44);
}

// The encoder takes the number from the symbol's info field, not from the digits in the name, so
// changing r5 to 3 turns "add r5,r5" into the word for "add r3,r3".
TEST_F(Encoder, ANumberedRegisterRedefinedReadsAsItsNewRegister) {
    symbol* r5 = ctx.symbols.sym_lookup("r5", SYM_REGISTER);
    ASSERT_NE(r5, nullptr);
    r5->info = 3;
    ASSERT_EQ(encode("add r5,r5"), ST_OK);
    EXPECT_EQ(ctx.instr_word, 0x0C33);
    // One outside the registers is refused where it stands.
    r5->info = 40;
    EXPECT_EQ(encode("add r0,r5"), 13);
    // The token stays on r5, just as it does for an unknown name such as r40.
    EXPECT_STREQ(next.text, "r5");
}

// Covers the same -4 branch as the MacroLocalTargets rows, but through a whole run, where the
// macro code itself must supply the label, the macro name and the expansion start.
TEST(EncoderStatementPath, WritesTheWordsOfAMacroExpansion) {
    auto run = assemble_source(".macro m\n"
                               "loop: nop\n"
                               "      nop\n"
                               "      nop\n"
                               "      brne loop\n"
                               ".endm\n"
                               ".org 0x100\n"
                               "      m\n"
                               "      jmp 0x12345\n");
    ASSERT_EQ(run->exit_status, 0) << run->console << run->messages;
    // The macro line itself takes no word: its body fills 0x100 to 0x103, and jmp takes two
    // addresses, 0x104 and 0x105, one output line per word.
    EXPECT_EQ(run->file("t.rom"), "000100:0000\n"
                                  "000101:0000\n"
                                  "000102:0000\n"
                                  "000103:f7e1\n"
                                  "000104:940d\n"
                                  "000105:2345\n");
}

// Reaches through .def the state that the fixture test sets by hand. The second statement shows
// that the new meaning holds for a source register too: "add r1,r5" gives the word for "add
// r1,r3".
TEST(EncoderStatementPath, ANumberedRegisterRedefinedByDefReadsAsItsNewRegister) {
    auto run = assemble_source(".def r5 = r3\nadd r5,r5\nadd r1,r5\n");
    ASSERT_EQ(run->exit_status, 0) << run->console << run->messages;
    EXPECT_EQ(run->file("t.rom"), "000000:0c33\n000001:0c13\n");
}

TEST(EncoderStatementPath, WrapsRelativeJumpsOnlyWhenAsked) {
    // The target is one word too far: from 0 to 2049 k is 2048, and the largest that fits is 2047.
    const std::string source = "rjmp target\n.org 2049\ntarget: nop\n";
    auto plain = assemble_source(source);
    EXPECT_EQ(plain->exit_status, 1);
    EXPECT_NE(plain->messages.find("error : Relative branch out of reach"), std::string::npos) << plain->messages;
    // The last argument turns wrapping on. k = 2048 becomes -2048, hence 0xc800; the nop still
    // stands at 2049, printed as 801 in hex.
    auto wrapping = assemble_source(source, FMT_GENERIC, 1);
    ASSERT_EQ(wrapping->exit_status, 0) << wrapping->messages;
    EXPECT_EQ(wrapping->file("t.rom"), "000000:c800\n000801:0000\n");
}

// -w wraps round 4096 words only where the program memory is no larger: on a larger
// device the wrapped jump would land on a real address far from its target.
struct WrapRow {
    const char* name;
    const char* device;  // the .device line, or empty
    bool wraps;
};

class WrapOnDevice : public ::testing::TestWithParam<WrapRow> {};

// An empty device leaves a blank first line, so the rest of the source is the same for every row.
// The refused case compares the whole message text, so an extra warning would fail it too.
TEST_P(WrapOnDevice, RefusesTheWrapPastFourThousandWords) {
    const WrapRow& row = GetParam();
    auto run = assemble_source(std::string(row.device) + "\nrjmp target\n.org 2049\ntarget: nop\n", FMT_GENERIC, 1);
    if (row.wraps) {
        ASSERT_EQ(run->exit_status, 0) << run->messages;
        EXPECT_EQ(run->file("t.rom"), "000000:c800\n000801:0000\n");
        return;
    }
    EXPECT_EQ(run->exit_status, 1);
    EXPECT_EQ(run->messages, "error : Relative branch out of reach\n");
}

// ka4 sits exactly on the limit of 4096 words and must still wrap; kbx2 is the next size up in
// these rows and must not. With no device the wrap is allowed. ka2 has only 1024 words, so the
// target lies past its memory, yet the run is still expected to exit with 0.
INSTANTIATE_TEST_SUITE_P(Devices, WrapOnDevice,
                         ::testing::Values(WrapRow{"no_device", "", true}, WrapRow{"ka4_4096_words", ".device ka4", true},
                                           WrapRow{"ka2_1024_words", ".device ka2", true},
                                           WrapRow{"kbx2_8192_words", ".device kbx2", false},
                                           WrapRow{"kbx1_65536_words", ".device kbx1", false}),
                         RowName());

}  // namespace
}  // namespace tev::test

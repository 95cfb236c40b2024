// The expression evaluator: precedence, operators, functions and every failure it reports.
#include <climits>

#include "core_fixture.h"

namespace tev::test {
namespace {

// The separator goes before each piece except the first, so repeated("1", 3, ",") gives "1,1,1".
// An n of zero or less gives an empty string.
std::string repeated(const std::string& piece, int n, const std::string& separator = "") {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? separator : "") + piece;
    return s;
}

// Base lets one fixture serve both plain tests and value-parameterized ones. As the base class
// depends on it, inherited names are reached only through this-> or a using declaration.
template <class Base = ::testing::Test>
class EvalTest : public CoreTest<Base> {
protected:
    using CoreTest<Base>::ctx;

    // The tables are filled first, then the two variables that the rows below use as operands are
    // added.
    void SetUp() override {
        this->init_tables();
        define("one", 1);
        define("v", 1);
    }

    // Writes the value straight into the new symbol. If the insertion gives null, the assertion
    // records a fatal failure and leaves define, but the test that called it runs on.
    void define(const char* name, int32_t value, int16_t sub_kind = SV_EQU) {
        symbol* s = ctx.symbols.sym_insert_new(name, SYM_VARIABLE, sub_kind, 1);
        ASSERT_NE(s, nullptr);
        s->value = value;
    }

    // next is the kind of the token the evaluator stopped at, which shows how much of the text it
    // took.
    struct Result {
        int status;
        int32_t value;
        int16_t next;
    };

    // expr_eval expects the first token to be scanned already and leaves in the same variable the
    // token that ended the expression. Both halves of that contract are used here: tok goes in
    // filled and its kind comes out as next.
    Result eval(const std::string& text) {
        this->load_line(text);
        token tok;
        scan_token(ctx, tok);
        // A preset that shows whether expr_eval wrote a result: Failures expects to find it
        // untouched.
        int32_t value = 0x5A5A5A5A;
        int status = expr_eval(ctx, tok, value);
        return {status, value, tok.kind};
    }
};

// A row that leaves out next still demands TK_END, so it fails if the evaluator stops before the
// end of the text.
struct ValueRow {
    const char* name;
    std::string text;
    int32_t value;
    int16_t next = TK_END;
};

class Values : public EvalTest<::testing::TestWithParam<ValueRow>> {};

TEST_P(Values, Evaluate) {
    const ValueRow& row = GetParam();
    Result r = eval(row.text);
    // A failed evaluation ends the test here, since the value would then be only the preset from
    // eval.
    ASSERT_EQ(r.status, ST_OK) << row.text;
    EXPECT_EQ(r.value, row.value) << row.text;
    EXPECT_EQ(r.next, row.next) << row.text;
}

// Many rows are chosen so that a wrong grouping gives another result. "1<<2+1" is 1<<3 = 8, not
// 4+1 = 5; "3&4==4" is 3&1 = 1, not 0==4 = 0; "2==1<2" is 2==1 = 0, not 0<2 = 1. The hundred minus
// signs are the longest run accepted: one more is a failure row below.
INSTANTIATE_TEST_SUITE_P(
    Precedence, Values,
    ::testing::Values(ValueRow{"mul_before_add", "1+2*3", 7}, ValueRow{"parentheses", "(1+2)*3", 9},
                      ValueRow{"add_before_shift", "1<<2+1", 8}, ValueRow{"sub_left_assoc", "8-4-2", 2},
                      ValueRow{"div_left_assoc", "24/4/3", 2}, ValueRow{"add_sub_mixed", "2-3+4", 3},
                      ValueRow{"negated_factor", "2*-3", -6}, ValueRow{"unary_binds_first", "-2+3", 1},
                      ValueRow{"unary_before_mul", "-2*3", -6}, ValueRow{"not_before_equal", "!0==1", 1},
                      ValueRow{"comparisons_chain", "1<2<3", 1}, ValueRow{"less_before_equal", "2==1<2", 0},
                      ValueRow{"equal_before_and", "3&4==4", 1}, ValueRow{"and_xor_or", "6|1^3&5", 6},
                      ValueRow{"andand_before_oror", "1||0&&0", 1}, ValueRow{"nested", "((((1))))", 1},
                      ValueRow{"double_negation", "--5", 5},
                      ValueRow{"hundred_unary_minus", repeated("-", 100) + "1", 1}),
    RowName());

// Arithmetic wraps at 32 bits and right shifts bring in zeros: -16 is 0xFFFFFFF0, and shifted by 2
// it gives 0x3FFFFFFC. Only the low byte of a shift count matters: 256 becomes 0 and leaves 1 as
// it is, while -1 becomes 255, and counts from 32 to 255 give 0.
INSTANTIATE_TEST_SUITE_P(
    Operators, Values,
    ::testing::Values(ValueRow{"complement", "~0", -1}, ValueRow{"not_of_nonzero", "!5", 0},
                      ValueRow{"not_of_zero", "!0", 1}, ValueRow{"div_truncates", "7/-2", -3},
                      ValueRow{"div_negative", "-7/2", -3}, ValueRow{"mul_wraps", "0x10000*0x10000", 0},
                      ValueRow{"add_wraps", "0x7fffffff+1", INT32_MIN}, ValueRow{"signed_less", "-1<0", 1},
                      ValueRow{"signed_greater", "-1>0x7fffffff", 0}, ValueRow{"greater_equal", "3>=3", 1},
                      ValueRow{"less_equal", "3<=2", 0}, ValueRow{"not_equal", "3!=3", 0},
                      ValueRow{"logical_and", "2&&3", 1}, ValueRow{"logical_or_zero", "0||0", 0},
                      ValueRow{"logical_or", "0||5", 1}, ValueRow{"xor", "0xff^0x0f", 0xf0},
                      ValueRow{"shift_right_unsigned", "-16>>2", 0x3FFFFFFC},
                      ValueRow{"shift_into_sign", "1<<31", INT32_MIN}, ValueRow{"shift_31_back", "1<<31>>31", 1},
                      ValueRow{"shift_32_left", "1<<32", 0}, ValueRow{"shift_255_left", "1<<255", 0},
                      ValueRow{"shift_32_right", "-1>>32", 0}, ValueRow{"shift_255_right", "-1>>255", 0},
                      ValueRow{"shift_count_low_byte", "1<<256", 1}, ValueRow{"shift_negative_count", "1<<-1", 0},
                      ValueRow{"min_over_minus_one_wraps", "-2147483648/-1", INT32_MIN},
                      ValueRow{"names", "one+one*2", 3}),
    RowName());

// Arguments are taken as unsigned bit patterns, so log2(-1) is 31 and hwrd(-1) is 0xFFFF. log2
// gives the position of the highest set bit, hence 15 for both 0x8000 and 0x8001. page keeps six
// bits above the low sixteen: 0x400000 gives 0x40, which masks to 0. In the nested call, low gives
// 0x34, times 256 is 0x3400, and high gives 0x34 again.
INSTANTIATE_TEST_SUITE_P(
    Functions, Values,
    ::testing::Values(ValueRow{"low", "low(0x1234)", 0x34}, ValueRow{"high", "high(0x1234)", 0x12},
                      ValueRow{"high_upper_case", "HIGH(0x1234)", 0x12},
                      ValueRow{"byte1", "byte1(0x1234)", 0x34}, ValueRow{"byte2", "byte2(0x123456)", 0x34},
                      ValueRow{"byte3", "byte3(0x123456)", 0x12}, ValueRow{"byte4", "byte4(-1)", 0xFF},
                      ValueRow{"page", "page(0x3F0000)", 0x3F}, ValueRow{"page_six_bits", "page(0x400000)", 0},
                      ValueRow{"lwrd", "lwrd(-1)", 0xFFFF}, ValueRow{"hwrd", "hwrd(0x12345678)", 0x1234},
                      ValueRow{"hwrd_of_negative", "hwrd(-1)", 0xFFFF}, ValueRow{"exp2_0", "exp2(0)", 1},
                      ValueRow{"exp2_15", "exp2(15)", 32768}, ValueRow{"exp2_16", "exp2(16)", 65536},
                      ValueRow{"exp2_31", "exp2(31)", INT32_MIN}, ValueRow{"exp2_32", "exp2(32)", 0},
                      ValueRow{"exp2_100", "exp2(100)", 0}, ValueRow{"log2_1", "log2(1)", 0},
                      ValueRow{"log2_8000", "log2(0x8000)", 15}, ValueRow{"log2_8001", "log2(0x8001)", 15},
                      ValueRow{"log2_negative", "log2(-1)", 31},
                      ValueRow{"nested_calls", "high(low(0x1234)*256)", 0x34},
                      ValueRow{"call_in_expression", "1+low(0x102)*2", 5}),
    RowName());

// A token that cannot continue the expression ends it with success and is handed back to the
// caller, even a closing parenthesis that was never opened or a second operand.
INSTANTIATE_TEST_SUITE_P(
    Terminators, Values,
    ::testing::Values(ValueRow{"comma", "1+2,3", 3, TK_COMMA}, ValueRow{"unmatched_close", "1)", 1, TK_RPAREN},
                      ValueRow{"two_operands", "1 2", 1, TK_NUMBER}, ValueRow{"garbage", "4 x", 4, TK_IDENT},
                      ValueRow{"colon", "5:", 5, TK_COLON}),
    RowName());

// There is no field for the token after a failure, because the tests do not check where a failed
// evaluation stops.
struct StatusRow {
    const char* name;
    std::string text;
    int status;
};

class Failures : public EvalTest<::testing::TestWithParam<StatusRow>> {};

// Both checks are non-fatal, so a wrong status still shows whether a value was stored.
TEST_P(Failures, ReportTheirStatusAndStoreNothing) {
    const StatusRow& row = GetParam();
    Result r = eval(row.text);
    EXPECT_EQ(r.status, row.status) << row.text;
    EXPECT_EQ(r.value, 0x5A5A5A5A);
}

// Both sides of || and && are evaluated, so an undefined name on the right fails even where the
// left side settles the result. A call may hold 200 arguments before the limit reports 27; with
// exactly 200 the count is merely wrong for high and gives 29, as with two. A missing closing
// parenthesis is reported before a wrong count: "high(1,2" gives 31, not 29.
INSTANTIATE_TEST_SUITE_P(
    Statuses, Failures,
    ::testing::Values(StatusRow{"unary_plus", "+5", 36}, StatusRow{"no_argument", "high()", 36},
                      StatusRow{"dangling_operator", "1+", 36}, StatusRow{"starts_with_comma", ",", 36},
                      StatusRow{"string_operand", "\"a\"", 36}, StatusRow{"two_arguments", "high(1,2)", 29},
                      StatusRow{"unknown_function", "foo(1)", 43}, StatusRow{"open_call", "high(1", 31},
                      StatusRow{"open_call_after_two", "high(1,2", 31}, StatusRow{"open_parenthesis", "(1", 41},
                      StatusRow{"undefined_name", "nothing", 44},
                      StatusRow{"or_evaluates_both_sides", "1||nothing", 44},
                      StatusRow{"and_evaluates_both_sides", "0&&nothing", 44},
                      StatusRow{"exp2_negative", "exp2(-1)", 50}, StatusRow{"log2_zero", "log2(0)", 63},
                      StatusRow{"divide_by_zero", "1/0", 25}, StatusRow{"divide_by_computed_zero", "5/(2-2)", 25},
                      StatusRow{"failure_inside_call", "low(1/0)", 25},
                      StatusRow{"hundred_one_unary_minus", repeated("-", 101) + "1", 38},
                      StatusRow{"hundred_one_pending_operators", repeated("1+(", 101) + "1", 38},
                      StatusRow{"call_with_201_numbers", "high(" + repeated("1", 201, ",") + ")", 27},
                      StatusRow{"call_with_201_names", "high(" + repeated("v", 201, ",") + ")", 27},
                      StatusRow{"call_with_200_numbers", "high(" + repeated("1", 200, ",") + ")", 29},
                      StatusRow{"name_of_33_characters", std::string(33, 'n'), 44},
                      StatusRow{"function_name_of_33_characters", std::string(33, 'f') + "(1)", 43}),
    RowName());

class Evaluator : public EvalTest<> {};

TEST_F(Evaluator, ReadsNamesOfUpTo32Characters) {
    define(std::string(32, 'n').c_str(), 32);
    // The longer name is defined as well, so the 44 below comes from its length and not from a
    // missing symbol.
    define(std::string(33, 'n').c_str(), 33);
    Result r = eval(std::string(32, 'n'));
    EXPECT_EQ(r.status, ST_OK);
    EXPECT_EQ(r.value, 32);
    EXPECT_EQ(eval(std::string(33, 'n')).status, 44);
}

// The three counters differ, so reading the wrong one would show: the data counter would give
// 0x401 and the EEPROM counter 0x11 instead of 0x124.
TEST_F(Evaluator, PcIsTheCodeCounterInEverySegment) {
    ctx.cseg_counter = 0x123;
    ctx.dseg_counter = 0x400;
    ctx.eseg_counter = 0x10;
    for (Segment segment : {Segment::Code, Segment::Data, Segment::Eeprom}) {
        ctx.current_segment = segment;
        Result r = eval("pc+1");
        EXPECT_EQ(r.status, ST_OK);
        EXPECT_EQ(r.value, 0x124);
    }
    // The segment is still Eeprom after the loop; pc must follow the code counter at once, without
    // a kept copy.
    ctx.cseg_counter = 7;
    EXPECT_EQ(eval("pc").value, 7);
}

// The parenthesis after the name decides: without it the variable is read, with it the function is
// called. The last line mixes both, 5 + high(0x100) = 5 + 1 = 6. The definition succeeds beside
// the built-in function because symbols are kept apart by kind.
TEST_F(Evaluator, ALabelMayBearAFunctionName) {
    define("high", 5, SV_LABEL);
    EXPECT_EQ(eval("high").value, 5);
    EXPECT_EQ(eval("high(0x1234)").value, 0x12);
    EXPECT_EQ(eval("high+high(0x100)").value, 6);
}

// The name is found, so the status is 30 for its code and not 43, which an unknown function name
// gives.
TEST_F(Evaluator, RefusesAnUnknownFunctionCode) {
    ASSERT_NE(ctx.symbols.sym_insert_new("bad", SYM_FUNCTION, 12, 0), nullptr);
    EXPECT_EQ(eval("bad(1)").status, 30);
}

TEST_F(Evaluator, ReadsTheCurrentValueOfASetVariable) {
    define("n", 1, SV_SET);
    EXPECT_EQ(eval("n*10").value, 10);
    // Changes the symbol behind the evaluator's back; the same text must then give 4*10 and not
    // the earlier 1*10.
    ctx.symbols.sym_lookup("n", SYM_VARIABLE)->value = 4;
    EXPECT_EQ(eval("n*10").value, 40);
}

// The token after an operand is taken by a short way where it is the line's end or a
// comma: from every position of these lines it must be the token the tokenizer gives.
TEST_F(Evaluator, TheTokenAfterAnOperandIsTheTokenizersToken) {
    for (const char* line : {"a , b", ",", "x,,y", "5 ,\\ nop", "'a',1", "r1,r2", "f(1) ,2", "\"s, t\"", "== ,"}) {
        load_line(line);
        // Offsets count in the buffer as load_line left it, not in the literal.
        const std::string text = ctx.line_buffer;
        // The bound includes the terminator, so a scan that starts at the very end of the line is
        // compared too.
        for (int from = 0; from <= static_cast<int>(text.size()); ++from) {
            token expected, got;
            ctx.scan_pos = from;
            const int16_t kind = scan_token(ctx, expected);
            const int expected_end = ctx.scan_pos;
            // The first scan moved the shared position, so it is put back to let both scans start
            // at the same character.
            ctx.scan_pos = from;
            EXPECT_EQ(scan_after_operand(ctx, got), kind) << line << " from " << from;
            EXPECT_EQ(got.kind, expected.kind) << line << " from " << from;
            EXPECT_STREQ(got.text, expected.text) << line << " from " << from;
            EXPECT_EQ(ctx.scan_pos, expected_end) << line << " from " << from;
        }
    }
}

// An operand read where the line stands takes a plain number without the tokenizer:
// from every position of these lines it must give what the tokenizer and the evaluator give.
TEST_F(Evaluator, AnOperandInTheLineReadsAsTheTokenizersTokens) {
    // Starting at every offset adds cases that the list does not spell out: "0x4d" read from its
    // second character is the name x4d.
    for (const char* line :
         {"5", "5,r1", "123456789", "1234567890", "0", "00", "07", "08", "0x4d", "0X4D ,", "0x", "0x123456789",
          "0xffffffff", "$0f", "$", "$G", "0b101", "0b", "0b111111111111111111111111111111111", "0b2", "12ab", "5l",
          "0x1fl", "0b1l", "5 + 1", "7  ", "5\\nop", "one", "-5", "(5)", "$ff,", "9999999999", "0x_", "1_"}) {
        load_line(line);
        const std::string text = ctx.line_buffer;
        for (int from = 0; from <= static_cast<int>(text.size()); ++from) {
            token expected, got;
            // Both start from the same number, so the values still compare equal when both
            // evaluations fail and store nothing.
            int32_t expected_value = 0, got_value = 0;
            ctx.scan_pos = from;
            scan_token(ctx, expected);
            // The status is only recorded, not required to be ST_OK: where the evaluator fails,
            // the short way must fail with the same status.
            const int expected_status = expr_eval(ctx, expected, expected_value);
            const int expected_end = ctx.scan_pos;
            ctx.scan_pos = from;
            // Unlike expr_eval, this takes no scanned token: it reads its first one from scan_pos
            // and leaves the ending token in got.
            EXPECT_EQ(expr_eval_at(ctx, got, got_value), expected_status) << line << " from " << from;
            EXPECT_EQ(got_value, expected_value) << line << " from " << from;
            EXPECT_EQ(got.kind, expected.kind) << line << " from " << from;
            EXPECT_STREQ(got.text, expected.text) << line << " from " << from;
            EXPECT_EQ(ctx.scan_pos, expected_end) << line << " from " << from;
        }
    }
}

// An expression read where its line lies in the source must give what the tokenizer and
// the evaluator give from the line read_line makes of it, or give up. From every position
// of these lines: where it takes the expression, the evaluator finds the same value and
// stops at the same place; the lines marked plain it must take from their start.
TEST_F(Evaluator, AnExpressionReadInPlaceGivesTheEvaluatorsValueOrGivesUp) {
    // Names are defined in lower case while some lines spell them with capitals, so reading in
    // place must ignore case too.
    define("c10712_6", 0x4d);
    define("long_name_of_thirty_two_letters_", 3);
    // plain is checked in both directions: a line marked false must be given up from its start,
    // even where the evaluator accepts it.
    struct Line {
        std::string text;
        bool plain;
    };
    // Lines such as "1)", "low(5)" and the forty minus signs have a value in the evaluator, yet
    // reading in place must leave them to it. Of the parentheses, 31 levels are to be taken and 40
    // refused. The first line works out as 77*2+139 = 293, ^ 112 = 341, & 0xff = 85.
    const Line lines[] = {
        {"((C10712_6 * 2 + 139) ^ (7 << 4)) & 0xff", true},
        {"1+2*3-4/2", true},
        {"8-4-2 + 24/4/3", true},
        {"-2*3 + --5 - ~0 + !0", true},
        {"!one == 0 != 1", true},
        {"1<2<3 >= 1 <= 1 > 0", true},
        {"6|1^3&5", true},
        {"1||0&&0", true},
        {"1 << 33 | 0x80000000 >> 31 | 1 << 31 >> 31", true},
        {"0x80000000 / -1 + -7 / 2", true},
        {"$ff + 0b101 - 0 + 0X1F + 0B1", true},
        {"\tone\t+\v1\f*\r2", true},
        {"one + 1 ; comment, (more", true},
        {"ONE * V + Long_Name_Of_Thirty_Two_Letters_", true},
        {"pc + 1", true},
        {std::string(31, '(') + "1" + std::string(31, ')'), true},
        {"5 , 3", true},
        {"5 = 3", true},
        {"5 !", true},
        {"5 2", true},
        {std::string(40, '(') + "1" + std::string(40, ')'), false},
        {repeated("-", 40) + "1", false},
        {"1/0", false},
        {"(1", false},
        {"1)", false},
        {"()", false},
        {"1 +", false},
        {"low(5)", false},
        {"one (2)", false},
        {"nothere + 1", false},
        {"long_name_of_thirty_two_letters_x", false},
        {"07 + 1", false},
        {"5l", false},
        {"0x1fg", false},
        {"0b102", false},
        {"1234567890", false},
        {"'a' + 1", false},
        {"x.y", false},
        {"5 \\ nop", true},
        {"5 ! = 3", true},
        {"5 !=! 3", true},
        {"1 <<= 2", false},
    };
    ctx.cseg_counter = 0x123;
    for (const Line& line : lines) {
        load_line(line.text);
        // The function gets a bare pointer without a length, so it must find the end from the
        // characters, here the newline.
        const std::string source = line.text + "\n";
        for (int from = 0; from <= static_cast<int>(source.size()); ++from) {
            token scratch, tok;
            int32_t got = 0, expected = 0;
            const char* end = expr_eval_source(ctx, source.c_str() + from, scratch, got);
            // The mark holds for the whole line only: the tail "+2*3-4/2" of a plain line begins
            // with a unary plus, which the evaluator refuses.
            if (from == 0) {
                EXPECT_EQ(end != nullptr, line.plain) << line.text;
            }
            if (!end) continue;
            // source has an added newline, so an offset into it can lie beyond the line buffer; it
            // is then held at the buffer's terminator. Otherwise one offset serves both texts.
            ctx.scan_pos = std::min(from, static_cast<int>(std::strlen(ctx.line_buffer)));
            scan_token(ctx, tok);
            // Taking an expression that the evaluator refuses is an error in itself, so success is
            // required before the values are compared.
            ASSERT_EQ(expr_eval(ctx, tok, expected), ST_OK) << line.text << " from " << from;
            EXPECT_EQ(got, expected) << line.text << " from " << from;
            // The evaluator stopped at the token that starts where this one stopped.
            const int stopped = static_cast<int>(end - source.c_str());
            if (*end == '\n' || *end == ';') {
                EXPECT_EQ(tok.kind, TK_END) << line.text << " from " << from;
            } else {
                // The evaluator has already scanned its ending token, so scan_pos stands behind
                // it. Scanning one token from the place where the other reader stopped must give
                // the same kind and end at the same position; for "5 , 3" both meet at the comma.
                int at = stopped;
                token next;
                EXPECT_EQ(scan_token_at(ctx.line_buffer, at, next), tok.kind) << line.text << " from " << from;
                EXPECT_EQ(at, ctx.scan_pos) << line.text << " from " << from;
            }
        }
    }
}

}  // namespace
}  // namespace tev::test

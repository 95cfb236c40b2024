// The source reader (lines, listing of blank lines, macro arguments) and the tokenizer.
#include <climits>
#include <cstring>
#include <vector>

#include "core_fixture.h"

namespace tev::test {
namespace {

// An expected token. The text is what scan_token leaves after stripping: strings come without
// their quotes, names in lower case, and numbers without base prefix, so "$a0" is listed as "a0"
// and "0x1f" as "1f".
struct Tok {
    int16_t kind;
    std::string text;
};

struct LexRow {
    const char* name;
    std::string line;
    std::vector<Tok> tokens;  // followed by TK_END
};

class Lexing : public CoreTest<::testing::TestWithParam<LexRow>> {};

// The kind is compared twice, as scan_token's return value and as tok.kind, since callers may use
// either one.
TEST_P(Lexing, GivesTokensThenEnd) {
    const LexRow& row = GetParam();
    load_line(row.line);
    token tok;
    for (size_t i = 0; i < row.tokens.size(); ++i) {
        int16_t kind = scan_token(ctx, tok);
        EXPECT_EQ(kind, row.tokens[i].kind) << "token " << i;
        EXPECT_EQ(tok.kind, kind);
        EXPECT_STREQ(tok.text, row.tokens[i].text.c_str()) << "token " << i;
    }
    // The end is sticky: asking again behind the last token keeps giving TK_END, so a caller that
    // scans once too often does not run off the line.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(scan_token(ctx, tok), TK_END);
}

// Operators are at most two characters long and are taken from the left, looking one character
// ahead: "&&&>>>!==" splits into && & >> > != =, and "<<=" is a shift followed by an assignment.
// The comment is cut before the tokenizer runs and without regard to quotes, so of "ldi r16,';'"
// just a lone quote is left behind the comma, which comes out as TK_OTHER.
INSTANTIATE_TEST_SUITE_P(
    Tokens, Lexing,
    ::testing::Values(
        LexRow{"single_characters",
               ", - + * / ! ~ & | ^ > < ( ) = : # \\",
               {{TK_COMMA, ","}, {TK_MINUS, "-"}, {TK_PLUS, "+"}, {TK_STAR, "*"}, {TK_SLASH, "/"},
                {TK_NOT, "!"}, {TK_TILDE, "~"}, {TK_AMP, "&"}, {TK_BAR, "|"}, {TK_CARET, "^"},
                {TK_GT, ">"}, {TK_LT, "<"}, {TK_LPAREN, "("}, {TK_RPAREN, ")"}, {TK_ASSIGN, "="},
                {TK_COLON, ":"}, {TK_HASH, "#"}, {TK_BACKSLASH, "\\"}}},
        LexRow{"two_characters",
               "&& || == != >= <= >> <<",
               {{TK_ANDAND, "&&"}, {TK_OROR, "||"}, {TK_EQEQ, "=="}, {TK_NE, "!="}, {TK_GE, ">="},
                {TK_LE, "<="}, {TK_SHR, ">>"}, {TK_SHL, "<<"}}},
        LexRow{"shift_then_assign",
               "a<<=b",
               {{TK_IDENT, "a"}, {TK_SHL, "<<"}, {TK_ASSIGN, "="}, {TK_IDENT, "b"}}},
        LexRow{"less_or_equal", "a<=b", {{TK_IDENT, "a"}, {TK_LE, "<="}, {TK_IDENT, "b"}}},
        LexRow{"greedy_on_next_character_only",
               "&&&>>>!==",
               {{TK_ANDAND, "&&"}, {TK_AMP, "&"}, {TK_SHR, ">>"}, {TK_GT, ">"}, {TK_NE, "!="}, {TK_ASSIGN, "="}}},
        LexRow{"label_lower_cased", "Label:", {{TK_IDENT, "label"}, {TK_COLON, ":"}}},
        LexRow{"identifier_characters", "_Ab9_x", {{TK_IDENT, "_ab9_x"}}},
        LexRow{"directive_lower_cased", ".EQU", {{TK_DIRECTIVE, ".equ"}}},
        LexRow{"dot_before_underscore", "._x", {{TK_OTHER, "."}, {TK_IDENT, "_x"}}},
        LexRow{"dot_before_blank", ". a", {{TK_OTHER, "."}, {TK_IDENT, "a"}}},
        LexRow{"characters_without_meaning",
               "% ? @ [ ] { } \x80 \xff",
               {{TK_OTHER, "%"}, {TK_OTHER, "?"}, {TK_OTHER, "@"}, {TK_OTHER, "["}, {TK_OTHER, "]"},
                {TK_OTHER, "{"}, {TK_OTHER, "}"}, {TK_OTHER, "\x80"}, {TK_OTHER, "\xff"}}},
        LexRow{"double_quoted_string", "\"a`b ,c\"", {{TK_STRING, "a`b ,c"}}},
        LexRow{"backquoted_string", "`a\"b`,", {{TK_STRING, "a\"b"}, {TK_COMMA, ","}}},
        LexRow{"unterminated_string_takes_the_rest", "\"abc ,d", {{TK_STRING, "abc ,d"}}},
        LexRow{"empty_string", "\"\"", {{TK_STRING, ""}}},
        LexRow{"semicolon_constant_is_cut_by_the_comment",
               "ldi r16,';'",
               {{TK_IDENT, "ldi"}, {TK_IDENT, "r16"}, {TK_COMMA, ","}, {TK_OTHER, "'"}}},
        LexRow{"tabs_become_blanks", "ldi\tr16,\t5", {{TK_IDENT, "ldi"}, {TK_IDENT, "r16"}, {TK_COMMA, ","}, {TK_NUMBER, "5"}}},
        LexRow{"numbers_keep_only_their_own_text",
               "12abc 0x1fz 7,$a0 0b101b",
               {{TK_NUMBER, "12"}, {TK_IDENT, "abc"}, {TK_NUMBER, "1f"}, {TK_IDENT, "z"}, {TK_NUMBER, "7"},
                {TK_COMMA, ","}, {TK_NUMBER, "a0"}, {TK_NUMBER, "101"}, {TK_IDENT, "b"}}}),
    RowName());

// One constant at the start of a line, with the kind and value it must scan to.
struct NumberRow {
    const char* name;
    std::string text;
    int16_t kind;
    int32_t value;  // checked for TK_NUMBER and character constants
    // Kind of the token behind the constant, which shows how much text the first scan used up.
    // "0b102" ends at the 2, so the rest is a second number; ".5" uses up just the dot, so the 5
    // is still there to be read.
    int16_t next = TK_END;
};

class Numbers : public CoreTest<::testing::TestWithParam<NumberRow>> {};

TEST_P(Numbers, ScanToKindAndValue) {
    const NumberRow& row = GetParam();
    load_line(row.text);
    token tok;
    // A filler that no row expects. Without it, a scan that forgot to store its value could pass
    // the rows that expect 0.
    tok.value = 0x5A5A5A5A;
    EXPECT_EQ(scan_token(ctx, tok), row.kind);
    // In rows of other kinds the value column is a mere filler and is not looked at. Character
    // constants are checked even when they are malformed: "'ab'" is TK_OTHER but must still carry
    // 97, the code of its first letter.
    if (row.kind == TK_NUMBER || row.text[0] == '\'') {
        EXPECT_EQ(tok.value, row.value);
    }
    EXPECT_EQ(scan_token(ctx, tok), row.next);
}

// Values must fit 32 bits unsigned and are stored signed: 4294967295 becomes -1, while 4294967296
// is TK_BADNUM. 18446744073709551621 is 2^64 + 5, which a 64-bit sum that wraps would mistake for
// a plain 5. A leading zero means octal however many zeros follow, so the long row ending in 12 is
// 10. The L suffix goes with decimal and hex but turns an octal constant, "0L" included, into
// TK_OTHER. The byte e9 is 233, which reads as -23 when signed.
INSTANTIATE_TEST_SUITE_P(
    Bases, Numbers,
    ::testing::Values(NumberRow{"dollar_hex", "$ff", TK_NUMBER, 255}, NumberRow{"x_hex", "0xFF", TK_NUMBER, 255},
                      NumberRow{"mixed_case_hex", "0XfF", TK_NUMBER, 255},
                      NumberRow{"decimal", "255", TK_NUMBER, 255}, NumberRow{"octal", "0377", TK_NUMBER, 255},
                      NumberRow{"binary", "0b11111111", TK_NUMBER, 255},
                      NumberRow{"upper_binary", "0B101", TK_NUMBER, 5},
                      NumberRow{"decimal_suffix", "255L", TK_NUMBER, 255},
                      NumberRow{"hex_suffix", "0x10l", TK_NUMBER, 16},
                      NumberRow{"dollar_hex_suffix", "$ffL", TK_NUMBER, 255},
                      NumberRow{"lone_zero", "0", TK_NUMBER, 0}, NumberRow{"binary_without_digits", "0b", TK_NUMBER, 0},
                      NumberRow{"binary_stops_at_two", "0b102", TK_NUMBER, 2, TK_NUMBER},
                      NumberRow{"octal_nine", "09", TK_OTHER, 0}, NumberRow{"octal_eight", "08", TK_OTHER, 0},
                      NumberRow{"zero_with_suffix", "0L", TK_OTHER, 0},
                      NumberRow{"octal_with_suffix", "017L", TK_OTHER, 0},
                      NumberRow{"dollar_alone", "$", TK_BADNUM, 0}, NumberRow{"x_alone", "0x", TK_BADNUM, 0},
                      NumberRow{"dot_digit", ".5", TK_BADNUM, 0, TK_NUMBER},
                      NumberRow{"hex_all_ones", "0xFFFFFFFF", TK_NUMBER, -1},
                      NumberRow{"decimal_all_ones", "4294967295", TK_NUMBER, -1},
                      NumberRow{"octal_all_ones", "037777777777", TK_NUMBER, -1},
                      NumberRow{"decimal_sign_bit", "2147483648", TK_NUMBER, INT32_MIN},
                      NumberRow{"hex_past_32_bits", "0x100000000", TK_BADNUM, 0},
                      NumberRow{"decimal_past_32_bits", "4294967296", TK_BADNUM, 0},
                      NumberRow{"decimal_19_digits", "9999999999999999999", TK_BADNUM, 0},
                      NumberRow{"decimal_past_64_bits", "18446744073709551621", TK_BADNUM, 0},
                      NumberRow{"decimal_long_but_small", "00000000000000000000012", TK_NUMBER, 10},
                      NumberRow{"octal_past_32_bits", "040000000000", TK_BADNUM, 0},
                      NumberRow{"dollar_past_32_bits", "$123456789", TK_BADNUM, 0},
                      NumberRow{"char_letter", "'a'", TK_NUMBER, 97},
                      NumberRow{"char_quote", "'''", TK_NUMBER, 39},
                      NumberRow{"char_blank", "' '", TK_NUMBER, 32},
                      NumberRow{"char_tab_reads_as_blank", "'\t'", TK_NUMBER, 32},
                      NumberRow{"char_high_byte_is_signed", "'\xe9'", TK_NUMBER, -23},
                      NumberRow{"char_two_letters", "'ab'", TK_OTHER, 97, TK_OTHER},
                      NumberRow{"char_cut_by_line_end", "'a", TK_OTHER, 97}),
    RowName());

class Reader : public CoreTest<> {};

// The limit cuts what is stored, not what is scanned: all 200 letters are used up, so the next
// token is "x" and not the 73 letters that did not fit.
TEST_F(Reader, NamesAreCutTo127Characters) {
    load_line(std::string(200, 'A') + " x");
    token tok;
    ASSERT_EQ(scan_token(ctx, tok), TK_IDENT);
    EXPECT_EQ(std::string(tok.text), std::string(127, 'a'));
    EXPECT_EQ(scan_token(ctx, tok), TK_IDENT);
    EXPECT_STREQ(tok.text, "x");

    load_line(std::string(".").append(200, 'E'));
    ASSERT_EQ(scan_token(ctx, tok), TK_DIRECTIVE);
    // The dot counts towards the 127 characters, which leaves room for 126 letters.
    EXPECT_EQ(std::string(tok.text), std::string(".").append(126, 'e'));
}

// A string has no 127-character limit and is not lower-cased, unlike names and directives. The
// comma scanned afterwards shows that the closing quote was used up as well.
TEST_F(Reader, StringsKeepAllTheirCharacters) {
    // 300 characters: far more than a name may hold, yet the whole line stays below the 510 that
    // the reader keeps.
    const std::string body = std::string(150, 'x') + std::string(150, 'Y');
    load_line(".db \"" + body + "\",1");
    token tok;
    scan_token(ctx, tok);
    ASSERT_EQ(scan_token(ctx, tok), TK_STRING);
    EXPECT_EQ(std::string(tok.text), body);
    EXPECT_EQ(scan_token(ctx, tok), TK_COMMA);
}

// A statement's short name is read past the tokenizer: from every position of these
// lines, a name it takes is the tokenizer's, with scan_pos behind it and its blanks, and
// a name it leaves is none or a longer one.
TEST_F(Reader, AShortNameIsTheTokenizersName) {
    // Puts short names at the end of a line of 489 characters, so that scan_short_name is also
    // tried close to the end of what a line may hold.
    const std::string far = std::string(480, 'x') + "   nop  a";
    for (const std::string& line :
         {std::string("nop"), std::string("  LDI  r16,1"), std::string("Label: x"), std::string("abcdefgh ,"),
          std::string("abcdefghi"), std::string("a1_b9"), std::string("_x"), std::string("1abc"),
          std::string("r5:r4"), std::string("x\tY_"), std::string("\xc4x \xe9"), std::string("@x`a{b[c"),
          std::string(16, ' ') + "nop", std::string(20, ' ') + "q", far}) {
        load_line(line);
        const int length = static_cast<int>(std::strlen(ctx.line_buffer));
        // The last round starts on the terminating NUL, where there is no name and scan_short_name
        // must return 0.
        for (int from = 0; from <= length; ++from) {
            token tok;
            ctx.scan_pos = from;
            scan_token(ctx, tok);
            // scan_token stops right behind the name, whereas scan_short_name also passes the
            // blanks that follow. The expected position is therefore moved over them before the
            // two are compared.
            int end = ctx.scan_pos;
            while (ctx.line_buffer[end] == ' ') ++end;
            // scan_token has moved the position; both scanners must start from the same place for
            // the comparison to mean anything.
            ctx.scan_pos = from;
            // The result is the name itself, its characters packed into the eight bytes in memory
            // order, or 0 when no name was taken.
            const uint64_t word = scan_short_name(ctx);
            const std::string where = line + " from " + std::to_string(from);
            if (word) {
                // Nine bytes, so that a name filling all eight, such as "abcdefgh", is still
                // terminated. For shorter names the comparison also demands that the unused bytes
                // of the word are zero.
                char text[9] = {};
                std::memcpy(text, &word, sizeof word);
                EXPECT_EQ(tok.kind, TK_IDENT) << where;
                EXPECT_STREQ(text, tok.text) << where;
                EXPECT_EQ(ctx.scan_pos, end) << where;
            } else {
                // A refusal must leave the position alone, so that the caller can hand the same
                // text to scan_token.
                EXPECT_EQ(ctx.scan_pos, from) << where;
                // Refusing is allowed for just two reasons, so a short name cannot be missed
                // unnoticed. In "abcdefghi" the name from position 0 has nine letters and is left;
                // from position 1 it has eight and must be taken.
                EXPECT_TRUE(tok.kind != TK_IDENT || std::strlen(tok.text) > 8) << where;
            }
        }
    }
}

struct SignificantRow {
    const char* name;
    std::string line;
    std::string kept;  // line_buffer: up to the line end or a ';', white space as blanks, no trailing blanks
};

class SignificantPart : public CoreTest<::testing::TestWithParam<SignificantRow>> {};

// Two views of one line are checked: line_buffer is what gets scanned, listing_line is the source
// text as written, with its tabs and comment. listing_length counts the added line end, so "nop"
// gives 4.
TEST_P(SignificantPart, IsTheLineBeforeItsCommentWithoutTrailingBlanks) {
    const SignificantRow& row = GetParam();
    load_line(row.line);
    EXPECT_EQ(std::string(ctx.line_buffer), row.kept);
    EXPECT_EQ(std::string(ctx.listing_line), row.line + "\n");
    EXPECT_EQ(ctx.listing_length, row.line.size() + 1);
}

// The stop falls at each place of an eight-byte word, after text and after blanks.
INSTANTIATE_TEST_SUITE_P(
    Lines, SignificantPart,
    ::testing::Values(SignificantRow{"short", "nop", "nop"}, SignificantRow{"one_word", "abcdefg;", "abcdefg"},
                      SignificantRow{"word_then_stop", "abcdefgh;x", "abcdefgh"},
                      SignificantRow{"blanks_before_comment", "nop   ;c", "nop"},
                      SignificantRow{"blanks_across_words", "ldi r16,5       ; c", "ldi r16,5"},
                      SignificantRow{"indented", "        ldd   r5, Y+53", "        ldd   r5, Y+53"},
                      SignificantRow{"indented_with_comment", "        sei ; x", "        sei"},
                      SignificantRow{"tab_before_comment", "a\t;b", "a"},
                      SignificantRow{"tab_inside", "abc\tdefghij\tk", "abc defghij k"},
                      SignificantRow{"trailing_tab", "x       \t", "x"},
                      SignificantRow{"control_character_is_text", "a\x01b;c", "a\x01b"},
                      SignificantRow{"control_character_late", "abcdefghij\x02", "abcdefghij\x02"}),
    RowName());

// A physical line of `length` characters, then a short one.
struct LongLineRow {
    const char* name;
    size_t length;
    // How many characters of the line survive, in line_buffer and in listing_line alike.
    size_t kept;
    // Whether pass 2 warns. This is not the same as losing text: the line of exactly 510
    // characters is kept whole and still warns, and 509 is the longest that stays quiet.
    bool warned;
};

class LongLines : public CoreTest<::testing::TestWithParam<LongLineRow>> {};

TEST_P(LongLines, KeepAtMost510CharactersAndWarnInPass2) {
    const LongLineRow& row = GetParam();
    std::string line;
    // Running through the alphabet gives neighbouring characters different values, so a dropped or
    // shifted character shows up in the comparison with substr.
    for (size_t i = 0; i < row.length; ++i) line += static_cast<char>('a' + i % 26);
    // The same source is read in both passes: the cut must be the same in each, while the warning
    // belongs to pass 2.
    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        set_source(line + "\nnop\n");
        ctx.line_number = 0;
        // Reset for each pass, because the count is checked per pass; the texts checked after the
        // loop add up over both.
        ctx.warning_count = 0;
        ASSERT_EQ(read(pass), ST_OK);
        EXPECT_EQ(std::string(ctx.line_buffer), line.substr(0, row.kept));
        EXPECT_EQ(std::string(ctx.listing_line), line.substr(0, row.kept) + "\n");
        const bool warned = pass == 2 && row.warned;
        EXPECT_EQ(ctx.warning_count, warned ? 1 : 0);
        // The rest of the physical line is gone; the next line is read whole.
        ASSERT_EQ(read(pass), ST_OK);
        EXPECT_STREQ(ctx.line_buffer, "nop");
        EXPECT_EQ(ctx.line_number, 2);
    }
    // One warning in total after two passes proves that pass 1 printed nothing. The position goes
    // to the console, while the warning text goes to the messages and to the listing.
    EXPECT_EQ(console(), row.warned ? "t.asm(1) : " : "");
    const char* warning = row.warned ? "warning : Line is truncated (the line is too long)\n" : "";
    EXPECT_EQ(messages(), warning);
    EXPECT_EQ(list(), warning);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongLines,
                         ::testing::Values(LongLineRow{"fits", 509, 509, false},
                                           LongLineRow{"fills_the_buffer", 510, 510, true},
                                           LongLineRow{"one_too_many", 511, 510, true},
                                           LongLineRow{"six_hundred", 600, 510, true},
                                           LongLineRow{"several_buffers", 2000, 510, true}),
                         RowName());

// Here the end of the source, not a line end, closes the overlong line. The 90 characters that
// were cut must not come back as a second line: the next read is ST_EOF, and the counter stands at
// 2, one above the single line.
TEST_F(Reader, LongLastLineWithoutLineEndIsCutToo) {
    set_source(std::string(600, 'q'));
    ASSERT_EQ(read(), ST_OK);
    EXPECT_EQ(std::string(ctx.line_buffer), std::string(510, 'q'));
    EXPECT_EQ(std::string(ctx.listing_line), std::string(510, 'q') + "\n");
    EXPECT_EQ(read(), ST_EOF);
    EXPECT_EQ(ctx.line_number, 2);
    EXPECT_EQ(ctx.warning_count, 1);
}

struct ListingRow {
    const char* name;
    int pass;
    // The value of the listing switch. Just 1 turns the listing on; the row with 2 expects nothing
    // to be listed.
    int listing;
    bool listed;
};

class BlankLines : public CoreTest<::testing::TestWithParam<ListingRow>> {};

// A single read passes four lines without a statement and stops at the fifth. The passed lines are
// listed on the way, since the caller never gets to see them.
TEST_P(BlankLines, AreSkippedAndListedWithNineBlanks) {
    const ListingRow& row = GetParam();
    set_source("\n  \t \n; only a comment\n\t; indented comment\nnop ; tail\n");
    ASSERT_EQ(read(row.pass, row.listing), ST_OK);
    EXPECT_STREQ(ctx.line_buffer, "nop");
    EXPECT_STREQ(ctx.listing_line, "nop ; tail\n");
    EXPECT_EQ(ctx.line_number, 5);
    // The tokenizer must start at the beginning of the line that was found.
    EXPECT_EQ(ctx.scan_pos, 0);
    // Nine blanks and then the raw text, tabs and comments included. The "nop" line is missing
    // here because read_line leaves it in listing_line and does not list it itself.
    const std::string expected = "         \n"
                                 "           \t \n"
                                 "         ; only a comment\n"
                                 "         \t; indented comment\n";
    EXPECT_EQ(list(), row.listed ? expected : "");
}

INSTANTIATE_TEST_SUITE_P(Switches, BlankLines,
                         ::testing::Values(ListingRow{"pass2_listing_on", 2, 1, true},
                                           ListingRow{"pass1", 1, 1, false},
                                           ListingRow{"listing_off", 2, 0, false},
                                           ListingRow{"only_one_counts_as_on", 2, 2, false}),
                         RowName());

struct CounterRow {
    const char* name;
    std::string source;
    // Number of reads that give ST_OK, which leaves out blank lines and those holding just a
    // comment.
    int significant;
    int32_t final_count;
};

class LineCounter : public CoreTest<::testing::TestWithParam<CounterRow>> {};

// The read that meets the end raises the counter as well. "nop\n\n; c\n" has three lines and ends
// at 4; an empty source ends at 1; a last line without line end counts as a full line, so
// "nop\nnop" ends at 3.
TEST_P(LineCounter, StandsOneAboveTheLineCountAtTheEnd) {
    const CounterRow& row = GetParam();
    set_source(row.source);
    for (int i = 0; i < row.significant; ++i) ASSERT_EQ(read(), ST_OK);
    EXPECT_EQ(read(), ST_EOF);
    EXPECT_EQ(ctx.line_number, row.final_count);
}

INSTANTIATE_TEST_SUITE_P(Sources, LineCounter,
                         ::testing::Values(CounterRow{"empty", "", 0, 1},
                                           CounterRow{"three_lines", "nop\nnop\nnop\n", 3, 4},
                                           CounterRow{"trailing_blank_lines", "nop\n\n; c\n", 1, 4},
                                           CounterRow{"no_final_line_end", "nop\nnop", 2, 3},
                                           CounterRow{"only_comments", ";a\n;b\n", 0, 3}),
                         RowName());

// With the third argument set, lines are read as those of a macro body, and the counter must stay
// where it was. Neither the skipped blank line nor the read that meets the end may move it from 7.
TEST_F(Reader, MacroLinesLeaveTheCounterAlone) {
    set_source("nop\n\nnop\n");
    ctx.line_number = 7;
    ASSERT_EQ(read(2, 1, 1), ST_OK);
    ASSERT_EQ(read(2, 1, 1), ST_OK);
    EXPECT_EQ(read(2, 1, 1), ST_EOF);
    EXPECT_EQ(ctx.line_number, 7);
}

TEST_F(Reader, CrLfSourcesReadLikeLfOnes) {
    auto lines_of = [&](const std::string& source) {
        set_source(source);
        ctx.line_number = 0;
        std::vector<std::string> seen;
        while (read() == ST_OK) seen.push_back(std::string(ctx.line_buffer) + "|" + ctx.listing_line);
        // The final counter goes into the result too, so a CR taken for a line of its own would
        // make the two results differ.
        seen.push_back(std::to_string(ctx.line_number));
        return seen;
    };
    const auto lf = lines_of("ldi r16,5 ; c\n \nnop\n");
    const auto crlf = lines_of("ldi r16,5 ; c\r\n \r\nnop\r\n");
    EXPECT_EQ(crlf, lf);
    // Comparing with fixed texts as well keeps the two readings from agreeing on the same wrong
    // result. The closing "4" is three lines plus one.
    EXPECT_EQ(lf, (std::vector<std::string>{"ldi r16,5|ldi r16,5 ; c\n", "nop|nop\n", "4"}));
    // One listed blank line from each of the two readings: nine blanks plus the line's own. The CR
    // of the second source must not show up in the listing.
    EXPECT_EQ(list(), "          \n          \n");
}

// A stream that shows no bytes in place: every line goes through gets.
class LinesOnly : public Stream {
public:
    // The calls below are passed on to a MemoryStream, but its access to bytes in place is
    // deliberately not. Passing that on too would make ReadAsThroughGets compare one way of
    // reading with itself.
    explicit LinesOnly(const std::string& text) : body_(std::make_shared<std::string>(text)) {}
    void write(const char* data, size_t n) override { body_.write(data, n); }
    long gets(char* buf, int size) override { return body_.gets(buf, size); }
    bool at_end() override { return body_.at_end(); }
    int skip_line() override { return body_.skip_line(); }
    void rewind() override { body_.rewind(); }
    long tell() override { return body_.tell(); }
    int seek(long offset, int origin) override { return body_.seek(offset, origin); }

private:
    MemoryStream body_;
};

struct InPlaceRow {
    const char* name;
    std::string source;
};

class LinesInPlace : public CoreTest<::testing::TestWithParam<InPlaceRow>> {
protected:
    // Every line of the source as read_line leaves it, with the stream's position behind it.
    std::vector<std::string> lines_of(Stream& source) {
        // The channel keeps the stream's address, so the stream must outlive the reads made here.
        ctx.io_channel[CH_SOURCE] = &source;
        // Both counters start afresh, because their values are part of the result and two runs
        // over the same text are compared.
        ctx.line_number = 0;
        ctx.warning_count = 0;
        std::vector<std::string> seen;
        int status;
        while ((status = read()) == ST_OK)
            seen.push_back(std::string(ctx.line_buffer) + "|" + std::string(ctx.listing_line, ctx.listing_length) +
                           "|" + std::to_string(source.tell()) + "|" + std::to_string(ctx.line_number));
        // The last entry holds the status that ended the loop, the final line count and the number
        // of warnings, so that two runs must also stop in the same way.
        seen.push_back(std::to_string(status) + " " + std::to_string(ctx.line_number) + " " +
                       std::to_string(ctx.warning_count));
        return seen;
    }
};

TEST_P(LinesInPlace, ReadAsThroughGets) {
    // As the source's end, and with more lines behind, so that its lines are read a
    // block at a time and not only near the end of what the stream holds.
    std::string more;
    // The added lines also change rows that lack a final line end: "nop\r" then has its CR in the
    // middle of a line and no longer at the end of the source.
    for (int i = 0; i < 8; ++i) more += "        ldi   r16, 1 ; more\n";
    for (const std::string& source : {GetParam().source, GetParam().source + more}) {
        SCOPED_TRACE(source.size());
        MemoryStream in_place(std::make_shared<std::string>(source));
        LinesOnly through_gets(source);
        // The listing grows through the whole test, so its state before the first run is kept to
        // tell what that run adds.
        const std::string before = list();
        const auto expected = lines_of(through_gets);
        // Must be taken after the run through gets and before the one in place, so that it holds
        // the first run's lines alone.
        const std::string listed = list().substr(before.size());
        EXPECT_EQ(lines_of(in_place), expected);
        // The second run must append exactly the text that the first one did, hence the same part
        // twice.
        EXPECT_EQ(list(), before + listed + listed);
    }
}

std::string repeated(size_t n, char c) { return std::string(n, c); }
// Every byte of a literal, NULs included.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    // The length is given because a string built from the pointer alone would end at the first
    // NUL. N counts the literal's own terminator, which is left out: "ab\0\n" has N = 5 and gives
    // four bytes.
    return std::string(text, N - 1);
}

// The last row tries physical lengths around the 510-character limit, with LF and with CR LF. Its
// lines with "x", blanks and a comment have little to scan but are just as long: 1 + 500 + 1 + 7
// is 509, and one or two more characters in the comment make 510 and 511. The block-end row has
// texts of 16, 32 and 24 characters, which stop exactly where a reader working in blocks of eight
// or sixteen bytes moves on.
INSTANTIATE_TEST_SUITE_P(
    Sources, LinesInPlace,
    ::testing::Values(
        InPlaceRow{"plain", "        ldi   r16, 5\nnop\n  \n"},
        InPlaceRow{"tabs", "\tldi\tr16,\t5\t\nlabel:\tnop\t\t\n\t\n"},
        InPlaceRow{"other_white_space", "nop\v\f x\f\n\v\n"},
        InPlaceRow{"comments", "nop ; a comment\n; only\nldi r16,1;\tno blank;; two\n;\n"},
        InPlaceRow{"cr_lf", "nop\r\nldi r16,1 ; c\r\n\r\n \r\n;\r\nx;\r\r\n"},
        InPlaceRow{"lone_cr", "nop\rnop\r \nx ; \r y\n\r\n"},
        InPlaceRow{"cr_at_the_end", "nop\r"},
        InPlaceRow{"nul_in_the_text", bytes("nop\0 x\nab\0\ninc r1\n")},
        InPlaceRow{"nul_in_the_comment", bytes("nop ; a\0b\nnop\n")},
        InPlaceRow{"no_final_line_end", "nop\nldi r16,2 ; c"},
        InPlaceRow{"text_ends_at_a_block_end", repeated(16, 'a') + "\n" + repeated(16, 'b') + "   \n" +
                                                   repeated(32, 'c') + "\n" + repeated(15, 'd') + " \n" +
                                                   repeated(16, 'e') + "; c\n" + repeated(24, 'f') + "\t\n"},
        InPlaceRow{"control_and_high_bytes", "a\x01\x1f\x7f\xe9 ; \x02\n\x80\xff\n"},
        InPlaceRow{"line_ends_near_the_room",
                   repeated(505, 'a') + "\n" + repeated(508, 'b') + "\n" + repeated(509, 'c') + "\n" +
                       repeated(510, 'd') + "\n" + repeated(511, 'e') + "\n" + repeated(508, 'f') + "\r\n" +
                       repeated(509, 'g') + "\r\n" + repeated(510, 'h') + "\r\n" + "x" + repeated(500, ' ') +
                       ";" + repeated(7, 'i') + "\n" + "x" + repeated(500, ' ') + ";" + repeated(8, 'i') + "\n" +
                       "x" + repeated(500, ' ') + ";" + repeated(9, 'i') + "\n" +
                       "x" + repeated(494, ' ') + ";" + repeated(14, 'k') + "\n" + "y;" + repeated(510, 'j') +
                       "\nnop\n"}),
    RowName());

// One line of a macro body, read with argument 0 set to "r16" and argument 1 to "5". The two
// expected texts are left empty in rows whose status is a failure.
struct MacroRow {
    const char* name;
    std::string body_line;
    int status;
    std::string line;     // line_buffer after substitution
    std::string listing;  // listing_line after substitution
};

class MacroArguments : public CoreTest<::testing::TestWithParam<MacroRow>> {};

// The order matters in two ways: arguments also appear in the listed comment, and a bad reference
// fails the read even where it stands in a comment, as "nop ; @12" does.
TEST_P(MacroArguments, AreSubstitutedBeforeTheCommentIsCut) {
    const MacroRow& row = GetParam();
    std::strcpy(ctx.macro_args[0], "r16");
    std::strcpy(ctx.macro_args[1], "5");
    set_source(row.body_line + "\n");
    ctx.line_number = 3;
    ASSERT_EQ(read(2, 1, 1), row.status);
    // Checked before the early return, so the counter must also stay put when the read fails.
    EXPECT_EQ(ctx.line_number, 3);
    // After a failed read, nothing is required of the contents of the two buffers.
    if (row.status != ST_OK) return;
    EXPECT_EQ(std::string(ctx.line_buffer), row.line);
    EXPECT_EQ(std::string(ctx.listing_line), row.listing);
}

// A reference has a single digit. "@10" is refused and not read as argument 1 followed by a 0, and
// blanks between the sign and the number do not help: "@ 12" fails too. An unused slot gives no
// text, so "nop @9" keeps its blank in the listing, while line_buffer loses it as a trailing one.
INSTANTIATE_TEST_SUITE_P(
    References, MacroArguments,
    ::testing::Values(MacroRow{"two_arguments", "ldi @0,@1", ST_OK, "ldi r16,5", "ldi r16,5\n"},
                      MacroRow{"adjacent", "@1@0", ST_OK, "5r16", "5r16\n"},
                      MacroRow{"unused_slot_is_empty", "nop @9", ST_OK, "nop", "nop \n"},
                      MacroRow{"inside_a_string", ".db \"@0\"", ST_OK, ".db \"r16\"", ".db \"r16\"\n"},
                      MacroRow{"inside_the_comment", "inc @0 ; uses @0", ST_OK, "inc r16", "inc r16 ; uses r16\n"},
                      MacroRow{"ten", "ldi r16,@10", ST_MACRO_PARAM, "", ""},
                      MacroRow{"twelve_in_a_comment", "nop ; @12", ST_MACRO_PARAM, "", ""},
                      MacroRow{"number_after_blanks", "nop @ 12", ST_MACRO_PARAM, "", ""}),
    RowName());

// The source lines are short here; it is the substitution that makes them too long. One body gets
// there with six references of 100 characters, the other with a single argument of 600.
TEST_F(Reader, ExpandedLineIsCutAt510CharactersWithOneWarningInPass2) {
    std::memset(ctx.macro_args[0], 'a', 100);
    // memset writes no terminator, so each argument gets its own.
    ctx.macro_args[0][100] = '\0';
    std::memset(ctx.macro_args[1], 'b', 600);
    ctx.macro_args[1][600] = '\0';
    for (const char* body : {"@0@0@0@0@0@0 ; more", "nop @1"}) {
        for (int pass : {1, 2}) {
            SCOPED_TRACE(std::string(body) + " pass " + std::to_string(pass));
            set_source(std::string(body) + "\n");
            ctx.warning_count = 0;
            ASSERT_EQ(read(pass, 1, 1), ST_OK);
            ASSERT_EQ(std::strlen(ctx.line_buffer), 510u);
            // The line end comes on top of the 510 characters, so the cut must leave room for it.
            ASSERT_EQ(std::strlen(ctx.listing_line), 511u);
            EXPECT_EQ(ctx.listing_line[510], '\n');
            EXPECT_EQ(ctx.warning_count, pass == 2 ? 1 : 0);
        }
    }
    // Four reads but two warnings: one for each body, both from pass 2. A body with several
    // references past the limit still warns once.
    EXPECT_EQ(messages(), "warning : Line is truncated (the line is too long)\n"
                          "warning : Line is truncated (the line is too long)\n");
}

}  // namespace
}  // namespace tev::test

// The message table: one text per message number, which is also a status.
#include "messages.h"

#include <array>
#include <string_view>

namespace tev {

namespace {

// Indexed by number; nullptr marks a number without an entry.
constexpr std::array<const char*, MESSAGE_COUNT> kMessages = {
    "Garbage at end of line",                              // 0
    "Colon instead of semi-colon?",                        // 1
    "Symbol is already defined by the .SET directive",     // 2
    "Symbol is already defined by the .EQU directive",     // 3
    "Duplicate macro name ",                               // 4
    "Program code in a DSEG?",                             // 5
    "Variable declaration in a CSEG?",                     // 6
    "Execution Successful",                                // 7
    "Duplicate symbol",                                    // 8
    "Argument(s) missing or illegally delimited",          // 9
    "Equals sign expected",                                // 10
    "File access error",                                   // 11
    "Identifier expected",                                 // 12
    "Illegal argument type or count",                      // 13
    "Integer expression expected",                         // 14
    "Left parenthesis expected",                           // 15
    "Right parenthesis expected",                          // 16
    "Opcode or pseudo-opcode expected",                    // 17
    "String expected",                                     // 18
    "Garbage after valid instruction",                     // 19
    "Unknown instruction opcode",                          // 20
    "Unknown pseudo-opcode",                               // 21
    "End of file encountered",                             // 22
    "Error during get from input file",                    // 23
    "Argument(s) left on stack",                           // 24
    "Arithmetic fault or exception",                       // 25
    "Bit operation attempted on real data",                // 26
    "Data stack overflow",                                 // 27
    "Data stack underflow",                                // 28
    "Illegal function argument count",                     // 29
    "Illegal function called",                             // 30
    "Illegal terminator for function argument",            // 31
    "Illegal OPcode (BUGCHECK)",                           // 32
    "Illegal OPcode type (BUGCHECK)",                      // 33
    "Invalid identifier type found",                       // 34
    "Missing '(' after function name",                     // 35
    "Operand expected",                                    // 36
    "Operand stack not empty at end",                      // 37
    "Operand stack overflow",                              // 38
    "Overflow in arithmetic operation",                    // 39
    "Data stack empty at end",                             // 40
    "Unbalanced '('",                                      // 41
    "Unbalanced ')'",                                      // 42
    "Undefined function referenced",                       // 43
    "Undefined variable referenced",                       // 44
    "Relative branch out of reach",                        // 45
    "Immediate value not allowed (use label)",             // 46
    "Register R0-R31 expected",                            // 47
    "Device name expected",                                // 48
    "Illegal device name",                                 // 49
    "Positive integer expected",                           // 50
    "Macro name expected",                                 // 51
    "Illegal macro name",                                  // 52
    "Maximum number of macro parameters exceeded",         // 53
    nullptr,                                               // 54: hosts print their own line
    "Line is truncated (the line is too long)",            // 55
    "Location counter of DSEG set below start of RAM",     // 56
    "Macro definition expected",                           // 57
    "Macro within macro not supported",                    // 58
    "Macro call within macro not supported",               // 59
    "Syntax error",                                        // 60
    "Only one .device statement allowed (line ignored)",   // 61
    "Pseudo command in macro definition not allowed",      // 62
    "Integer larger than 0 expected",                      // 63
    "Too many source files",                               // 64
    "Value out of range",                                  // 65
    ".ELIF without .IF",                                   // 66
    ".ELSE without .IF",                                   // 67
    ".ENDIF without .IF",                                  // 68
    "Second .ELSE for one .IF",                            // 69
    ".ELIF after .ELSE",                                   // 70
    ".ENDIF missing for this .IF",                         // 71
    "Conditionals nested more than 64 deep",               // 72
    "Conditional directive must stand alone on its line",  // 73
};

// Compares the table's texts pairwise by content, through std::string_view, because equality of
// the pointers would say nothing about the characters. It is constexpr so that the static_assert
// below can run it while compiling; it costs nothing at run time.
constexpr bool texts_unique() {
    // Starting j at i + 1 meets each pair once and never sets an entry against itself, which would
    // always count as a duplicate. With 74 entries that makes 74 * 73 / 2 = 2701 pairs. Both null
    // tests must stand before the comparison: a string_view cannot be built from a null pointer,
    // and entry 54 is one.
    for (size_t i = 0; i < kMessages.size(); ++i)
        for (size_t j = i + 1; j < kMessages.size(); ++j)
            if (kMessages[i] && kMessages[j] && std::string_view(kMessages[i]) == kMessages[j]) return false;
    // Reached once no pair matched. The 73 pairs that involve entry 54 are passed over, so 2628
    // real comparisons stand behind this result.
    return true;
}
// A new message whose text repeats another one stops the build here. The match is exact, so case,
// punctuation and trailing spaces count: "Unbalanced '('" and "Unbalanced ')'" are different
// texts.
static_assert(texts_unique(), "message texts must differ");
// Ties positions in the table to their numbers. If a row before 54 were dropped, the null entry
// would slide to 53 and number 54 would get a text, which fails this check. Rows left out at the
// end would be filled with nullptr by the array, so MSG_VALUE_RANGE is checked to have a text too.
// Two texts that trade places still pass, so keep each row beside its numbered comment.
static_assert(kMessages[63] != nullptr && kMessages[54] == nullptr && kMessages[MSG_VALUE_RANGE] != nullptr);

}  // namespace

// Takes any int and never returns null, so a caller can print the result unchecked. The pointer
// refers to a string literal: it stays valid for the whole run and must not be freed or written
// to. For example, 65 gives "Value out of range", while -1, 54 and 74 all give the fallback text.
const char* message_text(int number) {
    // The two range tests must come before the lookup, since std::array's operator[] does not
    // check its index and a negative number would turn into a huge one. The last test catches
    // numbers inside the range that have no text.
    if (number < 0 || number >= MESSAGE_COUNT || !kMessages[number]) return "Unknown error !!";
    return kMessages[number];
}

}  // namespace tev

// The message table: one text per message number, which is also a status.
#pragma once

namespace tev {

constexpr int MESSAGE_COUNT = 74;

// A value that does not fit its field: a warning; its text goes on with the value and range.
constexpr int MSG_VALUE_RANGE = 65;

// Conditional assembly.
enum : int {
    MSG_ELIF_WITHOUT_IF = 66,
    MSG_ELSE_WITHOUT_IF = 67,
    MSG_ENDIF_WITHOUT_IF = 68,
    MSG_SECOND_ELSE = 69,
    MSG_ELIF_AFTER_ELSE = 70,
    MSG_ENDIF_MISSING = 71,
    MSG_CONDITIONALS_TOO_DEEP = 72,
    MSG_CONDITIONAL_NOT_ALONE = 73,
};

// Text of a message number; numbers without an entry give "Unknown error !!".
const char* message_text(int number);

}  // namespace tev

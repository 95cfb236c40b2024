// The message table: one text per message number, which is also a status.
#pragma once

namespace tev {

constexpr int MESSAGE_COUNT = 66;

// A value that does not fit its field: a warning; its text goes on with the value and range.
constexpr int MSG_VALUE_RANGE = 65;

// Text of a message number; numbers without an entry give "Unknown error !!".
const char* message_text(int number);

}  // namespace tev

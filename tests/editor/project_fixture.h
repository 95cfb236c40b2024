// A small project in memory shared by the editor service's tests: a main file with a
// macro, each kind of symbol and an include.
#pragma once

#include <map>
#include <string>

#include "analysis.h"

namespace tev::editor {

using files = std::map<std::string, std::string>;

// The files as unsaved buffers under /p, which is on no disk; main.asm is the main source.
inline project_input in_memory(const files& sources) {
    project_input in;
    in.main_source = "/p/main.asm";
    for (const auto& [name, text] : sources) in.buffers["/p/" + name] = text;
    return in;
}

inline const char* const kProject =
    ".include \"defs.inc\"\n"     // 1
    ".def acc = r16\n"            // 2
    ".equ LIMIT = 10\n"           // 3
    ".set step = 1\n"             // 4
    ".macro Blink\n"              // 5
    "again: ldi acc, @1\n"        // 6
    "  out @0, acc\n"             // 7
    "  brne again\n"              // 8
    ".endm\n"                     // 9
    "Start: Blink 0x18, LIMIT\n"  // 10
    "  rjmp shared\n"             // 11
    ".set step = step + 1\n"      // 12
    ".dseg\n"                     // 13
    "buffer: .byte 4\n"           // 14
    ".cseg\n"                     // 15
    "  ldi acc, step\n";          // 16
inline const char* const kDefs = "shared: nop\n";

}  // namespace tev::editor

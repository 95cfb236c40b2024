// A program with thousands of labels and .equ names, most of them used before they are
// defined: the run finishes and every word that names one carries its value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

class LargeProgram : public ScratchTest {};

std::string word_line(long address, unsigned word) {
    char text[32];
    std::snprintf(text, sizeof text, "%06lx:%04x\n", address, word & 0xFFFF);
    return text;
}

TEST_F(LargeProgram, ForwardReferencesToThousandsOfNamesResolve) {
    constexpr int kNames = 5000;  // labels, and as many .equ names
    // Layout: rjmp (0), .dw of the last label and constant (1, 2), ldi (3), then one
    // label per .dw of two words from 4 on, then the .equ lines, then a jmp back.
    const auto label = [](long i) { return 4 + 2 * i; };
    const auto constant = [](long i) { return 5 * i + 1; };
    std::string source =
        "\trjmp start\n"
        "\t.dw l" +
        std::to_string(kNames - 1) + ", c" + std::to_string(kNames - 1) +
        "\n"
        "start:\tldi r16, low(c" +
        std::to_string(kNames - 1) + ")\n";
    for (int i = 0; i < kNames; ++i) {
        const std::string n = std::to_string(i);
        source += "l" + n + ":\t.dw l" + n + ", c" + n + "\n";
    }
    for (int i = 0; i < kNames; ++i)
        source += ".equ c" + std::to_string(i) + " = " + std::to_string(constant(i)) + "\n";
    source += "\tjmp l0\n";
    write("p.asm", source);

    const Outcome r = run_tevasm({"-g", "p.asm", "p.lst", "p.hex"});
    ASSERT_FALSE(r.hung) << "the run did not finish";
    EXPECT_EQ(r.status, 0) << r.out;

    // rjmp to 3 from 0 is D = 3, k = D - 1: 1100 0000 0000 0010. ldi r16 is
    // 1110 KKKK 0000 KKKK. jmp to 4 is 1001 010k kkkk 110k then the low 16 bits.
    const long last = kNames - 1, k = constant(last) & 0xFF;
    std::string image = word_line(0, 0xC002) + word_line(1, label(last)) + word_line(2, constant(last)) +
                        word_line(3, 0xE000 | (k >> 4) << 8 | (k & 0xF));
    for (long i = 0; i < kNames; ++i) image += word_line(label(i), label(i)) + word_line(label(i) + 1, constant(i));
    image += word_line(label(kNames), 0x940C) + word_line(label(kNames) + 1, 4);
    EXPECT_EQ(read("p.hex"), image);
}

}  // namespace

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

// Where two texts first differ, with a little of each from there, for a short failure message.
std::string first_difference(const std::string& got, const std::string& want) {
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    if (at == got.size() && at == want.size()) return "";
    return "differ at byte " + std::to_string(at) + ": got \"" + got.substr(at, 40) + "\", want \"" +
           want.substr(at, 40) + "\"";
}

TEST_F(LargeProgram, OutputsOfManyBlocksComeOutWhole) {
    // Each output spans several of the blocks outputs are gathered in, so its lines and
    // records land on every offset of a block and across every block end.
    constexpr long kGroups = 12000;
    std::string source, listing, records, image;
    char text[64];
    for (long i = 0; i < kGroups; ++i) {
        const long address = 3 * i, line = 3 * i + 1;
        source += "; group " + std::to_string(i) + "\n\tnop\n\tjmp 0\n";
        listing += "         ; group " + std::to_string(i) + "\n";
        std::snprintf(text, sizeof text, "%06lx 0000      \tnop\n%06lx 940c 0000 \tjmp 0\n", address, address + 1);
        listing += text;
        // jmp 0 is 1001 010k kkkk 110k, then the low 16 bits of k.
        const unsigned words[3] = {0x0000, 0x940C, 0x0000};
        for (long k = 0; k < 3; ++k) {
            const long a = address + k, l = line + 1 + (k > 0 ? 1 : 0);
            image += word_line(a, words[k]);
            const char record[9] = {static_cast<char>(a >> 16), static_cast<char>(a >> 8), static_cast<char>(a),
                                    static_cast<char>(words[k] >> 8), static_cast<char>(words[k]), 0,
                                    static_cast<char>(l >> 8), static_cast<char>(l), 0};
            records.append(record, sizeof record);
        }
    }
    write("p.asm", source);

    const Outcome r = run_tevasm({"-g", "p.asm", "p.lst", "p.hex"});
    ASSERT_EQ(r.status, 0) << r.out;

    const std::string lst = read("p.lst"), obj = read("p.obj");
    const size_t body = lst.find("         ; group 0\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(first_difference(lst.substr(body, listing.size()), listing), "");
    EXPECT_EQ(first_difference(read("p.hex"), image), "");
    ASSERT_GT(obj.size(), 26 + records.size());
    EXPECT_EQ(first_difference(obj.substr(26, records.size()), records), "");
}

}  // namespace

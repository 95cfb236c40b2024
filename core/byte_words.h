// Eight bytes of text read as one word, for scanning lines a word at a time.
#pragma once

#include <bit>
#include <cstdint>

namespace tev {

static_assert(std::endian::native == std::endian::little, "byte i of a word is bits 8i to 8i+7");

constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
constexpr uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Full;

// The byte c in each of the eight places.
constexpr uint64_t each_byte(unsigned char c) { return 0x0101010101010101ull * c; }
// Bit 7 set exactly in the bytes of w that are zero.
constexpr uint64_t zero_bytes(uint64_t w) { return ~(((w & LOW_SEVEN) + LOW_SEVEN) | w | LOW_SEVEN); }
// Bit 7 set exactly in the bytes of w that equal c.
constexpr uint64_t bytes_equal(uint64_t w, unsigned char c) { return zero_bytes(w ^ each_byte(c)); }

static_assert(bytes_equal(0x41410A41410A4141ull, '\n') == 0x0000800000800000ull && bytes_equal(0x8A0B09, '\n') == 0);

}  // namespace tev

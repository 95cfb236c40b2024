// Program and EEPROM image records in the three formats, and the debug object file.
#include <algorithm>
#include <utility>
#include <vector>

#include "core_fixture.h"
#include "host_io.h"
#include "object_file.h"

namespace tev::test {
namespace {

using Items = std::vector<std::pair<int32_t, uint16_t>>;

// The data bytes 50 52 4F 47 2E 52 4F 4D spell PROG.ROM, so this text holds only while the fixture
// sets that program file name. The count 0B covers two address bytes, eight of name and the
// checksum. Count, address and data add up to 0x25F; the complement of the low byte 5F is A0.
const std::string kProgHeader = "S00B000050524F472E524F4DA0\n";
// The same record for P.EEP: five name bytes make the count 08.
const std::string kEepHeader = "S0080000502E4545509F\n";
const std::string kIntelEnd = ":00000001FF\n";
const std::string kSrecEnd = "S9030000FC\n";
// An extended segment address record (type 02) with base 0. Intel checksums bring the sum of all
// bytes to zero: 02 + 02 = 04 gives FC.
const std::string kSegment0 = ":020000020000FC\n";
// The data of one full record: sixteen bytes, that is eight program words of zero.
const std::string kSixteenZeros = "00000000000000000000000000000000";

class WriterTest : public CoreTest<> {
protected:
    WriterTest() {
        ctx.io_channel[CH_PROGRAM] = &program_.stream;
        ctx.io_channel[CH_EEPROM] = &eeprom_.stream;
        // Both names end up in the Motorola S0 headers, so changing one means working out
        // kProgHeader or kEepHeader again.
        ctx.program_file_name = "PROG.ROM";
        ctx.eeprom_file_name = "P.EEP";
    }

    // One writer's life: begin, the items in order, end.
    std::string program(int16_t format, int16_t segment_records, const Items& items) {
        // The result is the channel's whole text, not just this image. A test that calls this
        // twice has to clear the text and rewind the stream in between.
        ctx.output_format = format;
        io_set_address_mode(ctx, 1);
        io_write_program(ctx, 0, 0, WR_BEGIN);
        // A .device statement may change the mode after the writers have started.
        io_set_address_mode(ctx, segment_records);
        for (const auto& [address, word] : items) io_write_program(ctx, address, word, WR_DATA);
        io_write_program(ctx, 0, 0, WR_END);
        return *program_.text;
    }

    std::string eeprom(int16_t format, const Items& items) {
        ctx.output_format = format;
        io_write_eeprom(ctx, 0, 0, WR_BEGIN);
        // Set back to zero for each image, so that the count a test reads afterwards covers only
        // the items handed over here.
        ctx.eeprom_data_count = 0;
        for (const auto& [address, value] : items) io_write_eeprom(ctx, address, static_cast<uint8_t>(value), WR_DATA);
        io_write_eeprom(ctx, 0, 0, WR_END);
        return *eeprom_.text;
    }

    MemoryChannel program_, eeprom_;
};

// One repeated word at consecutive addresses. With zeros, record checksums depend on length and
// address alone: run_of(0, 9) fills one record with eight words and leaves the ninth for a second.
Items run_of(int32_t first, int n, uint16_t word = 0) {
    Items items;
    for (int i = 0; i < n; ++i) items.emplace_back(first + i, word);
    return items;
}

// Unequal high and low bytes show the byte order: the record formats put 0x940C out as 0C94, while
// the generic format prints 940c.
const Items kThreeWords = {{0, 0x940C}, {1, 0x0000}, {2, 0xCFFF}};

struct ProgramRow {
    const char* name;
    int16_t format;
    // Given to io_set_address_mode after WR_BEGIN. With 0, Intel output has no segment record for
    // the first 64 KiB unless the writer comes back there from a higher window.
    int16_t segment_records;
    Items items;
    std::string expected;
};

class ProgramImages : public WriterTest, public ::testing::WithParamInterface<ProgramRow> {};

TEST_P(ProgramImages, Records) {
    const ProgramRow& row = GetParam();
    EXPECT_EQ(program(row.format, row.segment_records, row.items), row.expected);
}

// Items hold word addresses and records hold byte addresses, so word 5 appears as 000A. Word
// 0x7FF8 is byte 0xFFF0: eight words reach the end of the window, and the next needs segment 1000,
// which times 16 is 0x10000. Above 1 MiB a type 04 record gives the upper 16 bits: word 0x123456
// is byte 0x2468AC, hence 0024 and then offset 68AC. A gap, a step backward or a window change
// ends the record under way.
INSTANTIATE_TEST_SUITE_P(
    Intel, ProgramImages,
    ::testing::Values(
        ProgramRow{"three_words", FMT_INTEL, 0, kThreeWords, ":060000000C940000FFCF8C\n" + kIntelEnd},
        ProgramRow{"three_words_with_segments", FMT_INTEL, 1, kThreeWords,
                   kSegment0 + ":060000000C940000FFCF8C\n" + kIntelEnd},
        ProgramRow{"empty", FMT_INTEL, 1, {}, kIntelEnd},
        ProgramRow{"full_record_then_next", FMT_INTEL, 0, run_of(0, 9),
                   ":10000000" + kSixteenZeros + "F0\n:020010000000EE\n" + kIntelEnd},
        ProgramRow{"gap_forward", FMT_INTEL, 0, {{0, 0x1111}, {5, 0x2222}},
                   ":020000001111DC\n:02000A002222B0\n" + kIntelEnd},
        ProgramRow{"gap_backward", FMT_INTEL, 0, {{5, 0x2222}, {0, 0x1111}},
                   ":02000A002222B0\n:020000001111DC\n" + kIntelEnd},
        ProgramRow{"segment_crossing", FMT_INTEL, 1, run_of(0x7FF8, 16),
                   kSegment0 + ":10FFF000" + kSixteenZeros + "01\n:020000021000EC\n:10000000" + kSixteenZeros +
                       "F0\n" + kIntelEnd},
        ProgramRow{"beyond_64k_without_segments", FMT_INTEL, 0, {{0, 0x1111}, {0x8000, 0x2222}, {1, 0x3333}},
                   ":020000001111DC\n:020000021000EC\n:020000002222BA\n" + kSegment0 + ":02000200333396\n" +
                       kIntelEnd},
        ProgramRow{"crossing_64k_without_segments", FMT_INTEL, 0, {{0x7FFF, 0x1111}, {0x8000, 0x2222}},
                   ":02FFFE001111DF\n:020000021000EC\n:020000002222BA\n" + kIntelEnd},
        // A segment reaches 1 MiB; windows above it come from linear address records (type 04).
        ProgramRow{"crossing_1m", FMT_INTEL, 1, run_of(0x7FFF8, 16),
                   kSegment0 + ":02000002F0000C\n:10FFF000" + kSixteenZeros + "01\n:020000040010EA\n:10000000" +
                       kSixteenZeros + "F0\n" + kIntelEnd},
        ProgramRow{"back_below_1m", FMT_INTEL, 1, {{0x80000, 0x1111}, {0, 0x2222}},
                   kSegment0 + ":020000040010EA\n:020000001111DC\n" + kSegment0 + ":020000002222BA\n" + kIntelEnd},
        ProgramRow{"beyond_2m_without_segments", FMT_INTEL, 0, {{0x123456, 0xABCD}},
                   ":020000040024D6\n:0268AC00CDAB72\n" + kIntelEnd}),
    RowName());

// The count takes in address, data and checksum, and the checksum is the complement of the sum:
// three words give 2 + 6 + 1 = 09. Word 0x8000 is byte 0x10000, which no longer fits the two
// address bytes of S1, so an S2 record with three is expected and a run across that point is
// split. The S9 end record stays the same after S2 records.
INSTANTIATE_TEST_SUITE_P(
    Motorola, ProgramImages,
    ::testing::Values(
        ProgramRow{"three_words", FMT_MOTOROLA, 1, kThreeWords, kProgHeader + "S10900000C940000FFCF88\n" + kSrecEnd},
        ProgramRow{"empty", FMT_MOTOROLA, 1, {}, kProgHeader + kSrecEnd},
        ProgramRow{"full_record_then_next", FMT_MOTOROLA, 1, run_of(0, 9),
                   kProgHeader + "S1130000" + kSixteenZeros + "EC\nS10500100000EA\n" + kSrecEnd},
        ProgramRow{"gap_forward", FMT_MOTOROLA, 1, {{0, 0x1111}, {5, 0x2222}},
                   kProgHeader + "S10500001111D8\nS105000A2222AC\n" + kSrecEnd},
        ProgramRow{"at_64k_takes_24_bit_address", FMT_MOTOROLA, 1, {{0x8000, 0x940C}},
                   kProgHeader + "S2060100000C9458\n" + kSrecEnd},
        ProgramRow{"run_across_64k_splits", FMT_MOTOROLA, 1, {{0x7FFF, 0x1111}, {0x8000, 0x2222}},
                   kProgHeader + "S105FFFE1111DB\nS2060100002222B4\n" + kSrecEnd}),
    RowName());

// Generic lines keep the word address undoubled, in six digits, and have neither header nor end
// record, so an empty image is empty text.
INSTANTIATE_TEST_SUITE_P(
    Generic, ProgramImages,
    ::testing::Values(ProgramRow{"three_words", FMT_GENERIC, 1, kThreeWords, "000000:940c\n000001:0000\n000002:cfff\n"},
                      ProgramRow{"empty", FMT_GENERIC, 1, {}, ""},
                      ProgramRow{"gap_forward", FMT_GENERIC, 1, {{0, 0x1111}, {5, 0x2222}}, "000000:1111\n000005:2222\n"},
                      ProgramRow{"wide_address", FMT_GENERIC, 1, {{0x123456, 0x00AB}}, "123456:00ab\n"},
                      ProgramRow{"unknown_format_writes_nothing", 0, 1, kThreeWords, ""}),
    RowName());

// Words at consecutive addresses handed over a run at a time, cut anywhere: what the
// same words give one at a time, in every format and address mode.
struct WordRunRow {
    const char* name;
    Items items;
    std::vector<size_t> cuts;  // where a run is cut besides the address gaps: indexes into items
};

class WordRuns : public WriterTest, public ::testing::WithParamInterface<WordRunRow> {
protected:
    // Sets the address mode in the same order as program(), before and after WR_BEGIN, so that the
    // two outputs can differ only through the way the words are handed over.
    std::string in_runs(int16_t format, int16_t segment_records, const WordRunRow& row) {
        ctx.output_format = format;
        io_set_address_mode(ctx, 1);
        io_write_program(ctx, 0, 0, WR_BEGIN);
        io_set_address_mode(ctx, segment_records);
        std::vector<uint16_t> words;
        int32_t from = 0;
        // Does nothing when no words are collected, which lets the loop call it for a cut or gap
        // at the very first item.
        auto hand_over = [&] {
            if (!words.empty()) io_write_program_words(ctx, from, words.data(), words.size());
            words.clear();
        };
        for (size_t i = 0; i < row.items.size(); ++i) {
            const auto& [address, word] = row.items[i];
            const bool cut = std::find(row.cuts.begin(), row.cuts.end(), i) != row.cuts.end();
            // The next address of an unbroken run is its start plus the words collected so far. A
            // gap and a step backward both fail this test, so every run handed over is
            // consecutive.
            if (cut || address != from + static_cast<int32_t>(words.size())) hand_over();
            if (words.empty()) from = address;
            words.push_back(word);
        }
        // The loop hands a run over only when a later item breaks it, so the last one is still
        // waiting here.
        hand_over();
        io_write_program(ctx, 0, 0, WR_END);
        return *program_.text;
    }
    // Both writers return the whole text, so without this the second image would be compared with
    // the first one still in front of it.
    void start_over() {
        program_.text->clear();
        program_.stream.rewind();
    }
};

// The expected text comes from the one-word path, which ProgramImages checks against literal
// records. This test shows only that the two paths agree, in all six pairings of format and mode.
TEST_P(WordRuns, GiveWhatSingleWordsGive) {
    const WordRunRow& row = GetParam();
    for (int16_t format : {FMT_INTEL, FMT_MOTOROLA, FMT_GENERIC})
        for (int16_t segment_records : {0, 1}) {
            start_over();
            const std::string single = program(format, segment_records, row.items);
            start_over();
            EXPECT_EQ(in_runs(format, segment_records, row), single)
                << "format " << format << ", segment records " << segment_records;
        }
}

// Each word its own value, so that one misplaced shows.
Items counting_run(int32_t first, int n) {
    Items items;
    for (int i = 0; i < n; ++i) items.emplace_back(first + i, static_cast<uint16_t>(0x1357 * (first + i)));
    return items;
}

// Joins runs in the order given without sorting, so a list can jump forward or step back, as from
// address 9 to 4 in the first row below.
Items operator+(Items a, const Items& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Cuts are indexes, not addresses: cut 4 in a run from 0x7FFB starts the second run at 0x7FFF, one
// word before byte address 0x10000. Cuts 12 and 13 leave a run of a single word. The seven-digit
// row starts 95 words below 0x1000000, so its last five addresses outgrow the six digits of a
// generic line.
INSTANTIATE_TEST_SUITE_P(
    Writers, WordRuns,
    ::testing::Values(
        WordRunRow{"gaps_and_records_under_way",
                   counting_run(0, 3) + counting_run(5, 5) + counting_run(4, 1) + counting_run(20, 41), {1, 12, 13}},
        WordRunRow{"long_run_across_64k", counting_run(0x7000, 0x1800), {512, 1031, 0xFFD, 0x1000}},
        WordRunRow{"record_under_way_at_64k", counting_run(0x7FF9, 20), {}},
        WordRunRow{"run_cut_one_word_before_64k", counting_run(0x7FFB, 12), {4}},
        WordRunRow{"run_cut_at_64k", counting_run(0x7FF8, 16), {8}},
        WordRunRow{"across_1m", counting_run(0x7FFF5, 30), {3}},
        WordRunRow{"across_16m", counting_run(0x7FFFF5, 30), {}},
        WordRunRow{"word_addresses_of_seven_digits", counting_run(0xFFFFA1, 100), {}},
        WordRunRow{"windows_back_and_forth",
                   counting_run(0x8000, 17) + counting_run(0, 11) + counting_run(0x8005, 9) + counting_run(0x7FFE, 3),
                   {}}),
    RowName());

struct EepromRow {
    const char* name;
    int16_t format;
    // Here the addresses count bytes and go into the records undoubled, and each value must fit in
    // a byte, since eeprom() narrows it.
    Items items;
    std::string expected;
};

class EepromImages : public WriterTest, public ::testing::WithParamInterface<EepromRow> {};

TEST_P(EepromImages, Records) {
    const EepromRow& row = GetParam();
    // Segment records belong to the program writer only.
    io_set_address_mode(ctx, 1);
    EXPECT_EQ(eeprom(row.format, row.items), row.expected);
    // Every item counts, even under an unknown format that writes no text.
    EXPECT_EQ(ctx.eeprom_data_count, static_cast<int32_t>(row.items.size()));
}

// Value equals address, so a byte out of place shows. Seventeen of them are one more than a record
// holds.
Items counting_bytes(int n) {
    Items items;
    for (int i = 0; i < n; ++i) items.emplace_back(i, static_cast<uint16_t>(i));
    return items;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EepromImages,
    ::testing::Values(
        EepromRow{"intel_one_byte", FMT_INTEL, {{0x0123, 0xAA}}, ":01012300AA31\n" + kIntelEnd},
        EepromRow{"motorola_one_byte", FMT_MOTOROLA, {{0x0123, 0xAA}}, kEepHeader + "S1040123AA2D\n" + kSrecEnd},
        EepromRow{"generic_one_byte", FMT_GENERIC, {{0x0123, 0xAA}}, "0123:aa\n"},
        EepromRow{"intel_seventeen_bytes", FMT_INTEL, counting_bytes(17),
                  ":10000000000102030405060708090A0B0C0D0E0F78\n:0100100010DF\n" + kIntelEnd},
        EepromRow{"motorola_seventeen_bytes", FMT_MOTOROLA, counting_bytes(17),
                  kEepHeader + "S1130000000102030405060708090A0B0C0D0E0F74\nS104001010DB\n" + kSrecEnd},
        EepromRow{"intel_gap", FMT_INTEL, {{0x0123, 0xAA}, {0x0000, 0x10}},
                  ":01012300AA31\n:0100000010EF\n" + kIntelEnd},
        EepromRow{"unknown_format_still_counts", 0, {{0, 1}, {1, 2}}, ""}),
    RowName());

TEST_F(WriterTest, ChannelsThatAreNoneSwallowEverything) {
    ctx.io_channel[CH_PROGRAM] = nullptr;
    ctx.io_channel[CH_EEPROM] = nullptr;
    for (int16_t format : {FMT_GENERIC, FMT_MOTOROLA, FMT_INTEL}) {
        program(format, 1, kThreeWords);
        eeprom(format, {{0, 1}});
        // Bytes are counted even with no channel to write to. The count is 1 on every pass because
        // eeprom() resets it.
        EXPECT_EQ(ctx.eeprom_data_count, 1);
    }
    EXPECT_EQ(*program_.text, "");
    EXPECT_EQ(*eeprom_.text, "");
}

TEST_F(WriterTest, BeginStartsASecondImageClean) {
    // Word 0x8000 is byte 0x10000, so the first image ends in a window other than 0. A window kept
    // past WR_BEGIN would show in the second image as a missing or wrong segment record.
    program(FMT_INTEL, 1, {{0x8000, 0x1111}});
    program_.text->clear();
    program_.stream.rewind();
    EXPECT_EQ(program(FMT_INTEL, 1, kThreeWords), kSegment0 + ":060000000C940000FFCF8C\n" + kIntelEnd);
}

TEST_F(WriterTest, SegmentRecordsSwitchedOnWithinARecordStillStartWithTheirHeader) {
    // A .device line between two words of one record can switch them on.
    ctx.output_format = FMT_INTEL;
    io_set_address_mode(ctx, 0);
    io_write_program(ctx, 0, 0, WR_BEGIN);
    io_write_program(ctx, 0, 0x1111, WR_DATA);
    io_set_address_mode(ctx, 1);
    io_write_program(ctx, 1, 0x2222, WR_DATA);
    io_write_program(ctx, 0, 0, WR_END);
    // Both words share one record, 04 data bytes at 0000, and the segment record stands before it
    // although the mode changed after the first word was handed over.
    EXPECT_EQ(*program_.text, kSegment0 + ":040000001111222296\n" + kIntelEnd);
}

// The object file: header, one 9-byte record per word, then the name table.
class ObjectFile : public CoreTest<> {
protected:
    ObjectFile() {
        ctx.io_channel[CH_OBJECT] = &object_.stream;
        ctx.file_list = &files_.stream;
    }

    // One name per line, each ended by a newline. The table is written at WR_END, so the names
    // must be set before that call.
    void names(const std::string& list) { *files_.text = list; }
    // Converted to unsigned char so that values above 0x7F compare equal to those in the expected
    // Bytes.
    std::vector<unsigned char> bytes() const { return {object_.text->begin(), object_.text->end()}; }

    MemoryChannel object_, files_;
};

using Bytes = std::vector<unsigned char>;

// Builds the expected 26 bytes (0x1A): a four-byte table offset with the high byte first, 00 00 00
// 1A, the 09 that matches the record length, the name count, and fifteen characters of text with a
// closing NUL. Offset and count stay zero until WR_END fills them in.
Bytes header(unsigned table_offset, unsigned char count) {
    Bytes b = {static_cast<unsigned char>(table_offset >> 24), static_cast<unsigned char>(table_offset >> 16),
               static_cast<unsigned char>(table_offset >> 8), static_cast<unsigned char>(table_offset),
               0x00, 0x00, 0x00, 0x1A, 0x09, count};
    for (char c : std::string("TEV Object File")) b.push_back(static_cast<unsigned char>(c));
    b.push_back(0);
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) {
    Bytes b(s.begin(), s.end());
    return b;
}

TEST_F(ObjectFile, BeginWritesTheHeaderWithZeroPatches) {
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    EXPECT_EQ(bytes(), header(0, 0));
}

TEST_F(ObjectFile, RunWithoutCodeHoldsHeaderAndNames) {
    names("TEST.ASM\n");
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    obj_write(ctx, 0, 0, 0, WR_END);
    // The explicit length 10 keeps both NULs, since a string built from the bare literal would
    // stop at the first. One ends the name, the other ends the table. With no records the table
    // starts right after the header, at 26.
    EXPECT_EQ(bytes(), header(26, 1) + text(std::string("TEST.ASM\0\0", 10)));
}

TEST_F(ObjectFile, RecordsCarryAddressWordFileLineAndMacroFlag) {
    names("TEST.ASM\nDEFS.INC\n");
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    obj_write(ctx, 45, 0x000123, 0x940C, WR_DATA);
    // Only the low 16 bits of the line and the low 24 of the address are kept.
    obj_write(ctx, 0x12345, 0x1234567, 0xBEEF, WR_DATA);
    ctx.include_depth = 1;
    // The file byte of a record comes from the stack entry at the current include depth. Index 1
    // is the second name in the list, DEFS.INC.
    ctx.include_stack[1].file_index = 1;
    obj_write(ctx, 3, 0x10, 0x0001, WR_DATA);
    MemoryStream body(std::make_shared<std::string>());
    // With source and macros on the same stream, the next record is expected to end in 01; the
    // three before it end in 00.
    ctx.io_channel[CH_SOURCE] = &body;
    ctx.io_channel[CH_MACROS] = &body;
    obj_write(ctx, 0x0102, 0x11, 0xFFFF, WR_DATA);
    obj_write(ctx, 0, 0, 0, WR_END);

    const Bytes records = {0x00, 0x01, 0x23, 0x94, 0x0C, 0x00, 0x00, 0x2D, 0x00,  //
                           0x23, 0x45, 0x67, 0xBE, 0xEF, 0x00, 0x23, 0x45, 0x00,  //
                           0x00, 0x00, 0x10, 0x00, 0x01, 0x01, 0x00, 0x03, 0x00,  //
                           0x00, 0x00, 0x11, 0xFF, 0xFF, 0x01, 0x01, 0x02, 0x01};
    EXPECT_EQ(bytes(), header(26 + 4 * 9, 2) + records + text(std::string("TEST.ASM\0DEFS.INC\0\0", 19)));
    // The highest address is kept in full, though the record holds only its low 24 bits.
    EXPECT_EQ(io_max_program_address(ctx), 0x1234567);
}

TEST_F(ObjectFile, RemembersTheHighestAddressBySignedComparison) {
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    // Compared as unsigned, -1 would be the highest of all. The 7 after 0x10 shows that a later,
    // lower address does not replace the maximum.
    for (int32_t address : {5, 3, 0x10, -1, 7}) obj_write(ctx, 1, address, 0, WR_DATA);
    EXPECT_EQ(io_max_program_address(ctx), 0x10);
}

TEST_F(ObjectFile, LongNamesGiveOneEntryEach) {
    // Longer than 255 characters, so a name read in pieces of that size or less would show up as
    // extra entries or a wrong count.
    const std::string long_name(300, 'n');
    names("a.asm\n" + long_name + "\nb.inc\n");
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    obj_write(ctx, 0, 0, 0, WR_END);
    const Bytes nul(1, 0);
    const Bytes expected = header(26, 3) + text("a.asm") + nul + text(long_name) + nul + text("b.inc") + nul + nul;
    EXPECT_EQ(bytes(), expected);
}

TEST_F(ObjectFile, ChannelThatIsNoneWritesNothing) {
    ctx.io_channel[CH_OBJECT] = nullptr;
    obj_write(ctx, 0, 0, 0, WR_BEGIN);
    obj_write(ctx, 1, 0x20, 0, WR_DATA);
    obj_write(ctx, 0, 0, 0, WR_END);
    EXPECT_TRUE(object_.text->empty());
}

TEST(ObjectFileOfARun, MapsIncludeAndMacroWordsToTheirLines) {
    auto run = assemble_sources({{"t.asm", ".include \"DEFS.INC\"\n"
                                           ".macro two\n"
                                           " nop\n"
                                           " nop\n"
                                           ".endm\n"
                                           " two\n"
                                           " ldi r16,1\n"},
                                 {"DEFS.INC", "\n ser r16\n"}});
    ASSERT_EQ(run->exit_status, 0) << run->console << run->messages;
    const std::string obj = run->file("t.obj");
    const Bytes records = {0x00, 0x00, 0x00, 0xEF, 0x0F, 0x01, 0x00, 0x02, 0x00,  // ser, DEFS.INC line 2
                           0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01,  // nop, expansion on line 6
                           0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01,  //
                           0x00, 0x00, 0x03, 0xE0, 0x01, 0x00, 0x00, 0x07, 0x00};
    const Bytes expected = header(26 + 4 * 9, 2) + records + text(std::string("t.asm\0DEFS.INC\0\0", 16));
    EXPECT_EQ(Bytes(obj.begin(), obj.end()), expected);
}

}  // namespace
}  // namespace tev::test

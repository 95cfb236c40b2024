// Each warning on its limit and one step past it, and the usage summary's number widths.
#include <string>

#include "core_fixture.h"

namespace tev::test {
namespace {

const std::string kBelowRam = "warning : Location counter of DSEG set below start of RAM\n";
const std::string kNoEeprom = "\nwarning : This device does not have EEPROM\n";

struct LimitRow {
    const char* name;
    std::string source;
    std::string messages;  // everything on the message channel
    std::string console;   // a piece the console must show ("" for none)
};

class WarningLimits : public ::testing::TestWithParam<LimitRow> {};

TEST_P(WarningLimits, WarnOnlyPastTheLimit) {
    const LimitRow& row = GetParam();
    auto run = assemble_source(row.source);
    EXPECT_EQ(run->messages, row.messages);
    EXPECT_NE(run->console.find(row.console), std::string::npos) << run->console;
    EXPECT_NE(run->console.find("\nAssembly complete with no errors.\n"), std::string::npos) << run->console;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WarningLimits,
    ::testing::Values(
        // RAM starts at 0x60 on every device; only the data segment is checked.
        LimitRow{"dseg_org_at_ram_start", ".dseg\n.org 0x60\n.cseg\n\tnop\n", "", ""},
        LimitRow{"dseg_org_one_below", ".dseg\n.org 0x5f\n.cseg\n\tnop\n", kBelowRam, "t.asm(2) : "},
        LimitRow{"dseg_org_below_on_a_device", ".device kbx1\n.dseg\n.org 0x5f\n.cseg\n\tnop\n", kBelowRam,
                 "t.asm(3) : "},
        LimitRow{"cseg_org_below_ram", ".org 0x5f\n\tnop\n", "", ""},
        LimitRow{"eseg_org_below_ram", ".eseg\n.org 0x5f\n.cseg\n\tnop\n", "", ""},
        // The EEPROM warning looks at the EEPROM counter, not at data written.
        LimitRow{"eeprom_counter_at_zero", ".device kc1\n.eseg\n.byte 0\n.cseg\n\tnop\n", "", ""},
        LimitRow{"eeprom_counter_one_past", ".device kc1\n.eseg\n.byte 1\n.cseg\n\tnop\n", kNoEeprom, ""},
        LimitRow{"eeprom_org_one_past", ".device kc8\n.eseg\n.org 1\n.cseg\n\tnop\n", kNoEeprom, ""},
        LimitRow{"eeprom_on_a_device_with_it", ".device kc3\n.eseg\n.db 1\n.cseg\n\tnop\n", "", ""},
        // The numbers widen with the highest address written: 4 digits below 10000, 6 below 1000000, else 7.
        LimitRow{"summary_width_4", ".org 9999\n\tnop\n", "", "Code             :    1 words\n"},
        LimitRow{"summary_width_6", ".org 10000\n\tnop\n", "", "Code             :      1 words\n"},
        LimitRow{"summary_width_6_at_its_limit", ".org 999999\n\tnop\n", "", "Code             :      1 words\n"},
        LimitRow{"summary_width_7", ".org 1000000\n\tnop\n", "", "Code             :       1 words\n"},
        // The size warning compares the final code counter with the device's words.
        LimitRow{"flash_full", ".device ka1\n.org 511\n\tnop\n", "", "Total            :  512 words\n"}),
    RowName());

TEST(FlashLimit, WarnsOneWordPastTheDevice) {
    auto at = assemble_source(".device kc8\n.org 1023\n\tnop\n");
    EXPECT_EQ(at->console.find("Warning          :"), std::string::npos) << at->console;
    auto past = assemble_source(".device kc8\n.org 1024\n\tnop\n");
    EXPECT_NE(past->console.find("Total            : 1025 words\n"
                                 "Warning          : 1024 words are maximum for this device\n"),
              std::string::npos)
        << past->console;
}

}  // namespace
}  // namespace tev::test

// Every device name, row by row: its program memory size, its EEPROM, its segment records,
// and which instructions and pointer or program-memory-load forms it warns about.
// The rows are written down from the device descriptions, not taken from the core's table.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace tev::test {
namespace {

enum class Segments { Off, On, Left };

struct DeviceRow {
    const char* name;
    long flash_words;
    bool has_eeprom;
    Segments segments;
    const char* lacks;  // instruction groups A-H the device does not have
};

// One probe line per instruction or form; each names the groups it is checked against
// and what the warning prints for each, in the order the warnings come.
struct Probe {
    const char* line;
    std::vector<std::pair<char, const char*>> checks;
};

const std::vector<Probe>& probes() {
    static const std::vector<Probe> all = {
        {"mul r0,r1", {{'A', "MUL"}}},
        {"movw r0,r2", {{'A', "MOVW"}}},
        {"muls r16,r17", {{'A', "MULS"}}},
        {"mulsu r16,r17", {{'A', "MULSU"}}},
        {"fmul r16,r17", {{'A', "FMUL"}}},
        {"fmuls r16,r17", {{'A', "FMULS"}}},
        {"fmulsu r16,r17", {{'A', "FMULSU"}}},
        {"adiw r24,1", {{'B', "ADIW"}}},
        {"sbiw r24,1", {{'B', "SBIW"}}},
        {"lds r0,0x100", {{'B', "LDS"}}},
        {"sts 0x100,r0", {{'B', "STS"}}},
        {"ldd r0,y+1", {{'B', "LDD"}}},
        {"std z+1,r0", {{'B', "STD"}}},
        {"push r0", {{'B', "PUSH"}}},
        {"pop r0", {{'B', "POP"}}},
        {"ijmp", {{'B', "IJMP"}}},
        {"icall", {{'B', "ICALL"}}},
        {"jmp 0", {{'C', "JMP"}}},
        {"call 0", {{'C', "CALL"}}},
        {"eijmp", {{'D', "EIJMP"}}},
        {"eicall", {{'D', "EICALL"}}},
        {"lpm", {{'E', "LPM"}}},
        {"lpm r0,z", {{'E', "LPM"}, {'H', "LPM Rd,Z"}}},
        {"lpm r0,z+", {{'E', "LPM"}, {'H', "LPM Rd,Z+"}}},
        {"elpm", {{'F', "ELPM"}}},
        {"elpm r0,z", {{'F', "ELPM"}, {'H', "ELPM Rd,Z"}}},
        {"elpm r0,z+", {{'F', "ELPM"}, {'H', "ELPM Rd,Z+"}}},
        {"ld r0,x", {{'G', "LD Rd,X"}}},
        {"ld r0,x+", {{'G', "LD Rd,X+"}}},
        {"ld r0,-x", {{'G', "LD Rd,-X"}}},
        {"ld r0,y", {{'G', "LD Rd,Y"}}},
        {"ld r0,y+", {{'G', "LD Rd,Y+"}}},
        {"ld r0,-y", {{'G', "LD Rd,-Y"}}},
        {"ld r0,z", {}},
        {"ld r0,z+", {{'G', "LD Rd,Z+"}}},
        {"ld r0,-z", {{'G', "LD Rd,-Z"}}},
        {"st x,r0", {{'G', "ST X,Rd"}}},
        {"st x+,r0", {{'G', "ST X+,Rd"}}},
        {"st -x,r0", {{'G', "ST -X,Rd"}}},
        {"st y,r0", {{'G', "ST Y,Rd"}}},
        {"st y+,r0", {{'G', "ST Y+,Rd"}}},
        {"st -y,r0", {{'G', "ST -Y,Rd"}}},
        {"st z,r0", {}},
        {"st z+,r0", {{'G', "ST Z+,Rd"}}},
        {"st -z,r0", {{'G', "ST -Z,Rd"}}},
        // Aliases and everything outside the groups never warn.
        {"clr r0", {}},
        {"lsl r0", {}},
        {"ser r16", {}},
        {"sec", {}},
        {"brne pc+1", {}},
        {"nop", {}},
    };
    return all;
}

class DeviceTable : public ::testing::TestWithParam<DeviceRow> {
protected:
    // The probe lines after `.device`, then the code counter set to end at `end`, then EEPROM data.
    static std::string program(const DeviceRow& d, long end) {
        std::string source = ".device " + std::string(d.name) + "\n";
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "\t" + std::string.
        for (const Probe& p : probes()) source.append("\t").append(p.line).append("\n");
        source += ".org " + std::to_string(end - 1) + "\n\tnop\n.eseg\n.db 1\n";
        return source;
    }

    static std::string expected_warnings(const DeviceRow& d) {
        std::string text;
        int line = 2;
        for (const Probe& p : probes()) {
            for (const auto& [group, printed] : p.checks)
                if (std::strchr(d.lacks, group))
                    text += "t.asm(" + std::to_string(line) + ") : warning : '" + printed +
                            "' not supported on this device\n";
            ++line;
        }
        if (!d.has_eeprom) text += "\nwarning : This device does not have EEPROM\n";
        return text;
    }

    // The summary's number width follows the highest address: four digits below 10000, else six.
    static std::string size_warning(const DeviceRow& d, long highest) {
        char text[96];
        std::snprintf(text, sizeof text, "Warning          : %*ld words are maximum for this device\n",
                      highest < 10000 ? 4 : 6, d.flash_words);
        return text;
    }
};

TEST_P(DeviceTable, WarnsAboutWhatTheDeviceLacks) {
    const DeviceRow& d = GetParam();
    auto at = assemble_source(program(d, d.flash_words), FMT_INTEL);
    EXPECT_EQ(at->messages, expected_warnings(d));
    EXPECT_EQ(at->console.find("Warning          :"), std::string::npos) << at->console;
    EXPECT_NE(at->console.find("\nAssembly complete with no errors.\n"), std::string::npos) << at->console;
    // Extended segment address records lead the image unless the device turns them off.
    const bool segment_records = at->file("t.rom").rfind(":020000020000FC\n", 0) == 0;
    EXPECT_EQ(segment_records, d.segments != Segments::Off) << at->file("t.rom").substr(0, 64);

    auto past = assemble_source(program(d, d.flash_words + 1));
    EXPECT_EQ(past->messages, expected_warnings(d));
    EXPECT_NE(past->console.find(size_warning(d, d.flash_words)), std::string::npos) << past->console;
}

INSTANTIATE_TEST_SUITE_P(
    AllNames, DeviceTable,
    ::testing::Values(
        DeviceRow{"ka1", 512, true, Segments::Off, "ABCDEFGH"}, DeviceRow{"ka2", 1024, true, Segments::Off, "ACDFH"},
        DeviceRow{"ka3", 2048, true, Segments::Off, "ACDFH"}, DeviceRow{"ka4", 4096, true, Segments::Off, "ACDFH"},
        DeviceRow{"ka5", 1024, true, Segments::Off, "ACDFH"}, DeviceRow{"ka6", 4096, true, Segments::Off, "ACDFH"},
        DeviceRow{"ka7", 2048, true, Segments::Off, "ACDFH"}, DeviceRow{"ka8", 1024, true, Segments::Off, "ACDFH"},
        DeviceRow{"ka9", 1024, true, Segments::Off, "ACDFH"}, DeviceRow{"ka10", 2048, true, Segments::Left, "ACDFH"},
        DeviceRow{"ka11", 4096, true, Segments::Left, "ACDFH"}, DeviceRow{"kbx1", 65536, true, Segments::On, "ADH"},
        DeviceRow{"kb1", 65536, true, Segments::On, "ADH"}, DeviceRow{"kbx2", 8192, true, Segments::Left, "DF"},
        DeviceRow{"kb2", 8192, true, Segments::Left, "DF"}, DeviceRow{"kbx3", 8192, true, Segments::Left, "ADFH"},
        DeviceRow{"kb3", 8192, true, Segments::Left, "ADFH"}, DeviceRow{"kbx4", 32768, true, Segments::Left, "ADFH"},
        DeviceRow{"kb4", 32768, true, Segments::Left, "ADFH"}, DeviceRow{"kbx5", 131072, true, Segments::On, "ADH"},
        DeviceRow{"kb5", 131072, true, Segments::On, "ADH"}, DeviceRow{"kc1", 512, false, Segments::Off, "ABCDFH"},
        DeviceRow{"kc2", 512, false, Segments::Off, "ABCDFGH"}, DeviceRow{"kc3", 512, true, Segments::Off, "ABCDFH"},
        DeviceRow{"kc4", 512, true, Segments::Off, "ABCDFH"}, DeviceRow{"kc5", 512, true, Segments::Off, "ABCDFH"},
        DeviceRow{"kc6", 512, false, Segments::Off, "ABCDFH"}, DeviceRow{"kc7", 1024, true, Segments::Off, "ACDFH"},
        DeviceRow{"kc8", 1024, false, Segments::Off, "ABCDFH"}),
    RowName());

}  // namespace
}  // namespace tev::test

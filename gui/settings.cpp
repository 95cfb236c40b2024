// The settings keys as rows, over the private-profile reader and writer.
#include "settings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "profile.h"

namespace wtev {

namespace {

// Maps each setting to its section, key name, default and buffer size through one table, and
// passes reads and writes on to the profile functions. The rows must stand in the order of the
// enum, because setting_info() uses the enum value as the index. The doc<k> entries have no rows;
// their key names are built from the number. Each access works out settings_path() and goes to the
// file again, so the only state kept here is whether a failure was reported.
constexpr setting_row kSettings[] = {
    {setting::cur_dir, "General", "CurDir", "", 80},
    {setting::list_extension, "General", "ListExtension", "LST", 4},
    {setting::rom_extension, "General", "RomExtension", "HEX", 4},
    {setting::file_format, "General", "FileFormat", "Intel-HEX", 12},
    {setting::wrap, "General", "Wrap", "no", 12},
    {setting::auto_asm, "General", "AutoAsm", "no", 12},
    {setting::close_all, "General", "CloseAll", "no", 12},
    {setting::main_left, "MainWnd", "Left", "0", 12},
    {setting::main_top, "MainWnd", "Top", "0", 12},
    {setting::main_right, "MainWnd", "Right", "-1", 12},
    {setting::main_bottom, "MainWnd", "Bottom", "-1", 12},
    {setting::main_state, "MainWnd", "State", "1", 12},
    {setting::num_doc, "Files", "NumDoc", "0", 12},
};
// Catches a missing or extra row (num_doc is 12, so 13 rows), but not rows in the wrong order. It
// relies on num_doc staying the last enumerator.
static_assert(std::size(kSettings) == static_cast<size_t>(setting::num_doc) + 1);

constexpr const char* kFilesSection = "Files";
constexpr int kDocEntrySize = 180;

// Reads errno, so it must be called before anything else can change it. It returns false for the
// caller to pass on.
bool report_failure(const std::string& path) {
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "wtevasm: cannot write the settings file %s: %s; settings are not kept\n", path.c_str(),
                     std::strerror(errno));
    }
    return false;
}

bool write_value(const char* section, const std::string& key, const std::string& value) {
    std::string path = settings_path();
    // The error code is not looked at: if the directory is missing, the write itself fails and is
    // reported.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (profile_write_string(path, section, key, value)) return true;
    return report_failure(path);
}

}  // namespace

const setting_row& setting_info(setting key) {
    const setting_row& row = kSettings[static_cast<size_t>(key)];
    return row;
}

std::string settings_path() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/wtevasm.ini";
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/wtevasm.ini";
}

std::string read_setting(setting key, int buffer_size) {
    const setting_row& row = setting_info(key);
    // A size of 0 or less selects the row's own.
    size_t size = static_cast<size_t>(buffer_size > 0 ? buffer_size : row.buffer_size);
    return profile_get_string(settings_path(), row.section, row.name, row.default_value, size);
}

int read_setting_int(setting key) {
    const setting_row& row = setting_info(key);
    // The default goes through atoi, so "-1" gives -1 and a word such as "no" gives 0.
    return profile_get_int(settings_path(), row.section, row.name, std::atoi(row.default_value));
}

bool write_setting(setting key, const std::string& value) {
    const setting_row& row = setting_info(key);
    return write_value(row.section, row.name, value);
}

bool write_setting_int(setting key, int value) {
    return write_setting(key, std::to_string(value));
}

std::string read_doc_entry(int k) {
    // The 180 bytes include the end, so at most 179 characters come back.
    return profile_get_string(settings_path(), kFilesSection, "doc" + std::to_string(k), "", kDocEntrySize);
}

bool write_doc_entry(int k, const std::string& value) {
    return write_value(kFilesSection, "doc" + std::to_string(k), value);
}

std::vector<int> doc_entry_numbers() {
    std::vector<int> numbers;
    for (const std::string& key : profile_keys(settings_path(), kFilesSection)) {
        if (key.size() < 4 || strncasecmp(key.c_str(), "doc", 3) != 0) continue;
        char* end = nullptr;
        // strtol signals overflow through errno and does not clear it on success.
        errno = 0;
        long k = std::strtol(key.c_str() + 3, &end, 10);
        // strtol would accept a blank or a sign before the digits, hence the test of key[3]:
        // "doc12" gives 12, while "doc+1", "doc0" and "doc1x" are skipped.
        if (*end || errno || k < 1 || k > 0x7fffffff || key[3] < '0' || key[3] > '9') continue;
        numbers.push_back(static_cast<int>(k));
    }
    std::sort(numbers.begin(), numbers.end(), std::greater<int>());
    // unique drops only neighbours that are equal, so it needs the sorted order.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

}  // namespace wtev

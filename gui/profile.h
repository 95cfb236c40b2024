// Private-profile files: [section] key=value text files read and written in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wtev {

// Value of key in section, matched without regard to case; dflt when the file,
// the section or the key is missing. Surrounding blanks and one pair of quotes
// are dropped, then the value (or the default) is cut to buffer_size - 1 bytes.
// With duplicate sections or keys the first one counts.
std::string profile_get_string(const std::string& path, std::string_view section, std::string_view key,
                               std::string_view dflt, size_t buffer_size);

// The value read as a decimal integer (leading sign and digits; no digits give 0,
// values beyond int are clamped); dflt when the key is missing.
int profile_get_int(const std::string& path, std::string_view section, std::string_view key, int dflt);

// Names of the keys of section, in file order, as written in the file.
std::vector<std::string> profile_keys(const std::string& path, std::string_view section);

// Sets key in section to value, keeping every other line as it is; creates the
// section, the key or the file as needed. The file is replaced by renaming a
// complete copy over it, so a crash never leaves it cut. False when the file
// could not be written, or when value holds a line break (it would forge lines).
bool profile_write_string(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value);

}  // namespace wtev

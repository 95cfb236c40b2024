// Every key of the settings file wtevasm.ini, with its section, default and buffer size.
#pragma once

#include <string>
#include <vector>

namespace wtev {

enum class setting {
    cur_dir,
    list_extension,
    rom_extension,
    file_format,
    wrap,
    auto_asm,
    close_all,
    main_left,
    main_top,
    main_right,
    main_bottom,
    main_state,
    num_doc,
};

struct setting_row {
    setting key;
    const char* section;
    const char* name;
    const char* default_value;
    int buffer_size;  // bytes a reader gives the value, its end included
};

const setting_row& setting_info(setting key);

// $XDG_CONFIG_HOME/wtevasm.ini when that is an absolute path, else ~/.config/wtevasm.ini.
std::string settings_path();

// The value cut to the row's buffer size, or to buffer_size when that is given.
std::string read_setting(setting key, int buffer_size = 0);
int read_setting_int(setting key);
// False when the file could not be written; the first such failure is reported
// once on standard error, later ones are silent.
bool write_setting(setting key, const std::string& value);
bool write_setting_int(setting key, int value);

// Files/doc<k>: "path,left,top,right,bottom", read with a 180-byte buffer.
std::string read_doc_entry(int k);
bool write_doc_entry(int k, const std::string& value);
// The k of every doc<k> key present, highest first, each once.
std::vector<int> doc_entry_numbers();

}  // namespace wtev

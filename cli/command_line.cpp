// The command line of tevasm: options and the three names into one run request.
#include "command_line.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "run_files.h"

namespace tevcli {

namespace {

const char* const kUsage[] = {
    "usage: tevasm [-m | -i | -g] [-w] <infile> <lisfile> <romfile>\n",
    "       -m Output Motorola S-record format\n",
    "       -i Output Intel HEX format (default)\n",
    "       -g Output Generic format\n",
    "       -w Relative jumps are allowed to wrap for\n",
    "          program ROM up to 4k words in size\n",
};

// What --help adds; a usage error of a call with long options shows it too.
const char* const kLongUsage[] = {
    "       --define NAME[=EXPR]   Define NAME before the first line, as by\n",
    "                              .equ NAME = EXPR (EXPR is 1 when left out)\n",
    "       --include-dir DIR      Look for include files in DIR after the\n",
    "                              including file's directory\n",
    "       --deps FILE            Write make rules to FILE: the outputs depend\n",
    "                              on the source and every file it includes\n",
    "       --symbols FILE         Write every symbol to FILE with its value,\n",
    "                              kind and the line that defines it\n",
    "       --diagnostics gnu      Diagnostics as file:line: error: text\n",
    "       --diagnostics classic  Diagnostics as file(line) : error : text\n",
    "                              (the default)\n",
    "       Long options stand anywhere before <infile>; --define and\n",
    "       --include-dir may be given more than once.\n",
};

using tev::run_request;

}  // namespace

std::string usage_text(bool long_options) {
    std::string text;
    for (const char* line : kUsage) text += line;
    if (!long_options) return text;
    for (const char* line : kLongUsage) text += line;
    return text;
}

namespace {

bool is_name(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '_') return false;
    return true;
}

// What a long option does with its value; false when the value is refused.
bool add_define(const std::string& value, run_request& r) {
    const size_t equals = value.find('=');
    const std::string name = value.substr(0, equals);
    const std::string expression = equals == std::string::npos ? "1" : value.substr(equals + 1);
    if (!is_name(name) || expression.find_first_not_of(" ") == std::string::npos) return false;
    r.defines.emplace_back(name, expression);
    return true;
}

bool add_include_dir(const std::string& value, run_request& r) {
    r.include_dirs.push_back(value);
    return true;
}

bool set_symbols(const std::string& value, run_request& r) {
    r.symbols = value;
    return true;
}

bool set_dependencies(const std::string& value, run_request& r) {
    r.dependencies = value;
    return true;
}

bool set_diagnostics(const std::string& value, run_request& r) {
    if (value != "gnu" && value != "classic") return false;
    r.diagnostics = value == "gnu" ? tev::diag_form::gnu : tev::diag_form::classic;
    return true;
}

struct long_option {
    const char* name;
    const char* wants;  // what the value must be, for the messages
    bool (*apply)(const std::string& value, run_request& request);
};

constexpr long_option kLongOptions[] = {
    {"--define", "NAME or NAME=EXPR", add_define},
    {"--include-dir", "a directory", add_include_dir},
    {"--deps", "a file name", set_dependencies},
    {"--symbols", "a file name", set_symbols},
    {"--diagnostics", "gnu or classic", set_diagnostics},
};

const long_option* find_long_option(const std::string& name) {
    for (const long_option& o : kLongOptions)
        if (name == o.name) return &o;
    return nullptr;
}

bool is_long_option(const char* arg) { return arg[0] == '-' && arg[1] == '-' && arg[2] != '\0'; }

// "ERROR: " and the text made of `format` and its arguments.
__attribute__((format(printf, 1, 2))) std::string error_line(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string("ERROR: ") + text;
}

// Applies argument `arg` when it is a one-letter option: 1 when it was one, 0 when
// not, -1 when bad (said in `complaint`; with a newline only in the long-option form).
int take_option(const char* arg, run_request& request, bool long_form, std::string& complaint) {
    if (arg[0] != '-') return 0;
    char letter = std::strlen(arg) == 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1]))) : 0;
    switch (letter) {
    case 'G': request.output_format = tev::FMT_GENERIC; return 1;
    case 'I': request.output_format = tev::FMT_INTEL; return 1;
    case 'M': request.output_format = tev::FMT_MOTOROLA; return 1;
    case 'W': request.wrap_jumps = 1; return 1;
    default:
        complaint = error_line("Unknown option '%s'%s", arg, long_form ? "\n" : "");
        return -1;
    }
}

// The one-letter options in the first two places, then the three names.
int take_options_and_names(const std::vector<const char*>& args, run_request& request, bool long_form,
                           std::string& complaint) {
    const size_t count = args.size();
    if (count < 4 || count > 6) {
        complaint = usage_text(long_form);
        return 1;
    }
    size_t first = 1;
    for (size_t i = 1; i <= 2; ++i) {
        int taken = take_option(args[i], request, long_form, complaint);
        if (taken < 0) return 1;
        first += static_cast<size_t>(taken);
    }
    if (count - first < 3) {
        complaint = usage_text(long_form);
        return 1;
    }
    request.input = args[first];
    request.listing = args[first + 1];
    request.program = args[first + 2];
    return -1;
}

// One long option as written: where it stood and the value it came with.
struct long_use {
    const long_option* option;  // null: unknown
    std::string written;        // the option as written, without "=value"
    std::string value;
    bool has_value;
};

}  // namespace

int read_command_line(int argc, char** argv, run_request& request, std::string& complaint) {
    // Long options are taken from the arguments before the first name, each with its
    // value ("--deps FILE" or "--deps=FILE"); one-letter options among them stay.
    std::vector<long_use> uses;
    std::vector<const char*> rest{argv[0]};
    bool any_known = false;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (!is_long_option(arg)) {
            if (arg[0] != '-') break;
            rest.push_back(arg);
            continue;
        }
        const char* equals = std::strchr(arg, '=');
        long_use use;
        use.written = equals ? std::string(arg, equals) : std::string(arg);
        use.option = find_long_option(use.written);
        use.has_value = equals != nullptr;
        if (equals) use.value = equals + 1;
        if (use.option) {
            any_known = true;
            if (!equals && i + 1 < argc) {
                use.value = argv[++i];
                use.has_value = true;
            }
        }
        uses.push_back(use);
    }
    // Without a long option the call means what it always meant, to the letter.
    if (!any_known)
        return take_options_and_names(std::vector<const char*>(argv, argv + argc), request, false, complaint);
    for (; i < argc; ++i) rest.push_back(argv[i]);

    run_request options;
    for (const long_use& use : uses) {
        if (!use.option) {
            complaint = error_line("Unknown option '%s'\n", use.written.c_str());
            return 1;
        }
        if (!use.has_value) {
            complaint = error_line("Option '%s' needs %s\n", use.written.c_str(), use.option->wants);
            return 1;
        }
        if (use.value.empty() || tev::io_has_control_character(use.value) || !use.option->apply(use.value, options)) {
            complaint = error_line("Option '%s' needs %s, not '%s'\n", use.written.c_str(), use.option->wants,
                                   tev::io_printable_name(use.value).c_str());
            return 1;
        }
    }
    const int status = take_options_and_names(rest, request, true, complaint);
    if (status >= 0) return status;
    request.defines = std::move(options.defines);
    request.include_dirs = std::move(options.include_dirs);
    request.symbols = std::move(options.symbols);
    request.dependencies = std::move(options.dependencies);
    request.diagnostics = options.diagnostics;
    return -1;
}

}  // namespace tevcli

// tevasm: the console assembler. Arguments, names, then one assembly.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "context.h"
#include "host_io.h"
#include "session.h"
#include "streams.h"

namespace {

const char* const kUsage[] = {
    "usage: tevasm [-m | -i | -g] [-w] <infile> <lisfile> <romfile>\n",
    "       -m Output Motorola S-record format\n",
    "       -i Output Intel HEX format (default)\n",
    "       -g Output Generic format\n",
    "       -w Relative jumps are allowed to wrap for\n",
    "          program ROM up to 4k words in size\n",
};

int usage(std::FILE* out, int status) {
    for (const char* line : kUsage) std::fputs(line, out);
    return status;
}

// "--help" and "--version" alone answer on standard output and stop; nothing else is
// looked at, so they also work where no file may be written.
int informational(const char* arg) {
    if (std::strcmp(arg, "--help") == 0) return usage(stdout, 0);
    if (std::strcmp(arg, "--version") != 0) return -1;
    std::fputs(tev::io_banner_line().c_str(), stdout);
    return 0;
}

// Applies argument i when it is an option: 1 when it was one, 0 when not, -1 when bad.
int take_option(const char* arg, tev::run_request& request) {
    if (arg[0] != '-') return 0;
    char letter = std::strlen(arg) == 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1]))) : 0;
    switch (letter) {
    case 'G': request.output_format = tev::FMT_GENERIC; return 1;
    case 'I': request.output_format = tev::FMT_INTEL; return 1;
    case 'M': request.output_format = tev::FMT_MOTOROLA; return 1;
    case 'W': request.wrap_jumps = 1; return 1;
    default:
        std::fprintf(stderr, "ERROR: Unknown option '%s'", arg);
        return -1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    if (argc == 2) {
        int status = informational(argv[1]);
        if (status >= 0) return status;
    }
    tev::FileStream console(stdout, false), messages(stderr, false);
    tev::io_print_banner(messages);
    if (argc < 4 || argc > 6) return usage(stderr, 1);

    tev::run_request request;
    int first = 1;
    for (int i = 1; i <= 2; ++i) {
        int taken = take_option(argv[i], request);
        if (taken < 0) return 1;
        first += taken;
    }
    if (argc - first < 3) return usage(stderr, 1);

    request.input = argv[first];
    request.listing = argv[first + 1];
    request.program = argv[first + 2];
    request.object = tev::derive_name(request.input, "obj");
    request.eeprom = tev::derive_name(request.input, "eep");
    request.include_dirs = tev::io_split_search_path(std::getenv("TEVASM_INCLUDE"));

    tev::DiskFileSystem disk;
    tev::asm_context ctx;
    return tev::assemble(ctx, disk, console, messages, request);
}

// tevasm: the console assembler. Arguments, names, then one assembly.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "command_line.h"
#include "context.h"
#include "host_io.h"
#include "session.h"
#include "streams.h"

namespace {

// "--help" and "--version" alone answer on standard output and stop; nothing else is
// looked at, so they also work where no file may be written.
int informational(const char* arg) {
    if (std::strcmp(arg, "--help") == 0) {
        std::fputs(tevcli::usage_text(true).c_str(), stdout);
        return 0;
    }
    if (std::strcmp(arg, "--version") != 0) return -1;
    std::fputs(tev::io_banner_line().c_str(), stdout);
    return 0;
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
    tev::run_request request;
    std::string complaint;
    const int status = tevcli::read_command_line(argc, argv, request, complaint);
    // Like other GNU-style tools a run in that form shows no banner: its build time
    // (01:30:00) would read as a file and line.
    if (status >= 0 || request.diagnostics != tev::diag_form::gnu) tev::io_print_banner(messages);
    messages.print(complaint.c_str());
    if (status >= 0) return status;
    request.object = tev::derive_name(request.input, "obj");
    request.eeprom = tev::derive_name(request.input, "eep");
    // The command line's directories come before the environment's.
    for (std::string& dir : tev::io_split_search_path(std::getenv("TEVASM_INCLUDE")))
        request.include_dirs.push_back(std::move(dir));

    // Pass 2 runs on every processor of a machine of at least eight unless TEVASM_JOBS
    // says otherwise: a chunk's process costs about what its lines do, so on fewer the
    // chunks are slower than one process. TEVASM_CHUNK_LINES sets a chunk's lines (small
    // values are for tests).
    const char* jobs = std::getenv("TEVASM_JOBS");
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    request.pass2_jobs = jobs ? std::atoi(jobs) : processors >= 8 ? processors : 1;
    if (const char* lines = std::getenv("TEVASM_CHUNK_LINES")) request.chunk_lines = std::strtoull(lines, nullptr, 10);

    tev::DiskFileSystem disk;
    tev::asm_context ctx;
    return tev::assemble(ctx, disk, console, messages, request);
}

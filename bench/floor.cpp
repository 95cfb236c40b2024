// The input/output floor of one assembly: reads the sources twice, as the two passes
// do, and writes the bytes of the outputs, with large read() and write() calls and no
// other work. A run of the assembler cannot be faster than this.
//
//   floor SOURCE... -- REFERENCE OUTPUT [REFERENCE OUTPUT...]
//   floor --
//
// Each REFERENCE (an output of an earlier run) is loaded first; then, timed, every
// SOURCE is read twice and each OUTPUT is removed and written afresh with the
// reference's bytes. Prints the timed part's seconds on standard output. With nothing
// after the "--" (and no SOURCE) it does nothing: a run that only starts and ends.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 1 << 20;

bool fail(const char* what, const char* name) {
    std::fprintf(stderr, "floor: %s '%s': %s\n", what, name, std::strerror(errno));
    return false;
}

bool load(const char* name, std::string& bytes) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return fail("cannot open", name);
    char block[1 << 16];
    ssize_t n;
    while ((n = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(n));
    close(fd);
    return n == 0 || fail("cannot read", name);
}

bool read_through(const char* name, std::vector<char>& buffer, size_t& total) {
    int fd = open(name, O_RDONLY);
    if (fd < 0) return fail("cannot open", name);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<size_t>(n);
    close(fd);
    return n == 0 || fail("cannot read", name);
}

bool write_out(const char* name, const std::string& bytes) {
    unlink(name);
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return fail("cannot create", name);
    for (size_t at = 0; at < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + at, std::min(kBlock, bytes.size() - at));
        if (n <= 0) return fail("cannot write", name);
        at += static_cast<size_t>(n);
    }
    return close(fd) == 0 || fail("cannot close", name);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> sources;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) sources.push_back(argv[i]);
    if (i == argc || (argc - i - 1) % 2 != 0 || (sources.empty() && argc - i - 1 > 0)) {
        std::fprintf(stderr, "usage: floor SOURCE... -- REFERENCE OUTPUT [REFERENCE OUTPUT...], or floor --\n");
        return 2;
    }
    std::vector<std::pair<std::string, const char*>> outputs;
    for (++i; i < argc; i += 2) {
        outputs.emplace_back(std::string(), argv[i + 1]);
        if (!load(argv[i], outputs.back().first)) return 1;
    }

    std::vector<char> buffer(kBlock);
    size_t total = 0;
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 2; ++pass)
        for (const char* source : sources)
            if (!read_through(source, buffer, total)) return 1;
    for (const auto& [bytes, name] : outputs)
        if (!write_out(name, bytes)) return 1;
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    return 0;
}

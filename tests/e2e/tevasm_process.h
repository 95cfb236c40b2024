// Runs the real tevasm binary in a scratch directory: shared by the end-to-end suites.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tevtest {

namespace fs = std::filesystem;
using Files = std::set<std::string>;

struct Outcome {
    int status = -1;  // exit status; -1 when killed by a signal or hung
    bool hung = false;
    std::string out;
    std::string err;  // as written, banner included
};

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry of a directory, so a stray temporary file shows up.
inline Files list_files(const fs::path& dir) {
    Files names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Starts tevasm in dir with its console in out and err; returns the child's pid.
// in_child, when given, runs in the child just before tevasm starts (limits, stdin).
inline pid_t spawn(const fs::path& dir, const std::vector<std::string>& args, const fs::path& out,
                   const fs::path& err, const std::function<void()>& in_child = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (in_child) in_child();
    std::vector<char*> argv{const_cast<char*>(TEVASM_BINARY)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(TEVASM_BINARY, argv.data());
    _exit(127);
}

// Waits for the child; one that outlives the limit counts as hung and is killed.
inline Outcome finish(pid_t pid, const fs::path& out, const fs::path& err) {
    Outcome result;
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.hung = true;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
}

// The banner is three lines; what follows is the run's own output.
inline std::string after_banner(const std::string& err) {
    size_t pos = 0;
    for (int line = 0; line < 3 && pos != std::string::npos; ++line) {
        pos = err.find('\n', pos);
        if (pos != std::string::npos) ++pos;
    }
    return pos == std::string::npos ? err : err.substr(pos);
}

// The listing header's date is the one thing two runs of a source may differ in.
inline std::string mask_listing_date(std::string listing) {
    const std::string header = "TEVASM ver. 1.30  ";
    const size_t start = listing.find(header);
    if (start == std::string::npos) return listing;
    const size_t end = listing.find('\n', start);
    return listing.replace(start, end - start, header + "DATE");
}

// Runs tevasm in dir through the shell with both streams in one, the way an editor
// runs it; args are shell words.
inline std::string run_combined(const fs::path& dir, const std::string& args) {
    const std::string command = "cd '" + dir.string() + "' && '" TEVASM_BINARY "' " + args + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char chunk[4096];
    size_t n;
    while (pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    if (pipe) pclose(pipe);
    return output;
}

// A fresh work directory per test, and one beside it for the console, so console
// output cannot be mistaken for a file the assembler left behind.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char work[] = "/tmp/tevasm-e2e-XXXXXX";
        char io[] = "/tmp/tevasm-e2e-io-XXXXXX";
        ASSERT_NE(mkdtemp(work), nullptr);
        ASSERT_NE(mkdtemp(io), nullptr);
        dir_ = work;
        io_ = io;
    }

    void TearDown() override {
        // Undo any chmod so the tree can be removed.
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
        fs::remove_all(io_);
    }

    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((dir_ / name).parent_path());
        write_file(dir_ / name, text);
    }

    void mkdir(const std::string& name) const { fs::create_directories(dir_ / name); }
    std::string read(const std::string& name) const { return slurp(dir_ / name); }
    Files files() const { return list_files(dir_); }

    Outcome run_tevasm(const std::vector<std::string>& args, const std::function<void()>& in_child = {}) const {
        return finish(spawn(dir_, args, io_ / "stdout", io_ / "stderr", in_child), io_ / "stdout", io_ / "stderr");
    }

    fs::path dir_;
    fs::path io_;
};

}  // namespace tevtest

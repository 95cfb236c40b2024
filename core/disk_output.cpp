// Outputs on disk: written beside their final name and put in its place when the run ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include "streams.h"

namespace tev {

namespace {

// A hidden name beside the final one that no other run picks: the process id and
// a clock-seeded counter make it unique, O_EXCL or linkat make sure of it.
std::string fresh_name(const std::string& base) {
    static uint64_t counter = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    counter = counter * 6364136223846793005ull + 1442695040888963407ull;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Cut so that a final name near the length limit still leaves room for the rest.
    std::string name(1, '.');
    name.append(base, 0, 200);
    name += '.';
    name += std::to_string(::getpid());
    name += '.';
    uint64_t bits = counter >> 16;
    for (int i = 0; i < 6; ++i, bits /= 36) name += digits[bits % 36];
    return name;
}

class DiskOutput final : public OutputStream {
public:
    // In place: a device or FIFO written directly.
    explicit DiskOutput(std::unique_ptr<FileStream> file) : OutputStream(std::move(file)) {}

    // Beside the final name: either a named temporary file, or an anonymous one
    // (temp empty) that keeps `anonymous_fd` open to be linked in at the end.
    DiskOutput(std::unique_ptr<WriteBehindFile> file, int dir_fd, std::string base, std::string temp, int anonymous_fd)
        : OutputStream(std::move(file)),
          dir_fd_(dir_fd),
          base_(std::move(base)),
          temp_(std::move(temp)),
          anonymous_fd_(anonymous_fd) {}

    ~DiskOutput() override {
        discard();
        if (dir_fd_ >= 0) ::close(dir_fd_);
    }

    bool seal() override {
        if (sealed_) return sound_;
        sealed_ = true;
        // A file in place is a stdio one; a file beside its name is written behind the run.
        sound_ = in_place() ? static_cast<FileStream&>(*body_).close() : static_cast<WriteBehindFile&>(*body_).close();
        return sound_;
    }

    bool commit() override {
        if (!seal()) return false;
        if (in_place() || done_) return true;
        done_ = true;
        if (!temp_.empty()) return move_into_place(temp_);
        const bool moved = link_anonymous();
        ::close(anonymous_fd_);
        anonymous_fd_ = -1;
        return moved;
    }

    void discard() override {
        if (in_place() || done_) return;
        done_ = true;
        seal();
        if (!temp_.empty()) ::unlinkat(dir_fd_, temp_.c_str(), 0);
        if (anonymous_fd_ >= 0) ::close(anonymous_fd_);
        anonymous_fd_ = -1;
    }

    bool in_place() const override { return dir_fd_ < 0; }

private:
    // Renaming over an existing file makes ext4 and others write the new file out
    // before the rename returns (their guard for programs that never sync), which
    // costs a large listing tens of milliseconds. So the old file goes first, once
    // the new one has a name beside it: a run killed in between leaves the final
    // name absent, never half written. (A directory there stays: the rename fails.)
    // A file that cannot be put in place is dropped.
    bool move_into_place(const std::string& temp) {
        ::unlinkat(dir_fd_, base_.c_str(), 0);
        if (::renameat(dir_fd_, temp.c_str(), dir_fd_, base_.c_str()) == 0) return true;
        ::unlinkat(dir_fd_, temp.c_str(), 0);
        return false;
    }

    // An anonymous file gets a name only now: a fresh one first, then the final one.
    bool link_anonymous() {
        const std::string proc_path = "/proc/self/fd/" + std::to_string(anonymous_fd_);
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::string temp = fresh_name(base_);
            if (link_to(temp.c_str(), proc_path) != 0) {
                if (errno == EEXIST) continue;
                return false;
            }
            return move_into_place(temp);
        }
        return false;
    }

    int link_to(const char* name, const std::string& proc_path) {
        const int linked = ::linkat(anonymous_fd_, "", dir_fd_, name, AT_EMPTY_PATH);
        // Without the right to link by descriptor the same works through /proc.
        if (linked == 0 || errno == EEXIST) return linked;
        return ::linkat(AT_FDCWD, proc_path.c_str(), dir_fd_, name, AT_SYMLINK_FOLLOW);
    }

    int dir_fd_ = -1;
    std::string base_;
    std::string temp_;
    int anonymous_fd_ = -1;
    bool sealed_ = false;
    bool sound_ = false;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<OutputStream> DiskFileSystem::create_output(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return nullptr;
        if (!S_ISREG(st.st_mode)) {
            // A device or FIFO is the output itself: there is nothing to put beside it.
            std::FILE* f = std::fopen(name.c_str(), "w");
            if (!f) return nullptr;
            return std::make_unique<DiskOutput>(std::make_unique<FileStream>(f, true));
        }
        // A write-protected file stays protected, though a rename would pass it by.
        struct stat link {};
        if (::lstat(name.c_str(), &link) == 0 && S_ISREG(link.st_mode) && ::access(name.c_str(), W_OK) != 0)
            return nullptr;
    }

    const std::string base = path_file_name(name);
    if (base.empty() || base == "." || base == "..") return nullptr;
    const int dir_fd = ::open(path_directory(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return nullptr;

    // Anonymous first: a run that is killed then leaves nothing behind.
    int fd = ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const int anonymous_fd = ::dup(fd);
        if (anonymous_fd < 0) {
            ::close(fd);
            ::close(dir_fd);
            return nullptr;
        }
        return std::make_unique<DiskOutput>(std::make_unique<WriteBehindFile>(fd), dir_fd, base, std::string(),
                                            anonymous_fd);
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string temp = fresh_name(base);
        fd = ::openat(dir_fd, temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        return std::make_unique<DiskOutput>(std::make_unique<WriteBehindFile>(fd), dir_fd, base, temp, -1);
    }
    ::close(dir_fd);
    return nullptr;
}

}  // namespace tev

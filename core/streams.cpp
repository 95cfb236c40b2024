// Byte streams behind the core's channels: files, the console, or memory.
#include "streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "source_file.h"

namespace tev {

namespace {

// Memory files have no device: the text they share is their identity, on a device
// number no disk has.
constexpr uint64_t kMemoryDevice = ~0ull;

file_id memory_id(const std::string* text) { return {kMemoryDevice, reinterpret_cast<uintptr_t>(text), true}; }

file_id id_of(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

file_kind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return file_kind::regular;
    if (S_ISDIR(st.st_mode)) return file_kind::directory;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return file_kind::device;
    if (S_ISFIFO(st.st_mode)) return file_kind::fifo;
    return file_kind::other;
}

// Reads a stream that cannot be rewound once to its end into an anonymous scratch file.
std::unique_ptr<Stream> scratch_copy(std::FILE* from, file_id original) {
    std::FILE* copy = std::tmpfile();
    if (!copy) return nullptr;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, from)) > 0) {
        if (std::fwrite(block, 1, n, copy) != n) break;
    }
    const bool sound = !std::ferror(from) && std::fflush(copy) == 0 && !std::ferror(copy);
    if (!sound) {
        std::fclose(copy);
        return nullptr;
    }
    // Read like any source, through a buffer of fixed size.
    const int fd = ::dup(fileno(copy));
    std::fclose(copy);
    if (fd < 0) return nullptr;
    auto stream = std::make_unique<SourceFile>(fd);
    stream->rewind();
    stream->set_identity(original);
    return stream;
}

}  // namespace

std::string path_directory(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string path_file_name(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void Stream::print(const char* text) { write(text, std::strlen(text)); }

file_id descriptor_id(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 ? id_of(st) : file_id{};
}

FileStream::FileStream(std::FILE* f, bool owned, bool buffered)
    : file_(f), id_(f ? descriptor_id(fileno(f)) : file_id{}), owned_(owned),
      output_(buffered ? new char[OUTPUT_BUFFER_SIZE] : nullptr) {
    room_ = output_.get();
    room_end_ = room_ ? room_ + OUTPUT_BUFFER_SIZE : nullptr;
}

FileStream::~FileStream() {
    if (file_) drain();
    if (owned_ && file_) std::fclose(file_);
    std::free(line_);
}

void FileStream::drain() {
    if (!output_ || room_ == output_.get()) return;
    const size_t n = static_cast<size_t>(room_ - output_.get());
    room_ = output_.get();
    fwrite_unlocked(output_.get(), 1, n, file_);
}

bool FileStream::flush() {
    drain();
    return std::fflush(file_) == 0 && !std::ferror(file_);
}

file_id FileStream::identity() const { return id_; }

bool FileStream::close() {
    if (!file_) return true;
    drain();
    const bool written = !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

void FileStream::drop_pending() {
    if (pending_from_ == pending_to_) return;
    const long unread = static_cast<long>(pending_to_ - pending_from_) + (pending_collapsed_ ? 1 : 0);
    pending_from_ = pending_to_ = 0;
    std::fseek(file_, -unread, SEEK_CUR);
}

void FileStream::write(const char* data, size_t n) {
    drop_pending();
    if (!output_) {
        std::fwrite(data, 1, n, file_);
        return;
    }
    room_end_ = output_.get() + OUTPUT_BUFFER_SIZE;
    if (static_cast<size_t>(room_end_ - room_) < n) drain();
    if (n >= OUTPUT_BUFFER_SIZE / 2) {
        fwrite_unlocked(data, 1, n, file_);
        return;
    }
    std::memcpy(room_, data, n);
    room_ += n;
}

long FileStream::gets(char* buf, int size) {
    drain();
    if (size <= 1) return -1;
    if (pending_from_ == pending_to_) {
        ssize_t got = ::getline(&line_, &line_capacity_, file_);
        if (got <= 0) return -1;
        size_t len = static_cast<size_t>(got);
        pending_collapsed_ = len >= 2 && line_[len - 1] == '\n' && line_[len - 2] == '\r';
        if (pending_collapsed_) line_[--len - 1] = '\n';
        pending_from_ = 0;
        pending_to_ = len;
    }
    const size_t n = std::min(pending_to_ - pending_from_, static_cast<size_t>(size - 1));
    std::memcpy(buf, line_ + pending_from_, n);
    buf[n] = '\0';
    pending_from_ += n;
    if (pending_from_ == pending_to_) pending_from_ = pending_to_ = 0;
    // A write must first put the file back behind what was read ahead.
    else room_end_ = room_;
    return static_cast<long>(n);
}

bool FileStream::at_end() {
    drain();
    return pending_from_ == pending_to_ && std::feof(file_) != 0;
}

int FileStream::skip_line() {
    drain();
    if (pending_from_ != pending_to_) {
        // The pending text is the rest of one line: it ends at its line end or at the end of the file.
        const int last = line_[pending_to_ - 1] == '\n' ? '\n' : EOF;
        pending_from_ = pending_to_ = 0;
        return last;
    }
    int c;
    do {
        c = getc_unlocked(file_);
    } while (c != EOF && c != '\n');
    return c;
}

void FileStream::rewind() {
    drain();
    pending_from_ = pending_to_ = 0;
    std::rewind(file_);
}

long FileStream::tell() {
    drain();
    const long unread = pending_from_ == pending_to_
                            ? 0
                            : static_cast<long>(pending_to_ - pending_from_) + (pending_collapsed_ ? 1 : 0);
    return std::ftell(file_) - unread;
}

int FileStream::seek(long offset, int origin) {
    drain();
    if (origin == SEEK_CUR) offset -= std::ftell(file_) - tell();
    pending_from_ = pending_to_ = 0;
    return std::fseek(file_, offset, origin);
}

// What the caller and the stream's thread share: the blocks handed over, oldest first.
struct WriteBehindFile::writer {
    struct block {
        const char* data;
        size_t n;
    };
    std::mutex mutex;
    std::condition_variable work;  // a block came, or the end
    std::condition_variable freed;  // a block was written
    block queue[BLOCKS] = {};
    int head = 0;
    int queued = 0;
    bool ending = false;
    std::thread thread;
};

WriteBehindFile::WriteBehindFile(int fd) : fd_(fd), id_(descriptor_id(fd)) {
    // Everything is made here, on the thread that opens the file: later the stream may be
    // written from a thread that runs while the run forks its chunks, and a child must not
    // inherit an allocator or thread list that such a thread held locked.
    for (auto& block : blocks_) block.reset(new char[BLOCK_SIZE]);
    room_ = blocks_[0].get();
    room_end_ = room_ + BLOCK_SIZE;
    writer_ = std::make_unique<writer>();
    try {
        writer_->thread = std::thread(&WriteBehindFile::run_writer, this);
    } catch (const std::system_error&) {
        writer_.reset();
    }
}

WriteBehindFile::~WriteBehindFile() { close(); }

void WriteBehindFile::write_out(const char* data, size_t n) {
    while (n > 0 && !failed_) {
        const ssize_t put = ::write(fd_, data, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            failed_ = true;
            break;
        }
        data += put;
        n -= static_cast<size_t>(put);
    }
}

void WriteBehindFile::run_writer() {
    writer& w = *writer_;
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.work.wait(lock, [&w] { return w.queued > 0 || w.ending; });
        if (w.queued == 0) return;
        const writer::block b = w.queue[w.head];
        lock.unlock();
        write_out(b.data, b.n);
        lock.lock();
        w.head = (w.head + 1) % BLOCKS;
        --w.queued;
        w.freed.notify_one();
    }
}

void WriteBehindFile::hand_over() {
    char* const block = blocks_[filling_].get();
    const size_t n = static_cast<size_t>(room_ - block);
    if (n == 0) return;
    if (!writer_) {
        write_out(block, n);
        room_ = block;
        return;
    }
    // The next block is free once fewer than all of them wait.
    enqueue(block, n);
    filling_ = (filling_ + 1) % BLOCKS;
    room_ = blocks_[filling_].get();
    room_end_ = room_ + BLOCK_SIZE;
}

void WriteBehindFile::settle() {
    if (!writer_) return;
    writer& w = *writer_;
    std::unique_lock lock(w.mutex);
    w.freed.wait(lock, [&w] { return w.queued == 0; });
}

void WriteBehindFile::write(const char* data, size_t n) {
    if (fd_ < 0) return;
    while (n > 0) {
        if (room_ == room_end_) hand_over();
        const size_t take = std::min(n, static_cast<size_t>(room_end_ - room_));
        std::memcpy(room_, data, take);
        room_ += take;
        data += take;
        n -= take;
    }
}

bool WriteBehindFile::lend(const char* data, size_t n) {
    if (fd_ < 0 || n == 0) return true;
    hand_over();
    if (!writer_) {
        write_out(data, n);
        return true;
    }
    // In the queue as a block is, behind those handed over before.
    enqueue(data, n);
    return true;
}

void WriteBehindFile::enqueue(const char* data, size_t n) {
    writer& w = *writer_;
    std::unique_lock lock(w.mutex);
    w.queue[(w.head + w.queued) % BLOCKS] = {data, n};
    ++w.queued;
    w.work.notify_one();
    w.freed.wait(lock, [&w] { return w.queued < BLOCKS; });
}

bool WriteBehindFile::flush() {
    if (fd_ < 0) return !failed_;
    hand_over();
    settle();
    return !failed_;
}

long WriteBehindFile::tell() {
    if (fd_ < 0) return -1;
    settle();
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<long>(at + (room_ - blocks_[filling_].get()));
}

int WriteBehindFile::seek(long offset, int origin) {
    if (fd_ < 0) return -1;
    hand_over();
    settle();
    return ::lseek(fd_, offset, origin) < 0 ? -1 : 0;
}

bool WriteBehindFile::cut(long size) {
    if (fd_ < 0 || size < 0) return false;
    hand_over();
    settle();
    return ::ftruncate(fd_, size) == 0 && ::lseek(fd_, size, SEEK_SET) >= 0;
}

bool WriteBehindFile::close() {
    if (fd_ < 0) return !failed_;
    hand_over();
    if (writer_) {
        {
            std::lock_guard lock(writer_->mutex);
            writer_->ending = true;
        }
        writer_->work.notify_one();
        writer_->thread.join();
        writer_.reset();
    }
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    room_ = room_end_ = nullptr;
    return !failed_ && closed;
}

MemoryStream::MemoryStream(std::shared_ptr<std::string> data) : data_(std::move(data)) {}

void MemoryStream::write(const char* data, size_t n) {
    if (pos_ > data_->size()) data_->resize(pos_, '\0');
    size_t overlap = std::min(n, data_->size() - pos_);
    data_->replace(pos_, overlap, data, overlap);
    data_->append(data + overlap, n - overlap);
    pos_ += n;
}

int MemoryStream::next_char() {
    if (pos_ >= data_->size()) {
        eof_ = true;
        return EOF;
    }
    return static_cast<unsigned char>((*data_)[pos_++]);
}

// Reads like the file streams do: CR LF counts as one LF.
long MemoryStream::gets(char* buf, int size) {
    if (size <= 1) return -1;
    if (pos_ >= data_->size()) {
        eof_ = true;
        return -1;
    }
    const size_t limit = static_cast<size_t>(size - 1);
    const char* start = data_->data() + pos_;
    const size_t avail = data_->size() - pos_;
    // One byte past the room: a CR LF just behind it still fits as one LF.
    const size_t look = std::min(avail, limit + 1);
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', look));
    size_t taken, stored;
    if (newline && newline > start && newline[-1] == '\r') {
        stored = static_cast<size_t>(newline - start);
        taken = stored + 1;
        std::memcpy(buf, start, stored - 1);
        buf[stored - 1] = '\n';
    } else if (newline && static_cast<size_t>(newline - start) < limit) {
        taken = stored = static_cast<size_t>(newline - start) + 1;
        std::memcpy(buf, start, stored);
    } else {
        taken = stored = std::min(avail, limit);
        std::memcpy(buf, start, stored);
    }
    buf[stored] = '\0';
    pos_ += taken;
    // A line that ends with the data, short of the room, has met the end.
    if (!newline && avail < limit) eof_ = true;
    return static_cast<long>(stored);
}

const char* MemoryStream::peek(size_t, size_t& n) {
    // A string's text always has its NUL behind it.
    n = pos_ < data_->size() ? data_->size() - pos_ : 0;
    return data_->data() + (data_->size() - n);
}

bool MemoryStream::at_end() { return eof_; }

int MemoryStream::skip_line() {
    int c;
    do {
        c = next_char();
    } while (c != EOF && c != '\n');
    return c;
}

void MemoryStream::rewind() {
    pos_ = 0;
    eof_ = false;
}

long MemoryStream::tell() { return static_cast<long>(pos_); }

file_id MemoryStream::identity() const { return memory_id(data_.get()); }

bool MemoryStream::cut(long size) {
    if (size < 0) return false;
    if (static_cast<size_t>(size) < data_->size()) data_->resize(static_cast<size_t>(size));
    pos_ = static_cast<size_t>(size);
    eof_ = false;
    return true;
}

int MemoryStream::seek(long offset, int origin) {
    long base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<long>(pos_)
                                                            : static_cast<long>(data_->size());
    if (base + offset < 0) return -1;
    pos_ = static_cast<size_t>(base + offset);
    eof_ = false;
    return 0;
}

std::unique_ptr<Stream> DiskFileSystem::open_read(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // What was opened counts, not what the name showed a moment before.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A directory opens for reading on this system but cannot be read as a source.
        ::close(fd);
        return nullptr;
    }
    // A device that seeks (/dev/null, /dev/zero) is read in place like a file: a copy of
    // an endless one would fill the scratch file system.
    const bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    if (S_ISREG(st.st_mode) || (device && !::isatty(fd) && ::lseek(fd, 0, SEEK_CUR) >= 0))
        return std::make_unique<SourceFile>(fd);
    std::FILE* f = ::fdopen(fd, "r");
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    // Each pass reads the source from its start; a pipe or a terminal gives its text only once.
    std::unique_ptr<Stream> copy = scratch_copy(f, id_of(st));
    std::fclose(f);
    return copy;
}

std::unique_ptr<Stream> DiskFileSystem::create_temp() {
    // Anonymous and unique per run: parallel runs in one directory never meet,
    // and nothing is left behind on any way out.
    std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    return std::make_unique<FileStream>(f, true, true);
}

void DiskFileSystem::remove(const std::string& name) {
    const file_kind kind = inspect(name).kind;
    if (kind == file_kind::device || kind == file_kind::fifo) return;
    std::remove(name.c_str());
}

file_info DiskFileSystem::inspect(const std::string& name) {
    file_info info;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return info;
    info.kind = kind_of(st);
    info.id = id_of(st);
    return info;
}

bool DiskFileSystem::same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat x {}, y {};
    if (::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0) return id_of(x) == id_of(y);
    // Names of files still to be made ("p.lst", "./p.lst") are one file when they
    // would land in one directory under one name.
    const std::string base_a = path_file_name(a), base_b = path_file_name(b);
    if (base_a != base_b || base_a.empty() || base_a == "." || base_a == "..") return false;
    return ::stat(path_directory(a).c_str(), &x) == 0 && ::stat(path_directory(b).c_str(), &y) == 0 &&
           id_of(x) == id_of(y);
}

std::unique_ptr<Stream> MemoryFileSystem::open_read(const std::string& name) {
    auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    return std::make_unique<MemoryStream>(it->second);
}

std::unique_ptr<Stream> MemoryFileSystem::create_temp() {
    return std::make_unique<MemoryStream>(std::make_shared<std::string>());
}

// An output in memory: its own text until commit() files it under the name.
class MemoryOutput : public OutputStream {
public:
    MemoryOutput(MemoryFileSystem& fs, std::string name, std::shared_ptr<std::string> data)
        : OutputStream(std::make_unique<MemoryStream>(data)), fs_(fs), name_(std::move(name)), data_(std::move(data)) {}
    bool seal() override { return true; }
    bool commit() override {
        fs_.files_[name_] = data_;
        return true;
    }
    void discard() override {}
    bool in_place() const override { return false; }

private:
    MemoryFileSystem& fs_;
    std::string name_;
    std::shared_ptr<std::string> data_;
};

std::unique_ptr<OutputStream> MemoryFileSystem::create_output(const std::string& name) {
    if (read_only.count(name)) return nullptr;
    return std::make_unique<MemoryOutput>(*this, name, std::make_shared<std::string>());
}

void MemoryFileSystem::remove(const std::string& name) { files_.erase(name); }

file_info MemoryFileSystem::inspect(const std::string& name) {
    file_info info;
    auto it = files_.find(name);
    if (it == files_.end()) return info;
    info.kind = file_kind::regular;
    info.id = memory_id(it->second.get());
    return info;
}

bool MemoryFileSystem::same_file(const std::string& a, const std::string& b) {
    return a == b || inspect(a).id == inspect(b).id;
}

void MemoryFileSystem::put(const std::string& name, const std::string& text) {
    files_[name] = std::make_shared<std::string>(text);
}

void MemoryFileSystem::link(const std::string& alias, const std::string& target) {
    auto it = files_.find(target);
    if (it != files_.end()) files_[alias] = it->second;
}

bool MemoryFileSystem::exists(const std::string& name) const { return files_.count(name) != 0; }

std::string MemoryFileSystem::get(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? std::string() : *it->second;
}

}  // namespace tev

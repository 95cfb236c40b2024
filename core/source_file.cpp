// A source file read through two fixed buffers: lines come out of one without a
// copy of the whole line while the next block is read into the other, so memory
// stays the same however long a line or the file is.
#include "source_file.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "byte_words.h"

namespace tev {

namespace {

// A block goes behind room for the rest of the one before it, and one byte more:
// peek() puts a NUL behind the bytes held.
constexpr size_t BUFFER_ROOM = 2 * SourceFile::BUFFER_SIZE + 1;
constexpr size_t STACK_SIZE = 256 * 1024;

}  // namespace

// The thread that reads the next block while lines are taken from the current one.
// Between ask and take it alone touches the descriptor and the spare buffer.
struct SourceFile::ReadAhead {
    std::mutex lock;
    std::condition_variable changed;
    int fd = -1;
    char* into = nullptr;
    bool busy = false;  // a block is asked for and not read yet
    bool stop = false;
    Block got;
    pthread_t thread {};

    // The thread only waits and reads: a small stack leaves the address space to the run.
    bool start() {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0) return false;
        pthread_attr_setstacksize(&attributes, STACK_SIZE);
        const int failed = pthread_create(&thread, &attributes, &ReadAhead::main, this);
        pthread_attr_destroy(&attributes);
        return failed == 0;
    }

    static void* main(void* self) {
        static_cast<ReadAhead*>(self)->run();
        return nullptr;
    }

    void run() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [this] { return busy || stop; });
            if (stop) return;
            char* const to = into;
            held.unlock();
            const Block block = read_block(fd, to);
            held.lock();
            got = block;
            busy = false;
            changed.notify_one();
        }
    }
};

SourceFile::SourceFile(int fd)
    : fd_(fd), id_(descriptor_id(fd)), buffers_{std::unique_ptr<char[]>(new char[BUFFER_ROOM]), nullptr},
      data_(buffers_[0].get()) {}

SourceFile::~SourceFile() {
    drop_ahead();
    if (reader_) {
        {
            std::lock_guard<std::mutex> held(reader_->lock);
            reader_->stop = true;
        }
        reader_->changed.notify_one();
        pthread_join(reader_->thread, nullptr);
    }
    if (fd_ >= 0) ::close(fd_);
}

void SourceFile::write(const char*, size_t) {}

SourceFile::Block SourceFile::read_block(int fd, char* into) {
    Block block;
    while (block.size < BUFFER_SIZE) {
        const ssize_t got = ::read(fd, into + block.size, BUFFER_SIZE - block.size);
        if (got > 0) {
            block.size += static_cast<size_t>(got);
        } else if (got == 0) {
            block.eof = true;
            break;
        } else if (errno != EINTR) {
            block.failed = true;
            break;
        }
    }
    return block;
}

char* SourceFile::spare() const { return data_ == buffers_[0].get() ? buffers_[1].get() : buffers_[0].get(); }

void SourceFile::ask_ahead() {
    if (!buffers_[1]) {
        buffers_[1].reset(new char[BUFFER_ROOM]);
        // Without a thread the block is read when it is needed.
        auto reader = std::make_unique<ReadAhead>();
        reader->fd = fd_;
        if (reader->start()) reader_ = std::move(reader);
    }
    asked_ = true;
    if (!reader_) return;
    {
        std::lock_guard<std::mutex> held(reader_->lock);
        reader_->into = spare() + BUFFER_SIZE;
        reader_->busy = true;
    }
    reader_->changed.notify_one();
}

SourceFile::Block SourceFile::take_ahead() {
    asked_ = false;
    if (!reader_) return read_block(fd_, spare() + BUFFER_SIZE);
    std::unique_lock<std::mutex> held(reader_->lock);
    reader_->changed.wait(held, [this] { return !reader_->busy; });
    return reader_->got;
}

void SourceFile::drop_ahead() {
    if (asked_ && reader_) take_ahead();
    asked_ = false;
}

bool SourceFile::fill(size_t want) {
    want = std::min(want, BUFFER_SIZE);
    const size_t rest = end_ - pos_;
    if (rest >= want || eof_ || failed_) return rest > 0;
    Block block;
    if (asked_) {
        block = take_ahead();
        char* const next = spare();
        std::memcpy(next + BUFFER_SIZE - rest, data_ + pos_, rest);
        data_ = next;
    } else {
        // Nothing asked for yet: the first block after opening or a seek.
        std::memmove(data_ + BUFFER_SIZE - rest, data_ + pos_, rest);
        block = read_block(fd_, data_ + BUFFER_SIZE);
    }
    buffer_offset_ += static_cast<long>(end_) - static_cast<long>(BUFFER_SIZE);
    pos_ = BUFFER_SIZE - rest;
    end_ = BUFFER_SIZE + block.size;
    eof_ = block.eof;
    failed_ = block.failed;
    if (!eof_ && !failed_) ask_ahead();
    return end_ > pos_;
}

long SourceFile::gets(char* buf, int size) {
    if (size <= 1) return -1;
    const size_t limit = static_cast<size_t>(size - 1);
    // One byte more than the room: a CR LF that ends just behind it still fits as one LF.
    if (end_ - pos_ <= limit && !fill(limit + 1)) return -1;
    const char* start = data_ + pos_;
    const size_t look = std::min(end_ - pos_, limit + 1);
    // Copied eight bytes at a time while the line end is searched: lines are short, and
    // one pass over them costs less than a search and a copy. Nothing is read beyond
    // `look` bytes, nor written beyond them (at most `size`).
    size_t at = look;  // the line end's offset, `look` when there is none
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= look; i += sizeof(uint64_t)) {
        uint64_t w;
        std::memcpy(&w, start + i, sizeof w);
        std::memcpy(buf + i, &w, sizeof w);
        if (const uint64_t ends = bytes_equal(w, '\n')) {
            at = i + static_cast<size_t>(std::countr_zero(ends)) / 8;
            break;
        }
    }
    if (at == look) {
        for (; i < look; ++i) {
            buf[i] = start[i];
            if (start[i] == '\n') {
                at = i;
                break;
            }
        }
    }
    size_t taken, stored;
    if (at == look) {
        taken = stored = std::min(look, limit);
    } else if (at > 0 && start[at - 1] == '\r') {
        taken = at + 1;
        stored = at;
        buf[at - 1] = '\n';
    } else {
        // A line end beyond the room waits for the next read, like the rest of the line.
        taken = stored = at < limit ? at + 1 : limit;
    }
    buf[stored] = '\0';
    pos_ += taken;
    return static_cast<long>(stored);
}

const char* SourceFile::peek(size_t want, size_t& n) {
    if (end_ - pos_ < want && !eof_ && !failed_) fill(want);
    data_[end_] = '\0';
    n = end_ - pos_;
    return data_ + pos_;
}

bool SourceFile::at_end() { return pos_ == end_ && eof_ && !failed_; }

int SourceFile::skip_line() {
    for (;;) {
        if (pos_ == end_ && !fill(1)) return EOF;
        const char* start = data_ + pos_;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        if (newline) {
            pos_ += static_cast<size_t>(newline - start) + 1;
            return '\n';
        }
        pos_ = end_;
    }
}

void SourceFile::rewind() { seek(0, SEEK_SET); }

long SourceFile::tell() { return buffer_offset_ + static_cast<long>(pos_); }

int SourceFile::seek(long offset, int origin) {
    if (origin == SEEK_CUR) {
        offset += tell();
        origin = SEEK_SET;
    }
    drop_ahead();
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), origin);
    pos_ = end_ = 0;
    eof_ = false;
    failed_ = at < 0;
    buffer_offset_ = at < 0 ? 0 : static_cast<long>(at);
    return at < 0 ? -1 : 0;
}

}  // namespace tev

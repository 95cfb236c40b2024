// A source file read through one fixed buffer: lines come out of it without a
// copy of the whole line, so memory stays the same however long a line is.
#include "source_file.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "byte_words.h"

namespace tev {

SourceFile::SourceFile(int fd) : fd_(fd), id_(descriptor_id(fd)), buffer_(new char[BUFFER_SIZE]) {}

SourceFile::~SourceFile() {
    if (fd_ >= 0) ::close(fd_);
}

void SourceFile::write(const char*, size_t) {}

bool SourceFile::fill(size_t want) {
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        buffer_offset_ += static_cast<long>(pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    want = std::min(want, BUFFER_SIZE);
    while (end_ < want && !eof_ && !failed_) {
        const ssize_t got = ::read(fd_, buffer_.get() + end_, BUFFER_SIZE - end_);
        if (got > 0) end_ += static_cast<size_t>(got);
        else if (got == 0) eof_ = true;
        else if (errno != EINTR) failed_ = true;
    }
    return end_ > 0;
}

long SourceFile::gets(char* buf, int size) {
    if (size <= 1) return -1;
    const size_t limit = static_cast<size_t>(size - 1);
    // One byte more than the room: a CR LF that ends just behind it still fits as one LF.
    if (end_ - pos_ <= limit && !fill(limit + 1)) return -1;
    const char* start = buffer_.get() + pos_;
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

const char* SourceFile::peek_line(size_t limit, size_t& n) {
    limit = std::min(limit, BUFFER_SIZE);
    if (end_ - pos_ < limit && !eof_ && !failed_) fill(limit);
    const char* start = buffer_.get() + pos_;
    const void* newline = std::memchr(start, '\n', std::min(end_ - pos_, limit));
    if (!newline) return nullptr;
    n = static_cast<size_t>(static_cast<const char*>(newline) - start) + 1;
    return start;
}

bool SourceFile::at_end() { return pos_ == end_ && eof_ && !failed_; }

int SourceFile::skip_line() {
    for (;;) {
        if (pos_ == end_ && !fill(1)) return EOF;
        const char* start = buffer_.get() + pos_;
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
    const off_t at = ::lseek(fd_, static_cast<off_t>(offset), origin);
    pos_ = end_ = 0;
    eof_ = false;
    failed_ = at < 0;
    buffer_offset_ = at < 0 ? 0 : static_cast<long>(at);
    return at < 0 ? -1 : 0;
}

}  // namespace tev

// A source file read through one fixed buffer: lines come out of it without a
// copy of the whole line, so memory stays the same however long a line is.
#pragma once

#include <cstddef>
#include <memory>

#include "streams.h"

namespace tev {

class SourceFile : public Stream {
public:
    // Takes the open descriptor over; it is closed with the stream.
    explicit SourceFile(int fd);
    ~SourceFile() override;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Sources are never written: the bytes are dropped.
    void write(const char* data, size_t n) override;
    // As the text streams read: a CR directly before an LF is dropped. Lines come
    // whole up to a size of BUFFER_SIZE; the core asks for 512 at most.
    long gets(char* buf, int size) override;
    // True only at the real end of the file, never after a read error.
    bool at_end() override;
    int skip_line() override;
    const char* peek_line(size_t limit, size_t& n) override;
    void consume(size_t n) override { pos_ += n; }
    // A file that cannot go back to its start (a pipe) reads as failed from then on.
    void rewind() override;
    long tell() override;
    int seek(long offset, int origin) override;
    file_id identity() const override { return id_; }
    // A scratch copy of another file still names that file.
    void set_identity(file_id id) { id_ = id; }

    static constexpr size_t BUFFER_SIZE = 128 * 1024;

private:
    // Moves the unread rest to the front and reads behind it until `want` bytes are
    // held or the file ends; false when nothing is held.
    bool fill(size_t want);

    int fd_;
    file_id id_;
    std::unique_ptr<char[]> buffer_;
    size_t pos_ = 0;         // next unread byte
    size_t end_ = 0;         // bytes held
    long buffer_offset_ = 0; // file offset of buffer_[0]
    bool eof_ = false;
    bool failed_ = false;
};

}  // namespace tev

// A source file read through two fixed buffers: lines come out of one without a
// copy of the whole line while the next block is read into the other, so memory
// stays the same however long a line or the file is.
#pragma once

#include <cstddef>
#include <memory>

#include "streams.h"

namespace tev {

class SourceFile : public Stream {
public:
    // Takes the open descriptor over; it is closed with the stream.
    explicit SourceFile(int fd);
    // Waits for a read in flight.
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
    const char* peek(size_t want, size_t& n) override;
    void consume(size_t n) override { pos_ += n; }
    // A file that cannot go back to its start (a pipe) reads as failed from then on.
    void rewind() override;
    long tell() override;
    // Waits for a read in flight, which moved the descriptor on.
    int seek(long offset, int origin) override;
    file_id identity() const override { return id_; }
    // A scratch copy of another file still names that file.
    void set_identity(file_id id) { id_ = id; }

    // Bytes read from the file at a time. A file larger than one block reads the
    // next one ahead, on a thread of its own, while lines are taken from this one.
    static constexpr size_t BUFFER_SIZE = 512 * 1024;

private:
    struct ReadAhead;
    // What one block read got: its bytes, and whether the file ended or failed behind them.
    struct Block {
        size_t size = 0;
        bool eof = false;
        bool failed = false;
    };

    // Reads one block to `into`, as far as the file goes.
    static Block read_block(int fd, char* into);

    // Puts the unread rest in front of the next block when fewer than `want` bytes
    // are held and the file goes on; false when nothing is held.
    bool fill(size_t want);
    // The buffer the next block goes to; null until a file needs a second block.
    char* spare() const;
    // Asks for the next block in the spare buffer, on the read-ahead thread when one runs.
    void ask_ahead();
    // The block asked for, once it is read.
    Block take_ahead();
    // Forgets the block asked for; a read in flight ends first.
    void drop_ahead();

    int fd_;
    file_id id_;
    // Each holds a block behind room for the rest of the block before it (less than one line).
    std::unique_ptr<char[]> buffers_[2];
    char* data_;              // the buffer lines are taken from
    size_t pos_ = 0;          // next unread byte
    size_t end_ = 0;          // end of the bytes held
    long buffer_offset_ = 0;  // file offset of data_[0]
    bool eof_ = false;
    bool failed_ = false;
    bool asked_ = false;  // the spare buffer is promised to the next block
    std::unique_ptr<ReadAhead> reader_;  // the thread, from the second block on
};

}  // namespace tev

// Byte streams behind the core's channels: files, the console, or memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace tev {

// Which file a name or an open stream reaches; two equal known ids are one file.
struct file_id {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;
    bool operator==(const file_id& o) const { return known && o.known && device == o.device && inode == o.inode; }
};

enum class file_kind { missing, regular, directory, device, fifo, other };

// What stands at a name, looked at before a run creates or reads anything.
struct file_info {
    file_kind kind = file_kind::missing;
    file_id id;  // the file the name reaches, links followed
};

// The directory part of a name as written ("." for a bare name, "/" for one at the
// root) and the part after its last '/'.
std::string path_directory(const std::string& name);
std::string path_file_name(const std::string& name);

// The file an open descriptor reaches; unknown when it cannot be asked.
file_id descriptor_id(int fd);

// One open stream. Text streams read lines the way a text-mode reader does:
// a CR directly before an LF is dropped, so CR LF sources read like LF ones.
class Stream {
public:
    virtual ~Stream() = default;
    virtual void write(const char* data, size_t n) = 0;
    // Reads one line of at most size-1 bytes (newline kept) into buf.
    // Returns the number of bytes stored, or -1 when nothing could be read.
    virtual long gets(char* buf, int size) = 0;
    virtual bool at_end() = 0;
    // Discards up to and including the next newline; returns the last byte read or EOF.
    virtual int skip_line() = 0;
    virtual void rewind() = 0;
    virtual long tell() = 0;
    virtual int seek(long offset, int origin) = 0;
    // Hands everything written so far to the file; false once any write has failed.
    virtual bool flush() { return true; }
    // The file behind the stream, for refusing to read what the run writes.
    virtual file_id identity() const { return {}; }
    // The unread bytes where the stream holds them, `n` of them and a NUL behind: at
    // least `want` unless the file ends first. Null when the stream cannot show them
    // (the caller then reads with gets). The bytes stay valid until the stream is read
    // again; taking some of them is consume(n).
    virtual const char* peek(size_t /*want*/, size_t& /*n*/) { return nullptr; }
    virtual void consume(size_t /*n*/) {}
    // Writes n bytes from where they lie, without a copy of them, where the stream can;
    // false when it cannot (nothing was written: the caller writes them). Once it returns,
    // the bytes lent before these are written out; these are by the next flush().
    virtual bool lend(const char* /*data*/, size_t /*n*/) { return false; }
    // Drops what the stream holds from byte `size` on, and writes on from there; false
    // where it cannot (a device, a pipe): nothing changed then.
    virtual bool cut(long /*size*/) { return false; }

    void print(const char* text);
    // Appends bytes: straight into the block a buffered file gathers while they fit
    // there, else through write().
    void append(const char* data, size_t n) {
        Stream& s = *sink_;
        if (static_cast<size_t>(s.room_end_ - s.room_) < n) return write(data, n);
        // Nothing to add may meet a stream without a block: no copy to a null room.
        if (n == 0) return;
        std::memcpy(s.room_, data, n);
        s.room_ += n;
    }
    // Room for n more bytes in that block, to be filled in place and handed over with
    // took(); null when it has none now (the bytes then go through write()).
    char* room_for(size_t n) {
        Stream& s = *sink_;
        return static_cast<size_t>(s.room_end_ - s.room_) >= n ? s.room_ : nullptr;
    }
    // Takes what was filled from room_for()'s pointer up to `end`.
    void took(char* end) { sink_->room_ = end; }

protected:
    Stream() = default;
    // A copy starts without room of its own: the room belongs to the stream that gathers it.
    Stream(const Stream&) : Stream() {}
    Stream& operator=(const Stream&) { return *this; }
    // The free part of the block: bytes go to room_ and on, up to room_end_. Empty
    // whenever they must go through write() (no block, or a line read ahead waits).
    char* room_ = nullptr;
    char* room_end_ = nullptr;
    // The stream whose room append() fills: a wrapper's body, else this one.
    Stream* sink_ = this;
};

// One piece of output of at most N bytes, formatted where it goes: in the block of a
// buffered file when that has room, else in a buffer of its own that done() writes.
template <size_t N>
class OutputPiece {
public:
    explicit OutputPiece(Stream& s) : stream_(s), room_(s.room_for(N)) {}
    char* begin() { return room_ ? room_ : spare_; }
    // Hands the piece from begin() up to `end` over.
    void done(char* end) {
        if (room_) stream_.took(end);
        else stream_.write(spare_, static_cast<size_t>(end - spare_));
    }

private:
    Stream& stream_;
    char* room_;
    char spare_[N];
};

// A file a run writes and keeps only at its end. A regular file is written
// beside its final name and put in its place by commit(), so a link at the name is
// replaced, never written through, and a run that stops early leaves the name as
// it was. A device or FIFO is written in place and never removed. Dropping an
// output that was not committed discards it.
class OutputStream : public Stream {
public:
    explicit OutputStream(std::unique_ptr<Stream> body) : body_(std::move(body)) { sink_ = body_.get(); }
    void write(const char* data, size_t n) override { body_->write(data, n); }
    long gets(char* buf, int size) override { return body_->gets(buf, size); }
    bool at_end() override { return body_->at_end(); }
    int skip_line() override { return body_->skip_line(); }
    void rewind() override { body_->rewind(); }
    long tell() override { return body_->tell(); }
    int seek(long offset, int origin) override { return body_->seek(offset, origin); }
    bool flush() override { return body_->flush(); }
    file_id identity() const override { return body_->identity(); }
    bool lend(const char* data, size_t n) override { return body_->lend(data, n); }
    bool cut(long size) override { return !in_place() && body_->cut(size); }

    // Writes out and closes; false on any write or close error. Nothing moves yet.
    virtual bool seal() = 0;
    // Puts the sealed file under its final name; false when that failed.
    virtual bool commit() = 0;
    // Drops what was written; the final name is left as it was.
    virtual void discard() = 0;
    // Written straight to its final name (a device or FIFO): no commit, never deleted.
    virtual bool in_place() const = 0;

protected:
    std::unique_ptr<Stream> body_;
};

// A stdio file. Owns the FILE unless told otherwise (the console streams).
// A buffered stream gathers what is written and hands it on in large blocks;
// the console streams stay unbuffered, so their lines interleave as printed.
class FileStream : public Stream {
public:
    FileStream(std::FILE* f, bool owned, bool buffered = false);
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    void write(const char* data, size_t n) override;
    long gets(char* buf, int size) override;
    bool at_end() override;
    int skip_line() override;
    void rewind() override;
    long tell() override;
    int seek(long offset, int origin) override;
    bool flush() override;
    file_id identity() const override;

    // A stream that reads a copy of another file still names that file.
    void set_identity(file_id id) { id_ = id; }
    // Closes the file now; false when a write or the close failed. Only for owned files.
    bool close();

    static constexpr size_t OUTPUT_BUFFER_SIZE = 256 * 1024;

private:
    // Drops what is left of a line read ahead, putting the file back at the logical position.
    void drop_pending();
    // Hands the gathered bytes to the FILE; a failure shows in its error indicator.
    void drain();
    std::FILE* file_;
    file_id id_;
    bool owned_;
    std::unique_ptr<char[]> output_;  // null when unbuffered; filled up to room_
    // Lines are read whole; the part a caller had no room for waits here.
    char* line_ = nullptr;
    size_t line_capacity_ = 0;
    size_t pending_from_ = 0;
    size_t pending_to_ = 0;
    bool pending_collapsed_ = false;  // the pending text ends in a CR LF read as LF
};

// A file the run writes and never reads back, written behind the run: a full block
// goes to a thread of the stream's own, which hands it to the kernel while the run
// fills the next one, so the run does not wait for the kernel's copy. At most BLOCKS
// blocks exist. flush(), seek(), tell(), rewind() and close() first wait until what
// was handed over is written. A stream that cannot start its thread writes on the
// calling thread. One thread at a time may use the stream.
class WriteBehindFile : public Stream {
public:
    explicit WriteBehindFile(int fd);  // takes the descriptor over
    ~WriteBehindFile() override;
    WriteBehindFile(const WriteBehindFile&) = delete;
    WriteBehindFile& operator=(const WriteBehindFile&) = delete;
    void write(const char* data, size_t n) override;
    long gets(char*, int) override { return -1; }
    bool at_end() override { return true; }
    int skip_line() override { return EOF; }
    void rewind() override { seek(0, SEEK_SET); }
    long tell() override;
    int seek(long offset, int origin) override;
    bool flush() override;
    file_id identity() const override { return id_; }
    bool lend(const char* data, size_t n) override;
    bool cut(long size) override;
    // Writes out, ends the thread and closes; false when a write or the close failed.
    bool close();

    static constexpr size_t BLOCK_SIZE = 128 * 1024;
    static constexpr int BLOCKS = 2;

private:
    struct writer;
    // Hands the filled part of the current block on and moves to a free block.
    void hand_over();
    // Waits until every block handed over is written.
    void settle();
    // Queues bytes for the thread, and waits until fewer than BLOCKS wait: all but the
    // last queued are written then.
    void enqueue(const char* data, size_t n);
    // One block to the file; the first failure is kept and later blocks are dropped.
    void write_out(const char* data, size_t n);
    void run_writer();
    int fd_;
    file_id id_;
    bool failed_ = false;  // set by whoever writes; read once settled
    int filling_ = 0;
    std::unique_ptr<char[]> blocks_[BLOCKS];
    std::unique_ptr<writer> writer_;  // null when no thread could be started
};

// A growable in-memory file with one position, like a file opened "w+".
class MemoryStream : public Stream {
public:
    explicit MemoryStream(std::shared_ptr<std::string> data);
    void write(const char* data, size_t n) override;
    long gets(char* buf, int size) override;
    bool at_end() override;
    int skip_line() override;
    void rewind() override;
    long tell() override;
    int seek(long offset, int origin) override;
    file_id identity() const override;
    const char* peek(size_t want, size_t& n) override;
    void consume(size_t n) override { pos_ += n; }
    bool cut(long size) override;

private:
    int next_char();
    std::shared_ptr<std::string> data_;
    size_t pos_ = 0;
    bool eof_ = false;
};

// Where a host keeps its files: the disk for the programs, memory for tests.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // A source to read twice: one that cannot be rewound (a FIFO, a pipe, a
    // terminal) comes back as a scratch copy read once to its end; a regular file
    // or a device that seeks is read in place.
    virtual std::unique_ptr<Stream> open_read(const std::string& name) = 0;
    // An output of the run; see OutputStream. None when it cannot be created.
    virtual std::unique_ptr<OutputStream> create_output(const std::string& name) = 0;
    // A scratch file of its own for this run, gone when closed.
    virtual std::unique_ptr<Stream> create_temp() = 0;
    // Removes the name; a device or FIFO is never removed.
    virtual void remove(const std::string& name) = 0;
    virtual file_info inspect(const std::string& name) = 0;
    // True when both names reach one file, or would name one new file.
    virtual bool same_file(const std::string& a, const std::string& b) = 0;
};

class DiskFileSystem : public FileSystem {
public:
    std::unique_ptr<Stream> open_read(const std::string& name) override;
    std::unique_ptr<OutputStream> create_output(const std::string& name) override;
    std::unique_ptr<Stream> create_temp() override;
    void remove(const std::string& name) override;
    file_info inspect(const std::string& name) override;
    bool same_file(const std::string& a, const std::string& b) override;
};

// Files as named strings; a test seeds the sources and reads the outputs back.
class MemoryFileSystem : public FileSystem {
public:
    std::unique_ptr<Stream> open_read(const std::string& name) override;
    std::unique_ptr<OutputStream> create_output(const std::string& name) override;
    std::unique_ptr<Stream> create_temp() override;
    void remove(const std::string& name) override;
    file_info inspect(const std::string& name) override;
    bool same_file(const std::string& a, const std::string& b) override;

    void put(const std::string& name, const std::string& text);
    // Makes `alias` a second name of the file `target`, as a hard link does.
    void link(const std::string& alias, const std::string& target);
    bool exists(const std::string& name) const;
    std::string get(const std::string& name) const;
    // Names refused by create_output(), to play a read-only directory.
    std::map<std::string, bool> read_only;

private:
    friend class MemoryOutput;
    std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace tev

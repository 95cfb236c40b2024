// Byte streams behind the core's channels: files, the console, or memory.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace tev {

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

    void print(const char* text);
};

// A stdio file. Owns the FILE unless told otherwise (the console streams).
class FileStream : public Stream {
public:
    FileStream(std::FILE* f, bool owned);
    ~FileStream() override;
    void write(const char* data, size_t n) override;
    long gets(char* buf, int size) override;
    bool at_end() override;
    int skip_line() override;
    void rewind() override;
    long tell() override;
    int seek(long offset, int origin) override;

private:
    // Drops what is left of a line read ahead, putting the file back at the logical position.
    void drop_pending();
    std::FILE* file_;
    bool owned_;
    // Lines are read whole; the part a caller had no room for waits here.
    char* line_ = nullptr;
    size_t line_capacity_ = 0;
    size_t pending_from_ = 0;
    size_t pending_to_ = 0;
    bool pending_collapsed_ = false;  // the pending text ends in a CR LF read as LF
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
    virtual std::unique_ptr<Stream> open_read(const std::string& name) = 0;
    virtual std::unique_ptr<Stream> create(const std::string& name) = 0;
    // A scratch file of its own for this run, gone when closed.
    virtual std::unique_ptr<Stream> create_temp() = 0;
    virtual void remove(const std::string& name) = 0;
    // True when both names reach one file, so a run can refuse to read what it writes.
    virtual bool same_file(const std::string& a, const std::string& b) { return a == b; }
};

class DiskFileSystem : public FileSystem {
public:
    std::unique_ptr<Stream> open_read(const std::string& name) override;
    std::unique_ptr<Stream> create(const std::string& name) override;
    std::unique_ptr<Stream> create_temp() override;
    void remove(const std::string& name) override;
    bool same_file(const std::string& a, const std::string& b) override;
};

// Files as named strings; a test seeds the sources and reads the outputs back.
class MemoryFileSystem : public FileSystem {
public:
    std::unique_ptr<Stream> open_read(const std::string& name) override;
    std::unique_ptr<Stream> create(const std::string& name) override;
    std::unique_ptr<Stream> create_temp() override;
    void remove(const std::string& name) override;

    void put(const std::string& name, const std::string& text);
    bool exists(const std::string& name) const;
    std::string get(const std::string& name) const;
    // Names refused by create(), to play a read-only directory.
    std::map<std::string, bool> read_only;

private:
    std::map<std::string, std::shared_ptr<std::string>> files_;
};

}  // namespace tev

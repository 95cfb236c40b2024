// The protocol's framing: a header block with Content-Length, a blank line, the body.
#pragma once

#include <cstddef>
#include <string>

namespace tev::lsp {

// Cuts a byte stream into message bodies. Bytes arrive in any pieces; a header block
// without a usable length is dropped whole, so one bad message does not lose the
// stream. A body longer than the limit is skipped without being kept.
class MessageReader {
public:
    enum class Result { message, malformed, incomplete };

    static constexpr size_t HEADER_LIMIT = 8 * 1024;
    static constexpr size_t BODY_LIMIT = 64 * 1024 * 1024;

    void feed(const char* data, size_t n);
    // The next whole body into `body`; malformed when a header block or an oversized
    // body was dropped; incomplete when more bytes are needed.
    Result next(std::string& body);
    // Bytes held that do not yet make a message (for the end of the stream).
    bool holds_partial() const { return start_ < buffer_.size() || skip_ > 0; }

private:
    std::string buffer_;
    size_t start_ = 0;  // where the unread part of buffer_ begins
    size_t skip_ = 0;   // bytes of an oversized body still to drop
};

// The body with its header block in front.
std::string frame(const std::string& body);

}  // namespace tev::lsp

// Content-Length framing: reading pieces into bodies, writing bodies framed.
#include "transport.h"

#include <cctype>
#include <string_view>

namespace tev::lsp {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The length a header block gives; -1 when it has none, gives two, or gives no plain number.
long long content_length(std::string_view header) {
    long long length = -1;
    while (!header.empty()) {
        const size_t end = header.find('\n');
        std::string_view line = header.substr(0, end);
        header.remove_prefix(end == std::string_view::npos ? header.size() : end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return -1;
        if (!equal_ignoring_case(trim(line.substr(0, colon)), "Content-Length")) continue;
        if (length >= 0) return -1;
        std::string_view digits = trim(line.substr(colon + 1));
        if (digits.empty() || digits.size() > 12) return -1;
        length = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return -1;
            length = length * 10 + (c - '0');
        }
    }
    return length;
}

// Where the blank line that ends a header block starts and ends, CR optional.
bool find_blank_line(std::string_view text, size_t& header_end, size_t& body_start) {
    for (size_t pos = text.find('\n'); pos != std::string_view::npos; pos = text.find('\n', pos + 1)) {
        size_t next = pos + 1;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') {
            header_end = pos;
            body_start = next + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

void MessageReader::feed(const char* data, size_t n) {
    if (skip_ > 0) {
        const size_t dropped = n < skip_ ? n : skip_;
        skip_ -= dropped;
        data += dropped;
        n -= dropped;
    }
    // Keep the buffer from growing with what was already read.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, n);
}

MessageReader::Result MessageReader::next(std::string& body) {
    std::string_view rest(buffer_.data() + start_, buffer_.size() - start_);
    // Blank lines between messages are no header.
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) {
        rest.remove_prefix(1);
        ++start_;
    }
    if (rest.empty()) return Result::incomplete;
    size_t header_end = 0, body_start = 0;
    if (!find_blank_line(rest, header_end, body_start)) {
        if (rest.size() <= HEADER_LIMIT) return Result::incomplete;
        // No header is that long: drop it up to its last line end and read on from there.
        const size_t cut = rest.rfind('\n');
        start_ += cut == std::string_view::npos ? rest.size() : cut + 1;
        return Result::malformed;
    }
    const long long length = header_end > HEADER_LIMIT ? -1 : content_length(rest.substr(0, header_end));
    if (length < 0) {
        start_ += body_start;
        return Result::malformed;
    }
    if (static_cast<unsigned long long>(length) > BODY_LIMIT) {
        const size_t held = rest.size() - body_start;
        const size_t want = static_cast<size_t>(length);
        start_ += body_start + (held < want ? held : want);
        skip_ = held < want ? want - held : 0;
        return Result::malformed;
    }
    if (rest.size() - body_start < static_cast<size_t>(length)) return Result::incomplete;
    body.assign(rest.data() + body_start, static_cast<size_t>(length));
    start_ += body_start + static_cast<size_t>(length);
    return Result::message;
}

std::string frame(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace tev::lsp

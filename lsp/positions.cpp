// Columns in UTF-16 units or bytes, line starts, and file: URIs.
#include "positions.h"

#include <cstdio>
#include <filesystem>

namespace tev::lsp {

namespace {

// Length of the UTF-8 sequence a lead byte starts; 1 for a stray continuation byte,
// so broken text still moves forward.
size_t sequence_length(unsigned char lead) {
    // Takes in ASCII as well as the continuation bytes 0x80 to 0xbf.
    if (lead < 0xc0) return 1;
    if (lead < 0xe0) return 2;
    if (lead < 0xf0) return 3;
    return 4;
}

// UTF-16 units of one UTF-8 sequence: two for a character beyond the basic plane.
int utf16_units(size_t length) { return length == 4 ? 2 : 1; }

// Gives -1 for a character that is no hex digit, which uri_to_path tests before it decodes an
// escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

size_t byte_of_column(std::string_view line, long long column, Encoding encoding) {
    if (column <= 0) return 0;
    if (encoding == Encoding::utf8) {
        // Compared in the wide type before the cast, so a huge column is cut to the line's length
        // instead of wrapping. The loop after it backs out of a character's middle.
        size_t byte = static_cast<unsigned long long>(column) < line.size() ? static_cast<size_t>(column) : line.size();
        while (byte > 0 && byte < line.size() && (static_cast<unsigned char>(line[byte]) & 0xc0) == 0x80) --byte;
        return byte;
    }
    size_t byte = 0;
    long long units = 0;
    while (byte < line.size()) {
        const size_t length = sequence_length(static_cast<unsigned char>(line[byte]));
        units += utf16_units(length);
        // The character is counted before it is stepped over. With a four-byte character first,
        // column 1 stops here at byte 0 (2 > 1), while column 2 moves on to byte 4.
        if (units > column) break;
        // A sequence cut short by the line's end would otherwise step past it.
        byte = byte + length < line.size() ? byte + length : line.size();
    }
    return byte;
}

long long column_of_byte(std::string_view line, size_t byte, Encoding encoding) {
    if (byte > line.size()) byte = line.size();
    if (encoding == Encoding::utf8) return static_cast<long long>(byte);
    long long units = 0;
    // A byte inside a character counts that whole character: byte 1 of a two-byte one gives column
    // 1.
    for (size_t at = 0; at < byte;) {
        const size_t length = sequence_length(static_cast<unsigned char>(line[at]));
        units += utf16_units(length);
        at += length;
    }
    return units;
}

// Keeps only a view, so the text must outlive the index unchanged. "a\nb\n" gives starts 0, 2 and
// 4, the last an empty line.
LineIndex::LineIndex(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts_.push_back(i + 1);
}

std::string_view LineIndex::line(size_t number) const {
    if (number >= starts_.size()) return {};
    const size_t start = starts_[number];
    // One before the next start is the '\n' itself, which is left out.
    size_t end = number + 1 < starts_.size() ? starts_[number + 1] - 1 : text_.size();
    // The test against start keeps an empty line from looking at the byte before it.
    if (end > start && text_[end - 1] == '\r') --end;
    return text_.substr(start, end - start);
}

size_t LineIndex::offset(long long line_number, long long column, Encoding encoding) const {
    if (line_number < 0) return 0;
    if (static_cast<unsigned long long>(line_number) >= starts_.size()) return text_.size();
    const size_t number = static_cast<size_t>(line_number);
    // The column is measured on the line without its end, so a column too large stops before the
    // "\r\n".
    return starts_[number] + byte_of_column(line(number), column, encoding);
}

std::string uri_to_path(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return {};
    const std::string rest = uri.substr(scheme.size());
    if (rest.empty() || rest.front() != '/') return {};  // a host, or no path at all
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Tested on the raw text, so an escaped %3F or %23 still becomes part of the path.
        if (rest[i] == '?' || rest[i] == '#') break;
        // An escape without two hex digits is kept as written. "%2F" gives 2 * 16 + 15 = 47, a
        // '/'.
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
            continue;
        }
        path.push_back(rest[i]);
    }
    // A NUL cannot be part of a file name.
    if (path.find('\0') != std::string::npos) return {};
    // Works on the spelling alone, without the disk: "/a/./b/../c" becomes "/a/c", so such
    // variants share one key in the path lookups.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string path_to_uri(const std::string& path) {
    std::string uri = "file://";
    // Unsigned, so a byte above 0x7f prints as two hex digits: 0xc3 becomes "%C3".
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri.push_back(static_cast<char>(c));
            continue;
        }
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        uri += escaped;
    }
    return uri;
}

}  // namespace tev::lsp

// Positions as the client counts them (UTF-16 code units or bytes) against UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tev::lsp {

enum class Encoding { utf16, utf8 };

// The byte offset in `line` (no line end) of a column counted in `encoding`; past the
// end it is the line's end, inside a character it is that character's start.
size_t byte_of_column(std::string_view line, long long column, Encoding encoding);
// The column, in `encoding`, of a byte offset of `line` (clamped to its end).
long long column_of_byte(std::string_view line, size_t byte, Encoding encoding);

// Byte offsets of the starts of a text's lines; the text's end counts as one more start
// only when it follows a line end.
class LineIndex {
public:
    explicit LineIndex(std::string_view text);
    size_t line_count() const { return starts_.size(); }
    // The line without its end ("\n", "\r\n"); empty past the last line.
    std::string_view line(size_t number) const;
    // The byte offset of a position; past the last line it is the text's end.
    size_t offset(long long line, long long column, Encoding encoding) const;

private:
    std::string_view text_;
    std::vector<size_t> starts_;
};

// file: URIs and paths. A URI of another scheme, or with a host, has no path ("").
std::string uri_to_path(const std::string& uri);
std::string path_to_uri(const std::string& path);

}  // namespace tev::lsp

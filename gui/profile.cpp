// Private-profile reading and writing over the whole file held as lines.
#include "profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace wtev {

namespace {

// Reads and edits INI text held as a vector of lines, so an edit changes only the lines it
// concerns. load() turns the path into a profile_text; find_section() narrows it to the lines of
// one section and find_key() to one line, with header_name() and key_line() returning views into
// those lines. Value readers go through lookup(), while profile_keys() walks the section itself.
// profile_write_string() alters the lines, joins them and hands the bytes to write_all(). Nothing
// is cached: each call loads the file anew, and no view may outlive its profile_text.
struct profile_text {
    std::vector<std::string> lines;  // without their line ends
    std::string eol = "\n";          // the line end of new lines: the file's first one
    bool ends_with_eol = true;
    bool exists = false;
    bool readable = false;  // a file that exists but was not read must not be rewritten from nothing
};

// The flags let the writer tell a missing file, which it may create, from one that is there but
// was not read, which it must leave alone. An empty regular file is readable, with no lines and
// ends_with_eol still true.
profile_text load(const std::string& path) {
    profile_text text;
    // Only a regular file is read: a FIFO or device there would block or never end.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return text;
    text.exists = true;
    if (!S_ISREG(st.st_mode)) return text;
    std::ifstream in(path, std::ios::binary);
    if (!in) return text;
    text.readable = true;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string data = all.str();
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            text.lines.push_back(data.substr(start));
            text.ends_with_eol = false;
            break;
        }
        // A CR before the LF stays in the line, so untouched lines are written back as read.
        std::string line = data.substr(start, end - start);
        // Only the first line decides, as lines is still empty then. A file without a single LF
        // keeps the default.
        if (text.lines.empty() && !line.empty() && line.back() == '\r') text.eol = "\r\n";
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, whatever the locale; all other bytes must be equal.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto la = static_cast<unsigned char>(a[i]), lb = static_cast<unsigned char>(b[i]);
        if (la >= 'A' && la <= 'Z') la += 'a' - 'A';
        if (lb >= 'A' && lb <= 'Z') lb += 'a' - 'A';
        if (la != lb) return false;
    }
    return true;
}

// The section name of a header line, or false when the line is no header.
bool header_name(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return false;
    size_t close = line.find(']');
    if (close == std::string_view::npos) return false;
    // Anything after the bracket is ignored: "[ Files ] x" gives "Files".
    name = trim(line.substr(1, close - 1));
    return true;
}

// Splits a key line; false for comments, blank lines and lines without '='.
bool key_line(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') return false;
    // The first '=' splits, so a value may contain more: "a = b=c" gives key "a" and value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

// Line range [first, last) of the keys of the first section named so; first is
// npos when there is no such section.
void find_section(const profile_text& text, std::string_view section, size_t& first, size_t& last) {
    // For the lines [A], x=1, [B], y=2, section A gives the range 1 to 2 and B gives 3 to 4. Once
    // matched, the next header of whatever name ends the range, so a later section of the same
    // name is not reached.
    first = std::string::npos;
    last = text.lines.size();
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::string_view name;
        if (!header_name(text.lines[i], name)) continue;
        if (first != std::string::npos) {
            last = i;
            return;
        }
        if (same_name(name, section)) first = i + 1;
    }
}

size_t find_key(const profile_text& text, size_t first, size_t last, std::string_view key, std::string_view& value) {
    for (size_t i = first; i < last; ++i) {
        std::string_view k;
        // value is overwritten by each key line passed on the way, so it has a meaning only when
        // an index is returned.
        if (key_line(text.lines[i], k, value) && same_name(k, key)) return i;
    }
    return std::string::npos;
}

bool lookup(const std::string& path, std::string_view section, std::string_view key, std::string& out) {
    profile_text text = load(path);
    size_t first, last;
    find_section(text, section, first, last);
    if (first == std::string::npos) return false;
    std::string_view value;
    if (find_key(text, first, last, key, value) == std::string::npos) return false;
    // Without the length check a lone quote would count as its own partner. Blanks inside the
    // quotes survive, because trimming was done before.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    out.assign(value);
    return true;
}

bool write_all(const std::string& path, const std::string& data) {
    // Rewrite the file a link points at, not the link.
    std::string target = path;
    // realpath fails for a file that does not exist yet; the path is then used as given.
    if (char* real = realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    mode_t mode = 0666;
    struct stat st;
    bool existed = stat(target.c_str(), &st) == 0;
    if (existed) {
        // The rename below would put a plain file in the place of a device or FIFO.
        if (!S_ISREG(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a
        // new file gets 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    // The copy lies beside the target because rename cannot cross filesystems.
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // mkstemp creates the file with mode 0600, so the wanted mode is set here. Failing to carry
    // over an existing file's mode aborts the write; for a new file it is tolerated.
    bool ok = fchmod(fd, mode) == 0 || !existed;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // The data has to be on disk before the rename, or a crash could leave the name on incomplete
    // contents.
    if (ok) ok = fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), target.c_str()) == 0) return true;
    if (!ok) errno = saved;
    // unlink may change errno, which callers use to report the cause.
    saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    return false;
}

}  // namespace

std::string profile_get_string(const std::string& path, std::string_view section, std::string_view key,
                               std::string_view dflt, size_t buffer_size) {
    std::string value;
    if (!lookup(path, section, key, value)) value.assign(dflt);
    // One byte is kept back as for a C string's end: size 4 leaves 3 characters, size 0 leaves
    // none.
    size_t room = buffer_size > 0 ? buffer_size - 1 : 0;
    if (value.size() > room) value.resize(room);
    return value;
}

int profile_get_int(const std::string& path, std::string_view section, std::string_view key, int dflt) {
    std::string value;
    if (!lookup(path, section, key, value)) return dflt;
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        // Stopping at INT_MAX + 1 keeps n from overflowing however many digits follow, and still
        // lets "-2147483648" through; the positive case is brought down to INT_MAX below.
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) n = -n;
    if (n > INT_MAX) n = INT_MAX;
    return static_cast<int>(n);
}

std::vector<std::string> profile_keys(const std::string& path, std::string_view section) {
    profile_text text = load(path);
    size_t first, last;
    find_section(text, section, first, last);
    std::vector<std::string> keys;
    if (first == std::string::npos) return keys;
    for (size_t i = first; i < last; ++i) {
        std::string_view k, v;
        if (key_line(text.lines[i], k, v)) keys.emplace_back(k);
    }
    return keys;
}

bool profile_write_string(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos) {
        errno = EINVAL;
        return false;
    }
    profile_text text = load(path);
    if (text.exists && !text.readable) {
        errno = EACCES;
        return false;
    }
    size_t first, last;
    find_section(text, section, first, last);
    std::string_view old_value;
    std::string line = std::string(key) + "=" + std::string(value);
    if (text.eol.size() == 2) line += '\r';
    if (first == std::string::npos) {
        text.ends_with_eol = true;
        // A blank line sets the new section off, unless the file is empty or already ends in one.
        if (!text.lines.empty() && !trim(text.lines.back()).empty())
            text.lines.emplace_back(text.eol.size() == 2 ? "\r" : "");
        text.lines.push_back("[" + std::string(section) + "]" + (text.eol.size() == 2 ? "\r" : ""));
        text.lines.push_back(line);
    } else if (size_t at = find_key(text, first, last, key, old_value); at != std::string::npos) {
        std::string_view k, v;
        // Parsed again to keep the key's spelling from the file. Indentation and blanks around '='
        // go: " Wrap = no" becomes "Wrap=yes".
        key_line(text.lines[at], k, v);
        // Taken from this line and not from text.eol, so a file with mixed line ends keeps its
        // mix.
        bool cr = !text.lines[at].empty() && text.lines[at].back() == '\r';
        text.lines[at] = std::string(k) + "=" + std::string(value) + (cr ? "\r" : "");
    } else {
        // After the section's last non-blank line, so a blank line before the next section stays.
        size_t at_line = last;
        while (at_line > first && trim(text.lines[at_line - 1]).empty()) --at_line;
        if (at_line == text.lines.size()) text.ends_with_eol = true;
        text.lines.insert(text.lines.begin() + static_cast<long>(at_line), line);
    }
    std::string data;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        data += text.lines[i];
        // Only the last line can lack its LF, and only if the file read lacked it too.
        if (i + 1 < text.lines.size() || text.ends_with_eol) data += '\n';
    }
    return write_all(path, data);
}

}  // namespace wtev

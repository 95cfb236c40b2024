// The README's editor recipes read real tevasm output: Vim's :make fills the quickfix
// list, and the Emacs and VS Code patterns pick out the same diagnostics. In the GNU
// form the editors' own patterns do: Vim's default errorformat, Emacs' compilation
// mode (run in batch mode) and VS Code's $gcc matcher.
#include <gtest/gtest.h>
#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

// An include file, a warning of each kind, a pass-1 error and errors of pass 2.
const char* const kMain =
    ".device ka1\n"
    ".include \"defs.inc\"\n"
    "        mul   r0, r1\n"
    "        ldi   r1, 5\n"
    "here:   nop\n"
    "here:   nop\n"
    "        nop   junk\n";
const char* const kDefs =
    ".dseg\n"
    ".org 0x40\n"
    ".cseg\n"
    "        inc   r32\n";

struct Diagnostic {
    std::string file;
    long line;
    char type;  // 'e' or 'w'
    std::string text;
    bool operator==(const Diagnostic&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Diagnostic& d) {
    return os << d.file << "(" << d.line << ") " << d.type << " " << d.text;
}

// In the order tevasm reports them: pass 1, then pass 2.
const std::vector<Diagnostic> kExpected = {
    {"defs.inc", 2, 'w', "Location counter of DSEG set below start of RAM"},
    {"main.asm", 6, 'e', "Duplicate label"},
    {"defs.inc", 4, 'e', "Illegal argument type or count"},
    {"main.asm", 3, 'w', "'MUL' not supported on this device"},
    {"main.asm", 4, 'e', "Illegal argument type or count"},
    {"main.asm", 7, 'e', "Garbage at end of line"},
};

// With --diagnostics gnu trailing text is a warning, as it counts.
std::vector<Diagnostic> expected_gnu() {
    std::vector<Diagnostic> gnu = kExpected;
    for (Diagnostic& d : gnu)
        if (d.text == "Garbage at end of line") d.type = 'w';
    return gnu;
}

// A GNU-form message as an editor shows it ("error: text", "warning: text") into its parts.
void split_kind(const std::string& message, Diagnostic& d) {
    const std::string text = message.substr(message.find_first_not_of(' '));
    for (const char* kind : {"error: ", "warning: "}) {
        if (text.rfind(kind, 0) != 0) continue;
        d.type = kind[0];
        d.text = text.substr(std::strlen(kind));
        return;
    }
    d.text = text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        lines.push_back(text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return lines;
}

// The text of the README's first fenced block in the given language.
std::string readme_block(const std::string& language) {
    const std::string readme = slurp(fs::path(TEVASM_SOURCE_DIR) / "README.md");
    const std::string fence = "```" + language + "\n";
    const size_t from = readme.find(fence);
    if (from == std::string::npos) return "";
    const size_t begin = from + fence.size();
    return readme.substr(begin, readme.find("```\n", begin) - begin);
}

// The contents of the first string literal after `key` (elisp or JSON escapes).
std::string quoted_after(const std::string& text, const std::string& key, size_t* end = nullptr) {
    size_t p = text.find(key);
    if (p == std::string::npos) return "";
    p = text.find('"', p + key.size());
    std::string value;
    for (++p; p < text.size() && text[p] != '"'; ++p) {
        if (text[p] == '\\') ++p;
        value += text[p];
    }
    if (end) *end = p + 1;
    return value;
}

// Emacs regexp syntax to POSIX extended: \( \) \| group, bare ( ) | are literal.
std::string emacs_to_ere(const std::string& re) {
    std::string out;
    for (size_t i = 0; i < re.size(); ++i) {
        const char c = re[i];
        if (c == '\\' && i + 1 < re.size() && (re[i + 1] == '(' || re[i + 1] == ')' || re[i + 1] == '|')) {
            out += re[++i];
        } else if (c == '(' || c == ')' || c == '|' || c == '{' || c == '}') {
            out += std::string("\\") + c;
        } else {
            out += c;
        }
    }
    return out;
}

// Lines of the output that an ERE matches, with the groups the recipe names.
std::vector<Diagnostic> match_lines(const std::string& output, const std::string& ere, int file_group,
                                    int line_group, int type_group, int text_group) {
    regex_t re;
    EXPECT_EQ(regcomp(&re, ere.c_str(), REG_EXTENDED), 0) << ere;
    std::vector<Diagnostic> found;
    size_t pos = 0;
    while (pos < output.size()) {
        size_t eol = output.find('\n', pos);
        if (eol == std::string::npos) eol = output.size();
        const std::string line = output.substr(pos, eol - pos);
        pos = eol + 1;
        regmatch_t m[8];
        if (regexec(&re, line.c_str(), 8, m, 0) != 0) continue;
        auto group = [&](int g) {
            return g > 0 && m[g].rm_so >= 0 ? line.substr(m[g].rm_so, m[g].rm_eo - m[g].rm_so) : std::string();
        };
        Diagnostic d;
        d.file = group(file_group);
        d.line = std::atol(group(line_group).c_str());
        d.type = group(type_group).empty() ? 'e' : group(type_group)[0];
        // Emacs shows the line itself, not a message group: compare with what follows the type.
        d.text = text_group > 0 ? group(text_group) : line.substr(m[0].rm_eo);
        found.push_back(d);
    }
    regfree(&re);
    return found;
}

class EditorRecipes : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        write("main.asm", kMain);
        write("defs.inc", kDefs);
    }

    // tevasm with both streams in one, the way the recipes run it.
    std::string combined_output(const std::string& options = "") const {
        return run_combined(dir_, options + "main.asm main.lst main.hex");
    }

    // Vim's quickfix list after :make with the README's recipe file sourced.
    std::vector<Diagnostic> vim_quickfix(const std::string& recipe) const {
        write("recipe.vim", recipe);
        // :make runs the recipe's makeprg, so tevasm must be on the PATH.
        const std::string bin_dir = fs::path(TEVASM_BINARY).parent_path().string();
        const std::string command =
            "cd '" + dir_.string() + "' && PATH='" + bin_dir + "':\"$PATH\" vim -es -N -u NONE -i NONE main.asm" +
            " -c 'source recipe.vim' -c 'silent make!'" +
            " -c 'call writefile(map(filter(getqflist(), {_, e -> e.valid}), {_, e -> bufname(e.bufnr) .. \"|\""
            " .. e.lnum .. \"|\" .. e.type .. \"|\" .. e.text}), \"qf.txt\")' -c 'qa!' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Diagnostic> found;
        const std::string qf = read("qf.txt");
        for (size_t pos = 0; pos < qf.size();) {
            size_t eol = qf.find('\n', pos);
            const std::string entry = qf.substr(pos, eol - pos);
            pos = eol == std::string::npos ? qf.size() : eol + 1;
            const size_t a = entry.find('|'), b = entry.find('|', a + 1), c = entry.find('|', b + 1);
            found.push_back({entry.substr(0, a), std::atol(entry.substr(a + 1, b - a - 1).c_str()), entry[b + 1],
                             entry.substr(c + 1)});
        }
        return found;
    }
};

TEST_F(EditorRecipes, VimMakeFillsTheQuickfixList) {
    const std::string recipe = readme_block("vim");
    ASSERT_NE(recipe.find("errorformat"), std::string::npos);
    EXPECT_EQ(vim_quickfix(recipe), kExpected);
    EXPECT_TRUE(fs::exists(dir_ / "main.lst")) << "makeprg names the listing beside the source";
}

// The README's line for Vim sets only makeprg: Vim's own errorformat reads the GNU form.
TEST_F(EditorRecipes, VimDefaultErrorformatReadsTheGnuForm) {
    const std::string readme = slurp(fs::path(TEVASM_SOURCE_DIR) / "README.md");
    const size_t at = readme.find(":set makeprg=tevasm\\ --diagnostics\\ gnu");
    ASSERT_NE(at, std::string::npos);
    const std::string line = readme.substr(at + 1, readme.find('`', at) - at - 1);
    std::vector<Diagnostic> found = vim_quickfix(line + "\n");
    // Vim's default errorformat takes no kind: it stays in the text.
    for (Diagnostic& d : found) split_kind(d.text, d);
    EXPECT_EQ(found, expected_gnu());
}

// Emacs itself, in batch mode: compilation mode's own gnu pattern over the real output.
TEST_F(EditorRecipes, EmacsGnuPatternMatchesTheGnuForm) {
    write("output.txt", combined_output("--diagnostics gnu "));
    write("match.el",
          "(require 'compile)\n"
          "(let* ((rule (cdr (assq 'gnu compilation-error-regexp-alist-alist)))\n"
          "       (group (lambda (g) (if (consp g) (car g) g)))\n"
          "       (file (funcall group (nth 1 rule))) (line (funcall group (nth 2 rule)))\n"
          "       (warning (and (consp (nth 4 rule)) (car (nth 4 rule)))))\n"
          "  (with-temp-buffer\n"
          "    (insert-file-contents \"output.txt\")\n"
          "    (dolist (l (split-string (buffer-string) \"\\n\"))\n"
          "      (when (string-match (car rule) l)\n"
          "        (princ (format \"%s|%s|%s|%s\\n\" (match-string file l) (match-string line l)\n"
          "                       (if (and warning (match-beginning warning)) \"w\" \"e\") l))))))\n");
    const std::string command = "cd '" + dir_.string() + "' && emacs --batch -Q -l match.el >matches.txt 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<Diagnostic> found;
    for (const std::string& entry : lines_of(read("matches.txt"))) {
        const size_t a = entry.find('|'), b = entry.find('|', a + 1), c = entry.find('|', b + 1);
        Diagnostic d{entry.substr(0, a), std::atol(entry.substr(a + 1, b - a - 1).c_str()), entry[b + 1], ""};
        const std::string shown = entry.substr(c + 1);
        // The kind Emacs shows is its own; the text follows the position.
        Diagnostic parts;
        split_kind(shown.substr(shown.find(": ", d.file.size()) + 2), parts);
        d.text = parts.text;
        found.push_back(d);
    }
    EXPECT_EQ(found, expected_gnu());
}

// VS Code's built-in "$gcc" problem matcher, as it ships: file 1, line 2, column 3,
// severity 4, message 5.
TEST_F(EditorRecipes, VsCodeGccMatcherReadsTheGnuForm) {
    ASSERT_NE(readme_block("json").find("tevasm"), std::string::npos);
    ASSERT_NE(slurp(fs::path(TEVASM_SOURCE_DIR) / "README.md").find("\"problemMatcher\": \"$gcc\""),
              std::string::npos);
    const std::regex gcc(R"(^(.*?):(\d+):(\d*)\s?(?:fatal\s+)?(warning|error):\s+(.*)$)");
    std::vector<Diagnostic> found;
    for (const std::string& line : lines_of(combined_output("--diagnostics gnu "))) {
        std::smatch m;
        if (!std::regex_match(line, m, gcc)) continue;
        found.push_back({m[1], std::atol(m[2].str().c_str()), m[4].str()[0], m[5]});
    }
    EXPECT_EQ(found, expected_gnu());
}

TEST_F(EditorRecipes, EmacsPatternMatchesEveryDiagnostic) {
    const std::string recipe = readme_block("elisp");
    size_t end = 0;
    const std::string regexp = quoted_after(recipe, "'(tevasm", &end);
    ASSERT_FALSE(regexp.empty()) << recipe;
    // FILE 1, LINE 2, no column, TYPE (4): a warning when group 4 matched.
    ASSERT_EQ(recipe.compare(end, 12, " 1 2 nil (4)"), 0) << recipe.substr(end);
    std::vector<Diagnostic> found = match_lines(combined_output(), emacs_to_ere(regexp), 1, 2, 4, 0);
    EXPECT_EQ(found, kExpected);
}

TEST_F(EditorRecipes, VsCodeProblemMatcherMatchesEveryDiagnostic) {
    const std::string recipe = readme_block("json");
    const std::string regexp = quoted_after(recipe, "\"regexp\":");
    ASSERT_FALSE(regexp.empty()) << recipe;
    for (const char* field : {"\"file\": 1", "\"line\": 2", "\"severity\": 3", "\"message\": 4"})
        ASSERT_NE(recipe.find(field), std::string::npos) << field;
    EXPECT_EQ(match_lines(combined_output(), regexp, 1, 2, 3, 4), kExpected);
}

}  // namespace

// manual_tables: the manual's device table, instruction groups, instruction encodings and
// message list, printed from the core's own tables, and the check that the manual still
// shows them.
//
//   manual_tables devices | groups | encodings | messages   prints one block
//   manual_tables --check MANUAL                 exit 1 when a block differs
//   manual_tables --update MANUAL                rewrites the blocks in place
//
// The check also makes sure that the instruction table of the section "Instructions"
// names every mnemonic once and the directive table of "Directives" every directive.
//
// A block sits between "<!-- tables: NAME -->" and "<!-- tables: end -->". The device,
// group and encoding blocks are generated whole; an encoding is found by assembling each
// form of each mnemonic with its fields all zeros and then one field all ones, so the
// layouts are the encoder's own. In the message block only the number and text
// columns are the core's; the meaning-and-fix column is the manual's own and is kept.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>

#include "devices.h"
#include "instruction_forms.h"
#include "instructions.h"
#include "messages.h"

namespace {

using Lines = std::vector<std::string>;

// Rows group_block() adds after the ones it builds from kCheckedInstructions: the group letter,
// then the finished cell text.
const char* const kGroupsApart[][2] = {
    {"G", "`ld` and `st` through X, X+, -X, Y, Y+, -Y, Z+ or -Z (plain Z always works)"},
    {"H", "`lpm` and `elpm` with operands (Rd,Z and Rd,Z+)"},
};

// Changes only A to Z, whatever the locale.
std::string lower(const char* text) {
    std::string s = text;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Makes one row for each run of neighbouring table entries with the same code, then a fixed row
// for sources without a device.
Lines device_block() {
    Lines out{"| Device | Program memory (words) | Program memory (bytes) | EEPROM | Lacks groups | "
              "HEX segment records | Same device as |",
              "|---|---|---|---|---|---|---|"};
    // The first device name seen for each code. With codes 5, 5, 7, 5 there are three rows, and
    // the third names the first device in its last column.
    std::map<int, std::string> first_name;
    for (int i = 0; i < tev::DEVICE_NAME_COUNT;) {
        const tev::device_row& d = tev::kDevices[i];
        std::string names = std::string("`") + d.name + "`";
        int j = i + 1;
        // Aliases sit next to each other and share the row.
        for (; j < tev::DEVICE_NAME_COUNT && tev::kDevices[j].code == d.code; ++j)
            names += std::string(", `") + tev::kDevices[j].name + "`";
        std::string same;
        auto seen = first_name.find(d.code);
        if (seen != first_name.end()) same = "`" + seen->second + "`";
        else first_name[d.code] = d.name;
        // A row must fit in 511 characters, as snprintf stops there.
        char row[512];
        // A program word is two bytes, so the byte column is twice the word column.
        std::snprintf(row, sizeof row, "| %s | %ld | %ld | %s | %s | %s | %s |", names.c_str(),
                      static_cast<long>(d.flash_words), 2L * d.flash_words, d.has_eeprom ? "yes" : "none",
                      d.lacks, d.segment_mode == 0 ? "off" : "on", same.c_str());
        out.push_back(row);
        i = j;
    }
    out.push_back("| (no `.device`) | no limit | no limit | yes | none | on | |");
    return out;
}

// The map puts the groups in order of their letters, while the instructions inside a group keep
// the order of the core's table.
Lines group_block() {
    Lines out{"| Group | Instructions |", "|---|---|"};
    std::map<char, std::string> members;
    for (const tev::checked_instruction& c : tev::kCheckedInstructions) {
        std::string& m = members[c.group];
        // The first name opens the list and later ones bring their own comma, giving `a`, `b`.
        m += (m.empty() ? "`" : ", `") + lower(c.printed) + "`";
    }
    for (const auto& [group, list] : members) {
        std::string text = list;
        if (group == 'E' || group == 'F') text += " (every form)";
        out.push_back(std::string("| ") + group + " | " + text + " |");
    }
    for (const auto& row : kGroupsApart) out.push_back(std::string("| ") + row[0] + " | " + row[1] + " |");
    return out;
}

Lines encoding_block() {
    Lines out{"| Instruction | Operands | Encoding | Words |", "|---|---|---|---|"};
    std::vector<const tev::mnemonic_row*> mnemonics;
    for (const tev::mnemonic_row& m : tev::kMnemonics) mnemonics.push_back(&m);
    std::stable_sort(mnemonics.begin(), mnemonics.end(),
                     [](const auto* a, const auto* b) { return std::string(a->name) < b->name; });
    for (const tev::mnemonic_row* m : mnemonics)
        for (const tev::editor::instruction_form& f : tev::editor::instruction_forms(*m)) {
            std::string encoding;
            for (const std::string& word : f.layouts) encoding += (encoding.empty() ? "`" : " `") + word + "`";
            out.push_back("| `" + std::string(m->name) + "` | " + (f.operands.empty() ? "none" : f.operands) + " | " +
                          encoding + " | " + std::to_string(f.layouts.size()) + " |");
        }
    return out;
}

// Number and text of every message slot; the third column is filled in by hand.
std::string message_key(int number) {
    const char* text = tev::message_text(number);
    // For any number but 7 this text counts as an empty slot, shown as "(no text)". Number 7 has
    // it as its real message.
    if (std::strcmp(text, "Unknown error !!") == 0 && number != 7) text = "";
    char key[160];
    std::snprintf(key, sizeof key, "| %d | %s%s%s |", number, *text ? "`" : "", *text ? text : "(no text)",
                  *text ? "`" : "");
    return key;
}

// A number without a stored meaning gets an empty last cell, which ends the row in "|  |";
// check_or_update() looks for that ending.
Lines message_block(const std::map<int, std::string>& meanings) {
    Lines out{"| No. | Text | What it means and the usual fix |", "|---|---|---|"};
    for (int n = 0; n < tev::MESSAGE_COUNT; ++n) {
        auto m = meanings.find(n);
        out.push_back(message_key(n) + " " + (m != meanings.end() ? m->second : "") + " |");
    }
    return out;
}

// The meaning column of each row of an existing message block, by number.
std::map<int, std::string> meanings_of(const Lines& block) {
    std::map<int, std::string> meanings;
    for (const std::string& line : block) {
        int n = -1;
        // The heading and the separator row have no number after the first bar and are passed
        // over.
        if (std::sscanf(line.c_str(), "| %d |", &n) != 1) continue;
        const std::string key = message_key(n);
        // A meaning is kept only while number and text both match the core, so a reworded message
        // does not inherit the old explanation. The size test leaves room for the space before the
        // meaning and the " |" after it.
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 3) continue;
        // In "| 3 | `x` | fix it |" the key takes 11 of 20 characters, so 6 are taken from
        // position 12: "fix it".
        meanings[n] = line.substr(key.size() + 1, line.size() - key.size() - 3);
    }
    return meanings;
}

// The backquoted words of one column of the tables in a section ("## title").
std::map<std::string, int> column_words(const Lines& lines, const std::string& title, int column) {
    std::map<std::string, int> words;
    bool inside = false;
    for (const std::string& line : lines) {
        // The next "## " heading ends the section. A "### " heading does not match, so tables
        // below it still count.
        if (line.rfind("## ", 0) == 0) inside = line == "## " + title;
        if (!inside || line.rfind("|", 0) != 0) continue;
        size_t from = 0;
        // Column 0 starts at the leading bar, and each step moves to the next one. A row with too
        // few bars is skipped.
        for (int c = 0; c < column && from != std::string::npos; ++c) from = line.find('|', from + 1);
        if (from == std::string::npos) continue;
        const size_t to = line.find('|', from + 1);
        const std::string cell = line.substr(from, to - from);
        // Backquotes are taken in pairs: after `a` the search goes on behind its closing quote, so
        // the text between two words is not taken for a word. An unpaired quote ends the cell.
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            const size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) break;
            // Counting, rather than just noting, lets the caller see a word named twice.
            ++words[cell.substr(open + 1, close - open - 1)];
            open = close;
        }
    }
    return words;
}

// Every name of the core's table appears once in the section's column, and no other.
int check_vocabulary(const std::string& path, const Lines& lines, const std::string& title, int column,
                     const std::vector<std::string>& names) {
    std::map<std::string, int> words = column_words(lines, title, column);
    int failures = 0;
    for (const std::string& name : names) {
        auto w = words.find(name);
        if (w == words.end() || w->second != 1) {
            std::cerr << path << ": section \"" << title << "\" names `" << name << "` "
                      << (w == words.end() ? 0 : w->second) << " times, not once\n";
            ++failures;
        }
        // Known names are taken out, whether their count was right or not, so what remains is
        // unknown to the core.
        if (w != words.end()) words.erase(w);
    }
    for (const auto& [word, count] : words) {
        std::cerr << path << ": section \"" << title << "\" names `" << word << "`, which the core does not know\n";
        ++failures;
    }
    return failures;
}

// `first` is the index after the opening marker and `last` that of the closing one: markers at 4
// and 7 give 5 and 7, and an empty block has both equal.
struct Block {
    std::string name;
    size_t first = 0, last = 0;  // lines strictly between the markers
};

// A file that cannot be opened gives no lines, just as an empty one does; check_or_update()
// reports both as unreadable.
Lines read_lines(const std::string& path) {
    std::ifstream in(path);
    Lines lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<Block> find_blocks(const Lines& lines) {
    std::vector<Block> blocks;
    const std::string open = "<!-- tables: ", close = "<!-- tables: end -->";
    for (size_t i = 0; i < lines.size(); ++i) {
        // The end marker begins with the same text as an opening one, so it has to be ruled out by
        // itself.
        if (lines[i].rfind(open, 0) != 0 || lines[i] == close) continue;
        Block b;
        // The name runs to the next space, so "<!-- tables: groups -->" gives "groups".
        b.name = lines[i].substr(open.size(), lines[i].find(' ', open.size()) - open.size());
        b.first = i + 1;
        size_t j = b.first;
        while (j < lines.size() && lines[j] != close) ++j;
        b.last = j;
        blocks.push_back(b);
        i = j;
    }
    return blocks;
}

bool generate(const std::string& name, const Lines& current, Lines& out) {
    if (name == "devices") out = device_block();
    else if (name == "groups") out = group_block();
    else if (name == "encodings") out = encoding_block();
    else if (name == "messages") out = message_block(meanings_of(current));
    else return false;
    return true;
}

// With no current block to draw on, messages are printed with an empty meaning column.
int print(const std::string& name) {
    Lines out;
    if (!generate(name, {}, out)) return 2;
    for (const std::string& line : out) std::cout << line << '\n';
    return 0;
}

int check_or_update(const std::string& path, bool update) {
    Lines lines = read_lines(path);
    if (lines.empty()) {
        std::cerr << path << ": cannot be read\n";
        return 1;
    }
    std::vector<Block> blocks = find_blocks(lines);
    int failures = 0;
    for (const char* wanted : {"devices", "groups", "encodings", "messages"}) {
        bool found = false;
        for (const Block& b : blocks) found |= b.name == wanted;
        if (!found) {
            std::cerr << path << ": no block \"<!-- tables: " << wanted << " -->\"\n";
            ++failures;
        }
    }
    Lines result;
    size_t copied = 0;
    for (const Block& b : blocks) {
        Lines current(lines.begin() + static_cast<long>(b.first), lines.begin() + static_cast<long>(b.last));
        Lines fresh;
        if (!generate(b.name, current, fresh)) {
            std::cerr << path << ":" << b.first << ": unknown block \"" << b.name << "\"\n";
            ++failures;
            continue;
        }
        result.insert(result.end(), lines.begin() + static_cast<long>(copied), lines.begin() + static_cast<long>(b.first));
        result.insert(result.end(), fresh.begin(), fresh.end());
        copied = b.last;
        if (b.name == "messages")
            for (size_t i = 2; i < fresh.size(); ++i)
                if (fresh[i].size() >= 4 && fresh[i].compare(fresh[i].size() - 4, 4, "|  |") == 0) {
                    std::cerr << path << ": message " << i - 2 << " has no meaning and fix\n";
                    ++failures;
                }
        if (fresh == current) continue;
        ++failures;
        std::cerr << path << ": the " << b.name << " block differs from the core's tables\n";
        for (size_t i = 0; i < std::max(fresh.size(), current.size()); ++i) {
            const std::string want = i < fresh.size() ? fresh[i] : "(nothing)";
            const std::string have = i < current.size() ? current[i] : "(nothing)";
            if (want == have) continue;
            std::cerr << "  line " << b.first + i + 1 << "\n    manual: " << have << "\n    tables: " << want << "\n";
            break;
        }
    }
    result.insert(result.end(), lines.begin() + static_cast<long>(copied), lines.end());
    std::vector<std::string> mnemonics, directives;
    for (const tev::mnemonic_row& m : tev::kMnemonics) mnemonics.push_back(m.name);
    for (const tev::directive_row& d : tev::kDirectives) directives.push_back(d.name);
    failures += check_vocabulary(path, lines, "Instructions", 1, mnemonics);
    failures += check_vocabulary(path, lines, "Directives", 0, directives);
    if (!update) {
        if (failures) std::cerr << "Run: manual_tables --update " << path << " (then fill in new meanings)\n";
        return failures ? 1 : 0;
    }
    std::ofstream out(path);
    for (const std::string& line : result) out << line << '\n';
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc == 2) return print(argv[1]);
    if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check_or_update(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--update") == 0) return check_or_update(argv[2], true);
    std::cerr << "usage: manual_tables devices | groups | encodings | messages | --check MANUAL | --update MANUAL\n";
    return 2;
} catch (const std::exception& e) {
    // An encoding that cannot be worked out means the tables and the encoder disagree.
    std::cerr << "manual_tables: " << e.what() << "\n";
    return 1;
}

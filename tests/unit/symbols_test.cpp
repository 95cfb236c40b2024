// The symbol table: one entry per name and kind, insertion rules, clearing and the entry limit.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace tev::test {
namespace {

// Checks the symbol table from its hash up to the two initialisers that fill it with built-in
// names. The table tests mostly make an entry, keep the returned pointer and compare it with what
// sym_lookup gives later, so entries have to stay at their address while others are added. Three
// ways of making an entry are told apart: sym_insert_new refuses an existing name and kind,
// sym_create adds another entry regardless, and sym_set changes the existing one or creates it.
// Tests that need built-in names use a whole asm_context, whose symbols member is the table under
// test.
TEST(SymbolHash, IsTheCodeSumModulo97) {
    EXPECT_EQ(sym_hash(""), 0);
    EXPECT_EQ(sym_hash("a"), 0);   // 97
    EXPECT_EQ(sym_hash("b"), 1);   // 98
    EXPECT_EQ(sym_hash("ab"), 1);  // 195
    // The order of the characters does not count, so different names can share a hash value and
    // the hash alone cannot identify a name.
    EXPECT_EQ(sym_hash("r12"), sym_hash("r21"));
    // 127 times 122 is 15494, and 15494 - 159 * 97 leaves 71. A sum kept in a single byte would
    // wrap to 134 and give 37, so this row needs the wide sum.
    EXPECT_EQ(sym_hash(std::string(127, 'z').c_str()), 71);  // 15494
}

TEST(SymbolTable, LooksUpByNameAndKind) {
    symbol_table t;
    symbol* label = t.sym_insert_new("add", SYM_VARIABLE, SV_LABEL, 1);
    ASSERT_NE(label, nullptr);
    label->value = 0x42;
    // The kind is part of the key, so the same name goes in a second time without counting as a
    // duplicate.
    symbol* mnemonic = t.sym_insert_new("add", SYM_MNEMONIC, 0x0C00, 0);
    ASSERT_NE(mnemonic, nullptr);
    EXPECT_NE(label, mnemonic);

    EXPECT_EQ(t.sym_lookup("add", SYM_VARIABLE), label);
    EXPECT_EQ(t.sym_lookup("add", SYM_MNEMONIC), mnemonic);
    EXPECT_EQ(t.sym_lookup("add", SYM_REGISTER), nullptr);
    EXPECT_EQ(t.sym_lookup("ADD", SYM_MNEMONIC), nullptr);  // names compare byte for byte
    // A prefix of a stored name must miss, so the comparison has to include the end of the string.
    EXPECT_EQ(t.sym_lookup("ad", SYM_MNEMONIC), nullptr);
    EXPECT_EQ(t.sym_lookup("add", SYM_VARIABLE)->value, 0x42);
    EXPECT_EQ(t.sym_lookup("add", SYM_MNEMONIC)->info, 0x0C00);
    EXPECT_EQ(t.size(), 2u);
}

TEST(SymbolTable, InsertNewRefusesADuplicateAndKeepsTheEntry) {
    symbol_table t;
    symbol* first = t.sym_insert_new("loop", SYM_VARIABLE, SV_LABEL, 1);
    ASSERT_NE(first, nullptr);
    first->value = 7;
    // The refused call passes SV_SET where the entry holds SV_LABEL, so the info check below would
    // show a call that overwrote the entry before failing.
    EXPECT_EQ(t.sym_insert_new("loop", SYM_VARIABLE, SV_SET, 1), nullptr);
    symbol* again = t.sym_lookup("loop", SYM_VARIABLE);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->info, SV_LABEL);
    EXPECT_EQ(again->value, 7);
    EXPECT_EQ(t.size(), 1u);
}

// Lookups that were just answered must not hide what changed since: a newer entry of
// the same name and kind, another kind of the same name, an emptied table.
TEST(SymbolTable, TheNewestEntryIsFoundRightAfterTheOldOne) {
    symbol_table t;
    // sym_create does not look for an existing entry. That is why this test can hold two entries
    // for one name and kind, which sym_insert_new would refuse.
    symbol* first = t.sym_create("acc", SYM_VARIABLE, SV_SET, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(t.sym_lookup("acc", SYM_VARIABLE), first);
    // Asking twice gives a remembered answer the chance to be used before the second entry is
    // created.
    ASSERT_EQ(t.sym_lookup("acc", SYM_VARIABLE), first);
    symbol* second = t.sym_create("acc", SYM_VARIABLE, SV_EQU, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(t.sym_lookup("acc", SYM_VARIABLE), second);
    // This miss comes just before the macro is created. Remembering it as "absent" would make the
    // next macro lookup fail.
    EXPECT_EQ(t.sym_lookup("acc", SYM_MACRO), nullptr);
    symbol* macro = t.sym_create("acc", SYM_MACRO, 0, 1);
    EXPECT_EQ(t.sym_lookup("acc", SYM_MACRO), macro);
    EXPECT_EQ(t.sym_lookup("acc", SYM_VARIABLE), second);
    // Same length and same first two letters as the name just found, so the whole name must be
    // compared even right after a hit.
    EXPECT_EQ(t.sym_lookup("acb", SYM_VARIABLE), nullptr);
    t.sym_clear();
    EXPECT_EQ(t.sym_lookup("acc", SYM_VARIABLE), nullptr);
    EXPECT_EQ(t.sym_lookup("acc", SYM_MACRO), nullptr);
}

// A name of at most eight characters as sym_lookup_word takes it.
uint64_t word(const char* name) {
    uint64_t w = 0;
    std::memcpy(&w, name, std::strlen(name));
    return w;
}

// A name given as one word finds what the name finds, the newest entry too, and never
// an entry of another kind or another name.
TEST(SymbolTable, WordLookupsFindWhatNameLookupsFind) {
    symbol_table t;
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), nullptr);
    symbol* first = t.sym_create("ldi", SYM_MNEMONIC, 1, 1);
    symbol* eight = t.sym_create("abcdefgh", SYM_MNEMONIC, 2, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), first);
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), first);
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_VARIABLE), nullptr);
    EXPECT_EQ(t.sym_lookup_word(word("ld"), SYM_MNEMONIC), nullptr);
    EXPECT_EQ(t.sym_lookup_word(word("abcdefgh"), SYM_MNEMONIC), eight);
    symbol* second = t.sym_create("ldi", SYM_MNEMONIC, 3, 1);
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), second);
    t.sym_clear();
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), nullptr);
    symbol* again = t.sym_create("ldi", SYM_MNEMONIC, 4, 1);
    EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), again);
}

// A word keeps what it is not until an entry of that kind is made: a macro's name met as
// a mnemonic, a label's name met before its definition. Many words share the sets of the
// cache of words and are each found as what they are.
TEST(SymbolTable, WordLookupsKnowWhatAWordIsNotUntilItIs) {
    symbol_table t;
    symbol* ldi = t.sym_create("ldi", SYM_MNEMONIC, 1, 1);
    ASSERT_NE(ldi, nullptr);
    for (const int kind : {SYM_MACRO, SYM_VARIABLE, SYM_REGISTER}) {
        EXPECT_EQ(t.sym_lookup_word(word("blink"), SYM_MNEMONIC), nullptr) << kind;
        EXPECT_EQ(t.sym_lookup_word(word("blink"), kind), nullptr) << kind;
        EXPECT_EQ(t.sym_lookup_word(word("blink"), kind), nullptr) << kind;
        // An entry of another kind for another name keeps what is known.
        ASSERT_NE(t.sym_create("other", SYM_VARIABLE, SV_LABEL, 1), nullptr);
        EXPECT_EQ(t.sym_lookup_word(word("blink"), kind), nullptr) << kind;
        symbol* made = t.sym_create("blink", kind, 0, 1);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(t.sym_lookup_word(word("blink"), kind), made) << kind;
        EXPECT_EQ(t.sym_lookup_word(word("blink"), SYM_MNEMONIC), nullptr) << kind;
        EXPECT_EQ(t.sym_lookup_word(word("ldi"), SYM_MNEMONIC), ldi) << kind;
        t.sym_clear();
        ldi = t.sym_create("ldi", SYM_MNEMONIC, 1, 1);
    }

    constexpr int WORDS = 2000;
    std::vector<std::string> names;
    std::vector<symbol*> made;
    char text[16];
    for (int i = 0; i < WORDS; ++i) {
        std::snprintf(text, sizeof text, "w%d", i);
        names.push_back(text);
        made.push_back(t.sym_create(names.back().c_str(), i % 2 ? SYM_MACRO : SYM_MNEMONIC, i, 1));
    }
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < WORDS; ++i) {
            const int at = round == 1 ? WORDS - 1 - i : i;
            const int kind = at % 2 ? SYM_MACRO : SYM_MNEMONIC;
            EXPECT_EQ(t.sym_lookup_word(word(names[at].c_str()), kind), made[at]) << names[at];
            EXPECT_EQ(t.sym_lookup_word(word(names[at].c_str()), kind == SYM_MACRO ? SYM_MNEMONIC : SYM_MACRO), nullptr)
                << names[at];
        }
}

// A second pass meets the definitions in the order the first made them; each finds
// its own entry, and a name that got a newer entry is found as that one afterwards.
// Enough names follow the newer entry that the cache of recent lookups forgets it.
TEST(SymbolTable, DefinitionsMetAgainInOrderFindTheirNewestEntries) {
    symbol_table t;
    constexpr int NAMES = 3000, LATER = 20000;
    auto name = [](const char* prefix, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%d", prefix, i);
        return std::string(text);
    };
    std::vector<symbol*> first;
    for (int i = 0; i < NAMES; ++i) {
        first.push_back(t.sym_insert_new(name("n", i).c_str(), SYM_VARIABLE, SV_LABEL, 1));
        ASSERT_NE(first.back(), nullptr);
    }
    symbol* newer = t.sym_create("n100", SYM_VARIABLE, SV_SET, 1);
    ASSERT_NE(newer, nullptr);
    for (int i = 0; i < LATER; ++i) ASSERT_NE(t.sym_insert_new(name("m", i).c_str(), SYM_VARIABLE, SV_LABEL, 1), nullptr);

    for (int i = 0; i < NAMES; ++i) {
        const std::string n = name("n", i);
        EXPECT_EQ(t.sym_insert_new(n.c_str(), SYM_VARIABLE, SV_LABEL, 1), nullptr) << n;
        EXPECT_EQ(t.sym_lookup(n.c_str(), SYM_VARIABLE), i == 100 ? newer : first[static_cast<size_t>(i)]) << n;
    }
    EXPECT_EQ(t.size(), static_cast<size_t>(NAMES + 1 + LATER));
}

// More names than a block of entries holds, and than the cells hold before they move
// to huge pages: every entry stays where it was made, under its name, with its value.
TEST(SymbolTable, ManyNamesKeepTheirEntriesAsTheTableGrows) {
    symbol_table t;
    constexpr int NAMES = 150000;
    std::vector<symbol*> made;
    made.reserve(NAMES);
    char text[16];
    for (int i = 0; i < NAMES; ++i) {
        std::snprintf(text, sizeof text, "x%d", i);
        symbol* s = t.sym_insert_new(text, SYM_VARIABLE, SV_LABEL, 1);
        ASSERT_NE(s, nullptr) << text;
        s->value = i;
        made.push_back(s);
    }
    for (int i = 0; i < NAMES; ++i) {
        std::snprintf(text, sizeof text, "x%d", i);
        const symbol* s = t.sym_lookup(text, SYM_VARIABLE);
        ASSERT_EQ(s, made[static_cast<size_t>(i)]) << text;
        ASSERT_STREQ(s->name, text);
        ASSERT_EQ(s->value, i);
    }
    EXPECT_EQ(t.size(), static_cast<size_t>(NAMES));
}

// A large table doubles where it lies, filing every key again. Keys of chosen hashes
// (the table files a key by the hash it is given) lie in runs of eight, one run every 32
// cells: in some of the eight shifts of the runs, the top run wraps past the end of the
// doubled table. Right after the doubling every key is found.
TEST(SymbolTable, KeysWrappingPastTheEndAreFoundAfterADoubling) {
    constexpr uint32_t RUNS = 4096, RUN = 8, APART = 32;
    for (uint32_t shift = 0; shift < APART; shift += APART / 8) {
        symbol_table t;
        std::vector<std::pair<std::string, uint32_t>> keys;
        char text[16];
        for (uint32_t r = 0; r < RUNS; ++r)
            for (uint32_t k = 0; k < RUN; ++k) {
                std::snprintf(text, sizeof text, "k%zu", keys.size());
                keys.emplace_back(text, r * APART + shift);
            }
        std::vector<symbol*> made;
        for (const auto& [name, hash] : keys) {
            made.push_back(t.sym_insert_new(name.c_str(), SYM_VARIABLE, SV_LABEL, 1, hash));
            ASSERT_NE(made.back(), nullptr) << name;
        }
        // Half the cells are in use: one more name doubles the table.
        ASSERT_NE(t.sym_insert_new("last", SYM_VARIABLE, SV_LABEL, 1), nullptr);
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_EQ(t.sym_lookup(keys[i].first.c_str(), SYM_VARIABLE, keys[i].second), made[i])
                << keys[i].first << " shift " << shift;
    }
}

// Names of several kinds as a run files them: labels and constants, macros and registers,
// some names under two kinds, and some that get a newer entry of their kind.
struct filed {
    std::string name;
    int kind;
    symbol* entry;
};

bool file_names(symbol_table& t, std::vector<filed>& made, const char* prefix, int count) {
    static constexpr int KINDS[] = {SYM_VARIABLE, SYM_VARIABLE, SYM_VARIABLE, SYM_VARIABLE, SYM_MACRO, SYM_REGISTER};
    char text[24];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "%s%d", prefix, i);
        const int kind = KINDS[i % std::size(KINDS)];
        symbol* s = t.sym_insert_new(text, kind, SV_LABEL, 1);
        if (!s) return false;
        s->value = i;
        const size_t own = made.size();
        made.push_back(filed {text, kind, s});
        if (i % 7 == 0) {
            const int other = kind == SYM_VARIABLE ? SYM_MACRO : SYM_VARIABLE;
            if (!(s = t.sym_create(text, other, SV_EQU, 1))) return false;
            made.push_back(filed {text, other, s});
        }
        if (i % 97 == 0) {
            if (!(made[own].entry = t.sym_create(text, kind, SV_SET, 1))) return false;
        }
    }
    return true;
}

// The first filed name that the table does not find as filed, or an absent one it finds.
const char* first_miss(symbol_table& t, const std::vector<filed>& made) {
    for (const filed& f : made) {
        if (t.sym_lookup(f.name.c_str(), f.kind) != f.entry) return f.name.c_str();
        if (f.name.size() <= 8 && t.sym_lookup_word(word(f.name.c_str()), f.kind) != f.entry) return f.name.c_str();
        if (t.sym_lookup(f.name.c_str(), SYM_FUNCTION)) return f.name.c_str();
    }
    char text[24];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(text, sizeof text, "none%d", i);
        for (const int kind : {SYM_VARIABLE, SYM_MACRO, SYM_REGISTER})
            if (t.sym_lookup(text, kind)) return "an absent name";
    }
    return nullptr;
}

// Pages the process has mapped: a process forked while the index was kept from forks has
// all the others, so it has as many fewer as the index takes.
size_t mapped_bytes() {
    char text[64] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? std::strtoull(text, nullptr, 10) * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Runs `check` in a forked process; its status as waitpid gives it.
int in_child(const std::function<int()>& check) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 90;
        try {
            code = check();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return status;
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// A process forked while the index is kept from forks has the entries but not the index;
// rebuilt, the index finds, refuses, sets and files names as the parent's would, and grows
// on from there. A process forked once the index is shared again needs no rebuild.
TEST(SymbolTable, AProcessForkedWithoutTheIndexRebuildsIt) {
    struct fork_case {
        const char* what;
        int before;  // names filed before the index is kept from forks
        int while_kept;
        bool mapped;  // the values' index lies in pages of its own
    };
    static constexpr fork_case CASES[] = {
        {"empty", 0, 0, false},
        {"small", 300, 100, false},
        {"grown into its room while kept", 15000, 40000, true},
        {"large", 80000, 10000, true},
    };
    for (const fork_case& c : CASES) {
        SCOPED_TRACE(c.what);
        symbol_table t;
        std::vector<filed> made;
        ASSERT_TRUE(file_names(t, made, "v", c.before));
        t.sym_keep_index_from_forks(true);
        ASSERT_TRUE(file_names(t, made, "k", c.while_kept));
        size_t values = 0;
        for (const filed& f : made) values += f.kind == SYM_VARIABLE;
        const size_t parent_bytes = mapped_bytes();

        const int rebuilt = in_child([&] {
            // At most half an index's cells are used, a cell has a hash and a number.
            if (c.mapped && mapped_bytes() + values * 2 * 8 > parent_bytes) return 1;
            t.sym_rebuild_index();
            if (const char* miss = first_miss(t, made)) return std::fprintf(stderr, "missed %s\n", miss), 2;
            for (const filed& f : made)
                if (t.sym_insert_new(f.name.c_str(), f.kind, SV_LABEL, 1)) return 3;
            const filed& some = made.empty() ? filed {"", 0, nullptr} : made[made.size() / 2];
            if (some.entry) {
                if (t.sym_set(some.name.c_str(), some.kind, SV_EQU_TWICE, 1) != some.entry) return 4;
                if (some.entry->info != SV_EQU_TWICE) return 4;
            }
            // More new names than either part holds: each doubles at least once.
            if (!file_names(t, made, "c", static_cast<int>(made.size() * 5 / 4) + 2000)) return 5;
            if (const char* miss = first_miss(t, made)) return std::fprintf(stderr, "missed %s\n", miss), 6;
            return 0;
        });
        EXPECT_EQ(rebuilt, 0) << describe(rebuilt);

        t.sym_keep_index_from_forks(false);
        ASSERT_TRUE(file_names(t, made, "p", 3000));
        const int shared = in_child([&] {
            if (const char* miss = first_miss(t, made)) return std::fprintf(stderr, "missed %s\n", miss), 2;
            return 0;
        });
        EXPECT_EQ(shared, 0) << describe(shared);
        EXPECT_EQ(first_miss(t, made), nullptr);
    }
}

TEST(SymbolTable, SetChangesOnlyInfo) {
    symbol_table t;
    static const char kName[] = "count";
    symbol* s = t.sym_insert_new(kName, SYM_VARIABLE, SV_EQU, 0);
    ASSERT_NE(s, nullptr);
    s->value = -5;
    // The last argument asks for a copied name, but the entry exists already: its name pointer and
    // its owns_name of 0 must both survive, or a static string would later count as owned.
    symbol* same = t.sym_set("count", SYM_VARIABLE, SV_EQU_TWICE, 1);
    EXPECT_EQ(same, s);
    EXPECT_EQ(s->info, SV_EQU_TWICE);
    EXPECT_EQ(s->value, -5);
    EXPECT_EQ(s->owns_name, 0);
    // Both sides are character pointers, so this compares addresses and not text.
    EXPECT_EQ(s->name, kName);
    EXPECT_EQ(t.size(), 1u);

    // An absent entry is created as sym_create would.
    symbol* fresh = t.sym_set("other", SYM_VARIABLE, SV_SET, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->info, SV_SET);
    EXPECT_EQ(t.sym_lookup("other", SYM_VARIABLE), fresh);
    EXPECT_EQ(t.size(), 2u);
}

TEST(SymbolTable, CopiesTheNameOnlyWhenAsked) {
    symbol_table t;
    char buffer[16];
    std::strcpy(buffer, "temp");
    // The last argument decides about the name: 1 makes the table copy it and sets owns_name, 0
    // makes it keep the caller's pointer, which must then outlive the entry.
    symbol* copied = t.sym_insert_new(buffer, SYM_REGISTER, 16, 1);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->owns_name, 1);
    // Reusing the caller's buffer would rename the entry to "xxxx" if the table had stored the
    // pointer.
    std::strcpy(buffer, "xxxx");
    EXPECT_EQ(t.sym_lookup("temp", SYM_REGISTER), copied);
    EXPECT_STREQ(copied->name, "temp");

    // Static storage keeps the uncopied name valid for as long as the table can refer to it.
    static const char kBuiltin[] = "nop";
    symbol* kept = t.sym_insert_new(kBuiltin, SYM_MNEMONIC, 0, 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->owns_name, 0);
    EXPECT_EQ(kept->name, kBuiltin);
}

// Copies of every length, enough of them to fill many blocks of copies, among names
// far longer than a line holds: each keeps its bytes whatever was copied after it.
TEST(SymbolTable, KeepsEveryCopiedNameIntact) {
    symbol_table t;
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i) {
        // The number makes each name unique and the padding varies the length: i = 0 gives "n0"
        // with 2 characters, i = 19999 gives six characters plus 39 of padding, 45 in all.
        std::string name(1, 'n');
        name += std::to_string(i);
        name.append(static_cast<size_t>(i % 40), 'x');
        names.push_back(name);
    }
    // These four names differ in length alone, so each is a prefix of the longer ones. The first
    // three lie one below, on and one above 16384.
    for (size_t length : {16383u, 16384u, 16385u, 70000u}) names.push_back(std::string(length, 'L'));
    names.push_back("after_the_long_ones");
    for (const std::string& name : names) {
        std::string scratch = name;
        ASSERT_NE(t.sym_insert_new(scratch.c_str(), SYM_VARIABLE, SV_LABEL, 1), nullptr) << name.size();
        // The temporary is overwritten at once, so an entry that pointed into it would not pass
        // the comparison below.
        scratch.assign(scratch.size(), '?');
    }
    // Checking waits until every name is stored. A check straight after each insertion would miss
    // a copy damaged by a later one.
    for (const std::string& name : names) {
        const symbol* s = t.sym_lookup(name.c_str(), SYM_VARIABLE);
        ASSERT_NE(s, nullptr) << name.substr(0, 24) << " (" << name.size() << ")";
        EXPECT_EQ(std::string(s->name), name);
    }
    // The table fills again after it is emptied.
    t.sym_clear();
    ASSERT_NE(t.sym_insert_new("again", SYM_VARIABLE, SV_LABEL, 1), nullptr);
    EXPECT_STREQ(t.sym_lookup("again", SYM_VARIABLE)->name, "again");
}

// The built-in names live in the same table as the user's symbols, so sym_clear removes both. One
// name of each built-in kind is looked up afterwards, and the initialisers have to run again
// before the next use.
TEST(SymbolTable, ClearEmptiesEverythingAndTheTableFillsAgain) {
    auto ctx = std::make_unique<asm_context>();
    ASSERT_EQ(expr_init_functions(*ctx), ST_OK);
    ASSERT_EQ(instr_table_init(*ctx), ST_OK);
    symbol_table& t = ctx->symbols;
    ASSERT_NE(t.sym_insert_new("main", SYM_VARIABLE, SV_LABEL, 1), nullptr);
    t.sym_clear();
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.sym_lookup("main", SYM_VARIABLE), nullptr);
    EXPECT_EQ(t.sym_lookup("add", SYM_MNEMONIC), nullptr);
    EXPECT_EQ(t.sym_lookup("pc", SYM_VARIABLE), nullptr);
    EXPECT_EQ(t.sym_lookup("r0", SYM_REGISTER), nullptr);
    EXPECT_EQ(t.sym_lookup("high", SYM_FUNCTION), nullptr);
    EXPECT_EQ(t.sym_lookup(".equ", SYM_DIRECTIVE), nullptr);

    // A following run starts from the built-in names again.
    EXPECT_EQ(expr_init_functions(*ctx), ST_OK);
    EXPECT_EQ(instr_table_init(*ctx), ST_OK);
    EXPECT_NE(t.sym_lookup("add", SYM_MNEMONIC), nullptr);
    // Rebuilding brings back built-in names but no symbol of the run before.
    EXPECT_EQ(t.sym_lookup("main", SYM_VARIABLE), nullptr);
}

TEST(SymbolTable, CreationFailsPastTheLimit) {
    symbol_table t;
    // The limit counts entries: "a" and "b" fill the table, and all three ways of creating "c"
    // must then return null.
    t.limit = 2;
    symbol* a = t.sym_insert_new("a", SYM_VARIABLE, SV_SET, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(t.sym_create("b", SYM_VARIABLE, SV_SET, 1), nullptr);
    EXPECT_EQ(t.sym_create("c", SYM_VARIABLE, SV_SET, 1), nullptr);
    EXPECT_EQ(t.sym_insert_new("c", SYM_VARIABLE, SV_SET, 1), nullptr);
    EXPECT_EQ(t.sym_set("c", SYM_VARIABLE, SV_SET, 1), nullptr);
    EXPECT_EQ(t.sym_lookup("c", SYM_VARIABLE), nullptr);
    // An existing entry is still found and changed: nothing is allocated for it.
    EXPECT_EQ(t.sym_set("a", SYM_VARIABLE, SV_EQU, 1), a);
    EXPECT_EQ(a->info, SV_EQU);
    EXPECT_EQ(t.size(), 2u);
}

TEST(SymbolTable, InitialisersReportAFailedCreationAs8) {
    auto ctx = std::make_unique<asm_context>();
    ctx->symbols.limit = 5;
    // A full table is reported with the same status as a duplicate name, so a caller cannot tell
    // the two apart by this code.
    EXPECT_EQ(expr_init_functions(*ctx), ST_DUPLICATE);
    // The size stops exactly at the limit, so the failing insertion left nothing half added.
    EXPECT_EQ(ctx->symbols.size(), 5u);

    auto ctx2 = std::make_unique<asm_context>();
    ctx2->symbols.limit = 100;
    EXPECT_EQ(instr_table_init(*ctx2), ST_DUPLICATE);
    // The entries made before the failure stay.
    EXPECT_EQ(ctx2->symbols.size(), 100u);
    EXPECT_NE(ctx2->symbols.sym_lookup("add", SYM_MNEMONIC), nullptr);
}

}  // namespace
}  // namespace tev::test

// The symbol table: every name the assembler knows, one entry per name and kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tev {

enum : int16_t {
    SYM_MACRO = 2,
    SYM_VARIABLE = 3,
    SYM_FUNCTION = 4,
    SYM_MNEMONIC = 5,
    SYM_REGISTER = 6,
    SYM_DIRECTIVE = 7,
    SYM_KIND_LIMIT = 8
};

// Sub-kinds of SYM_VARIABLE, kept in `info`.
enum : int16_t { SV_SET = 0, SV_EQU = 1, SV_EQU_TWICE = 2, SV_EQU_TWICE_SEEN = 3, SV_LABEL = 4, SV_PC = 20 };

struct mnemonic_row;

// 32 bytes: a table of labels stays dense, and lookups touch few cache lines.
struct symbol {
    // Wide enough for a macro body position anywhere in the body file.
    int32_t info = 0;
    int16_t owns_name = 0;
    int16_t kind = 0;
    int32_t value = 0;
    // The hash of name and kind the table files the entry under, so that an index made
    // anew need not read the names.
    uint32_t key = 0;
    // The table's own copy when owns_name is set; it lives as long as the entry.
    const char* name = nullptr;
    // SYM_MNEMONIC: the instruction's row, so no lookup by code is needed.
    const mnemonic_row* row = nullptr;
};
static_assert(sizeof(symbol) == 32);

// Bucket of a name as the table's hash defines it (sum of the codes modulo 97).
int sym_hash(const char* name);

// The hash the table files a name under; the tokenizer computes it while it
// scans a name, so a lookup with a token's hash does not read the name twice.
constexpr uint32_t NAME_HASH_SEED = 2166136261u;
constexpr uint32_t name_hash_step(uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
uint32_t sym_name_hash(const char* name);

class symbol_table {
public:
    symbol* sym_lookup(const char* name, int kind) { return sym_lookup(name, kind, sym_name_hash(name)); }
    // `hash` must be sym_name_hash(name).
    symbol* sym_lookup(const char* name, int kind, uint32_t hash);
    symbol* sym_insert_new(const char* name, int kind, int info, int owns_name) {
        return sym_insert_new(name, kind, info, owns_name, sym_name_hash(name));
    }
    symbol* sym_insert_new(const char* name, int kind, int info, int owns_name, uint32_t hash);
    symbol* sym_set(const char* name, int kind, int info, int owns_name) {
        return sym_set(name, kind, info, owns_name, sym_name_hash(name));
    }
    symbol* sym_set(const char* name, int kind, int info, int owns_name, uint32_t hash);
    symbol* sym_create(const char* name, int kind, int info, int owns_name) {
        return sym_create(name, kind, info, owns_name, sym_name_hash(name));
    }
    symbol* sym_create(const char* name, int kind, int info, int owns_name, uint32_t hash);
    void sym_clear();
    // sym_lookup of a name of at most eight characters given as one word (its bytes in
    // order, zero bytes behind it). The few names met on most lines are kept by their
    // word, and skip the hash and the table; so are the kinds a word is not, such as a
    // macro's name looked up as a mnemonic.
    [[gnu::always_inline]] symbol* sym_lookup_word(uint64_t word, int kind) {
        const word_entry* const set = &words_[word_set(word) * WORD_WAYS];
        const word_entry& e = set[set[0].word == word ? 0 : 1];
        if (e.word == word) {
            if (e.entry && e.entry->kind == kind) return e.entry;
            if (static_cast<unsigned>(kind) < SYM_KIND_LIMIT && (e.absent >> kind & 1)) return nullptr;
        }
        return lookup_word(word, kind);
    }
    // Starts bringing in the cell where a name of `kind` is filed (by its name hash), so
    // that a definition met a little later does not wait for it.
    void sym_prefetch(int kind, uint32_t hash) const;
    size_t size() const { return count_; }

    // While on, the index (not the entries) is left out of processes forked from this
    // one, so that names filed after a fork copy none of its pages. Such a process calls
    // sym_rebuild_index before it touches the table. Off: forks get the index again.
    void sym_keep_index_from_forks(bool on);
    // In a process forked while the index was kept from forks: a fresh index of every
    // entry, which then finds, files and sets names as the one it stands for did. The old
    // index's ranges are not there, so they are let go of, not unmapped. Throws bad_alloc.
    void sym_rebuild_index();

    // Entries allowed before creation fails as if memory ran out (0: no limit).
    size_t limit = 0;

private:
    // Memory straight from the system, zeroed: a large run is given huge pages, so that
    // a table of many names takes few page faults and lookups few address-translation
    // misses. Given back whole.
    class pages {
    public:
        pages() = default;
        // Throws bad_alloc. `huge`: the run is large and used whole.
        pages(size_t bytes, bool huge);
        pages(pages&& other) noexcept : at_(other.at_), bytes_(other.bytes_) { other.at_ = nullptr; }
        pages& operator=(pages&& other) noexcept;
        ~pages();
        template <typename T> T* as() const { return static_cast<T*>(at_); }
        // Mapped pages only: heap memory shares its pages with other allocations.
        void keep_from_forks(bool on) const;
        // Forgets pages that a fork left out, without unmapping: another mapping may lie
        // there by now. Heap memory was forked with the rest and is given back.
        void let_go();

    private:
        void* at_ = nullptr;
        size_t bytes_ = 0;
    };

    // Open addressing over (name, kind): a slot holds the key's hash and 1 + the
    // record's number (0: free); at most half the cells are used, so lookups stay short
    // however many names a source defines, and a new name mostly finds its first cell free.
    struct slot {
        uint32_t hash;
        uint32_t record;
    };
    // Values (labels, constants, variables) are filed apart from the vocabulary,
    // so that the names every line looks up stay in a small table of their own.
    struct part {
        pages cell_pages;
        slot* cells = nullptr;
        size_t size = 0;  // cells, a power of two (0: none yet)
        size_t used = 0;
        // Cells that cell_pages has room for: a large table doubles where it lies, so
        // that its memory is touched once, not once for every size it passes through.
        size_t room = 0;
        // A bit a cell, set in the cells used: a table of many names is far larger than
        // the caches, its bits are not. Cells are never freed, so a key whose first cell
        // is free was never filed, and a new name goes there without a probe.
        pages taken_pages;
        uint64_t* taken = nullptr;
        bool is_taken(size_t cell) const { return taken[cell / 64] >> (cell % 64) & 1; }
        void take(size_t cell) { taken[cell / 64] |= uint64_t {1} << (cell % 64); }
    };
    part& part_of(int kind) { return parts_[kind == SYM_VARIABLE ? 1 : 0]; }
    size_t find(const part& p, const char* name, int kind, uint32_t hash) const;
    void grow(part& p);
    void grow_in_place(part& p);
    // Every index mapping, made now or later, follows sym_keep_index_from_forks.
    pages index_pages(size_t bytes, bool huge) const;
    void map_cells(part& p, size_t room) const;
    bool index_kept_ = false;

    // The entries found or made last, by key hash: a source uses a name again within a
    // few lines (a loop's label, a step's constant), and the cache is found in the
    // first-level cache where a table of many labels is not. An entry made for a key
    // replaces the one its slot here holds, so a hit is always the newest entry.
    struct recent {
        uint32_t hash = 0;
        uint32_t record = 0;  // the entry's number
        symbol* entry = nullptr;
    };
    static constexpr size_t RECENT_COUNT = 2048;
    recent recent_[RECENT_COUNT];

    // Entries by the word of their name, two a set (the one found or made last first), so
    // that two words met on most lines do not drive each other out; forgotten when a name
    // gets a second entry. A word also keeps the kinds it was looked up as and is not,
    // forgotten when an entry of such a kind is made (values are never kept so: labels are
    // made all the time).
    struct word_entry {
        uint64_t word = 0;
        symbol* entry = nullptr;
        uint32_t absent = 0;  // a bit a kind
    };
    static constexpr int WORD_SET_BITS = 8;
    static constexpr size_t WORD_WAYS = 2;  // sym_lookup_word looks at both
    static size_t word_set(uint64_t word) { return (word * 0x9E3779B97F4A7C15ull) >> (64 - WORD_SET_BITS); }
    word_entry words_[(size_t {1} << WORD_SET_BITS) * WORD_WAYS];
    bool words_know_absent_ = false;
    symbol* lookup_word(uint64_t word, int kind);
    void forget_words();

    // The second pass defines its names in the order the first one made them: a
    // definition tries the entry after the one the last definition found before the
    // table, whose cells a source of many names spreads far beyond the caches. Only
    // while no key has a second entry, so that a name's one entry is the one found.
    size_t next_defined_ = 0;
    bool taken_over_ = false;
    // The entry a definition's lookup finds, as sym_lookup would; on a miss the free
    // cell the key's probe ended at, if it probed.
    symbol* find_defined(const char* name, int kind, uint32_t hash, size_t& free_cell);
    // A new entry, filed at `cell` when that is the key's free cell and the table
    // does not grow first (NO_CELL: probed for).
    static constexpr size_t NO_CELL = SIZE_MAX;
    symbol* create(const char* name, int kind, int info, int owns_name, uint32_t name_hash, size_t cell);

    // A copy of name that lasts until sym_clear; throws bad_alloc.
    const char* keep_name(const char* name);

    // Entries in blocks that never move, so an entry's address lasts until sym_clear. The
    // first block is small and takes the last places of its range: a small run needs no
    // more, and each block after it is one huge page.
    static constexpr int RECORD_BLOCK_BITS = 16;
    static constexpr size_t RECORD_BLOCK = size_t {1} << RECORD_BLOCK_BITS;
    static constexpr size_t FIRST_RECORDS = 4096;
    static constexpr size_t RECORD_SKIP = RECORD_BLOCK - FIRST_RECORDS;
    symbol& record(size_t i) const {
        const size_t at = i + RECORD_SKIP;
        return *reinterpret_cast<symbol*>(record_starts_[at >> RECORD_BLOCK_BITS] +
                                          (at & (RECORD_BLOCK - 1)) * sizeof(symbol));
    }
    void add_record_block();
    std::vector<pages> record_blocks_;
    // Where place 0 of each block's range would lie.
    std::vector<uintptr_t> record_starts_;
    size_t count_ = 0;
    part parts_[2];
    // Name copies, packed one after another into blocks that never move.
    std::vector<pages> name_blocks_;
    size_t name_room_ = 0;  // bytes left at the end of the last block
    char* name_next_ = nullptr;
};

}  // namespace tev

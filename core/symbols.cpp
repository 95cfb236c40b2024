// The symbol table: every name the assembler knows, one entry per name and kind.
#include "symbols.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tev {

// Adding the codes ignores their order, so "ab" and "ba" share a bucket: 97 + 98 = 195, and 195 %
// 97 = 1. The table's own slots are chosen by sym_name_hash() instead.
int sym_hash(const char* name) {
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) sum += *p;
    return static_cast<int>(sum % 97);
}

// Reads bytes as unsigned, so a character above 127 hashes alike whether char is signed or not. An
// empty name gives the seed.
uint32_t sym_name_hash(const char* name) {
    uint32_t h = NAME_HASH_SEED;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = name_hash_step(h, *p);
    return h;
}

namespace {

// Names are short: a loop in place beats a call.
bool same_name(const char* a, const char* b) {
    for (; *a == *b; ++a, ++b)
        if (*a == '\0') return true;
    return false;
}

// A name filed under several kinds gets a slot hash per kind.
uint32_t key_hash(uint32_t name_hash, int kind) { return name_hash ^ (static_cast<uint32_t>(kind) * 0x9E3779B9u); }

constexpr size_t HUGE_PAGE = size_t {2} << 20;
// Cells from this size on: a page fault for each of their pages costs more than the
// part of a huge page they leave unused.
constexpr size_t HUGE_CELLS = HUGE_PAGE / 4;
// Smaller runs come from the heap.
constexpr size_t MAPPED_FROM = 256 * 1024;
constexpr size_t PAGE = 4096;
// A large table's room, in multiples of its size when it got the room.
constexpr size_t CELL_ROOM = 64;

}  // namespace

symbol_table::pages::pages(size_t bytes, bool huge) {
    if (bytes < MAPPED_FROM) {
        at_ = std::calloc(bytes, 1);
        if (!at_) throw std::bad_alloc();
        bytes_ = bytes;
        return;
    }
    // Huge pages come only in whole ones on their own boundaries: one more is mapped, and
    // the ends outside the aligned run are given back.
    const size_t unit = huge ? HUGE_PAGE : PAGE;
    bytes = (bytes + unit - 1) & ~(unit - 1);
    const size_t mapped = huge ? bytes + HUGE_PAGE : bytes;
    void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    if (huge) {
        char* const start = static_cast<char*>(at);
        const uintptr_t skip = (HUGE_PAGE - reinterpret_cast<uintptr_t>(start) % HUGE_PAGE) % HUGE_PAGE;
        if (skip) ::munmap(start, skip);
        ::munmap(start + skip + bytes, mapped - skip - bytes);
        at = start + skip;
        ::madvise(at, bytes, MADV_HUGEPAGE);
    }
    at_ = at;
    bytes_ = bytes;
}

symbol_table::pages& symbol_table::pages::operator=(pages&& other) noexcept {
    if (this != &other) {
        this->~pages();
        at_ = other.at_;
        bytes_ = other.bytes_;
        other.at_ = nullptr;
    }
    return *this;
}

symbol_table::pages::~pages() {
    if (!at_) return;
    if (bytes_ < MAPPED_FROM)
        std::free(at_);
    else
        ::munmap(at_, bytes_);
}

void symbol_table::pages::keep_from_forks(bool on) const {
    if (at_ && bytes_ >= MAPPED_FROM) ::madvise(at_, bytes_, on ? MADV_DONTFORK : MADV_DOFORK);
}

void symbol_table::pages::let_go() {
    if (at_ && bytes_ < MAPPED_FROM) std::free(at_);
    at_ = nullptr;
}

symbol_table::pages symbol_table::index_pages(size_t bytes, bool huge) const {
    pages made(bytes, huge);
    if (index_kept_) made.keep_from_forks(true);
    return made;
}

// `room` cells if more than the part's size and the system gives them, else its size.
void symbol_table::map_cells(part& p, size_t room) const {
    const size_t bytes = p.size * sizeof(slot);
    p.room = 0;
    if (room > p.size) {
        try {
            p.cell_pages = index_pages(room * sizeof(slot), true);
            p.room = room;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!p.room) {
        p.cell_pages = index_pages(bytes, bytes >= HUGE_CELLS);
        p.room = p.size;
    }
    p.cells = p.cell_pages.as<slot>();
}

size_t symbol_table::find(const part& p, const char* name, int kind, uint32_t hash) const {
    const size_t mask = p.size - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const slot& s = p.cells[i];
        if (s.record == 0) return i;
        if (s.hash != hash) continue;
        const symbol& r = record(s.record - 1);
        if (r.kind == kind && same_name(r.name, name)) return i;
    }
}

void symbol_table::grow(part& p) {
    const size_t size = std::max<size_t>(p.size * 2, 512);
    if (size <= p.room) return grow_in_place(p);
    part fresh;
    fresh.size = size;
    fresh.used = p.used;
    // Room for the doublings a source of many names takes; only what is used is ever
    // touched. Without the room, the table grows by moving as a small one does.
    map_cells(fresh, size * sizeof(slot) >= HUGE_CELLS ? size * CELL_ROOM : size);
    fresh.taken_pages = index_pages(size / 8, false);
    fresh.taken = fresh.taken_pages.as<uint64_t>();
    // The new cells are found free by their bits, without reading the cells.
    const size_t mask = size - 1;
    for (size_t c = 0; c < p.size; ++c) {
        const slot s = p.cells[c];
        if (s.record == 0) continue;
        size_t i = s.hash & mask;
        while (fresh.is_taken(i)) i = (i + 1) & mask;
        fresh.cells[i] = s;
        fresh.take(i);
    }
    p = std::move(fresh);
}

// The upper half of the doubled table was never touched, so it is free. Each key is taken
// out and filed again, in the order of the old cells from behind a free one. A key from
// old cell c gets the first cell it had, or that plus the old size, and finds a free cell
// by c, or c plus the old size: the cells on its way hold only keys already filed again,
// so none is filed behind a key that moves later, and the new bits tell which are free
// without reading the upper half (a read of an untouched page costs a fault of its own).
void symbol_table::grow_in_place(part& p) {
    const size_t half = p.size, mask = half * 2 - 1;
    p.taken_pages = index_pages(half / 4, false);
    p.taken = p.taken_pages.as<uint64_t>();
    slot* const cells = p.cells;
    size_t start = 0;
    while (cells[start].record) ++start;
    for (size_t k = 1; k <= half; ++k) {
        const size_t c = (start + k) & (half - 1);
        const slot s = cells[c];
        if (s.record == 0) continue;
        cells[c] = slot {};
        size_t i = s.hash & mask;
        while (p.is_taken(i)) i = (i + 1) & mask;
        cells[i] = s;
        p.take(i);
    }
    p.size = half * 2;
}

symbol* symbol_table::sym_lookup(const char* name, int kind, uint32_t hash) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    const uint32_t key = key_hash(hash, kind);
    recent& seen = recent_[key % RECENT_COUNT];
    if (seen.entry && seen.hash == key && seen.entry->kind == kind && same_name(seen.entry->name, name))
        return seen.entry;
    const part& p = part_of(kind);
    if (!p.size) return nullptr;
    const slot& s = p.cells[find(p, name, kind, key)];
    if (!s.record) return nullptr;
    seen = recent {key, s.record - 1, &record(s.record - 1)};
    return seen.entry;
}

symbol* symbol_table::lookup_word(uint64_t word, int kind) {
    char name[sizeof word + 1];
    std::memcpy(name, &word, sizeof word);
    name[sizeof word] = '\0';
    symbol* s = sym_lookup(name, kind);
    if (!s && (kind == SYM_VARIABLE || static_cast<unsigned>(kind) >= SYM_KIND_LIMIT)) return nullptr;
    word_entry* const set = &words_[word_set(word) * WORD_WAYS];
    word_entry* e = std::find_if(set, set + WORD_WAYS, [word](const word_entry& w) { return w.word == word; });
    if (e == set + WORD_WAYS) {
        std::copy_backward(set, set + WORD_WAYS - 1, set + WORD_WAYS);
        e = set;
        *e = word_entry {word, nullptr, 0};
    }
    if (s) {
        e->entry = s;
    } else {
        e->absent |= uint32_t {1} << kind;
        words_know_absent_ = true;
    }
    return s;
}

void symbol_table::forget_words() {
    std::fill(std::begin(words_), std::end(words_), word_entry {});
    words_know_absent_ = false;
}

void symbol_table::sym_prefetch(int kind, uint32_t hash) const {
    const part& p = parts_[kind == SYM_VARIABLE ? 1 : 0];
    if (p.size) __builtin_prefetch(&p.cells[key_hash(hash, kind) & (p.size - 1)]);
}

symbol* symbol_table::find_defined(const char* name, int kind, uint32_t hash, size_t& free_cell) {
    const uint32_t key = key_hash(hash, kind);
    recent& seen = recent_[key % RECENT_COUNT];
    // Pass 2 meets its definitions in order: the entry after the last one found.
    if (!taken_over_ && next_defined_ < count_) {
        symbol& r = record(next_defined_);
        if (r.kind == kind && same_name(r.name, name)) {
            seen = recent {key, static_cast<uint32_t>(next_defined_), &r};
            ++next_defined_;
            return &r;
        }
    }
    // Pass 1 mostly meets new names, whose first cell was never taken: known from its bit,
    // without the cell or the cache of recent entries, neither of which is at hand.
    const part& p = part_of(kind);
    if (!p.size) return nullptr;
    const size_t home = key & (p.size - 1);
    if (!p.is_taken(home)) {
        free_cell = home;
        return nullptr;
    }
    if (seen.entry && seen.hash == key && seen.entry->kind == kind && same_name(seen.entry->name, name)) {
        next_defined_ = seen.record + 1;
        return seen.entry;
    }
    // As sym_lookup from here on, but a miss keeps the free cell it ended at.
    const size_t i = find(p, name, kind, key);
    const slot& s = p.cells[i];
    if (!s.record) {
        free_cell = i;
        return nullptr;
    }
    seen = recent {key, s.record - 1, &record(s.record - 1)};
    next_defined_ = s.record;
    return seen.entry;
}

symbol* symbol_table::sym_create(const char* name, int kind, int info, int owns_name, uint32_t name_hash) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    return create(name, kind, info, owns_name, name_hash, NO_CELL);
}

symbol* symbol_table::create(const char* name, int kind, int info, int owns_name, uint32_t name_hash, size_t cell) {
    if (limit && count_ >= limit) return nullptr;
    try {
        part& p = part_of(kind);
        if ((p.used + 1) * 2 > p.size) {
            grow(p);
            cell = NO_CELL;
        }
        const char* kept = owns_name ? keep_name(name) : name;
        if ((count_ + RECORD_SKIP) >> RECORD_BLOCK_BITS == record_blocks_.size()) add_record_block();
        symbol& s = *new (&record(count_)) symbol;
        ++count_;
        s.kind = static_cast<int16_t>(kind);
        s.info = info;
        s.owns_name = static_cast<int16_t>(owns_name != 0);
        s.name = kept;
        const uint32_t hash = key_hash(name_hash, kind);
        s.key = hash;
        const auto number = static_cast<uint32_t>(count_);
        // A cell the lookup found free is filled without being read: in a table of
        // many names it is mostly not in the caches.
        if (cell != NO_CELL) {
            ++p.used;
            p.take(cell);
        } else {
            cell = find(p, s.name, kind, hash);
            if (p.cells[cell].record == 0) {
                ++p.used;
                p.take(cell);
            } else {
                // A second entry of the same name and kind (only sym_create makes one)
                // takes the slot over, as the newest entry is the one lookups find.
                taken_over_ = true;
                forget_words();
            }
        }
        p.cells[cell] = slot {hash, number};
        recent_[hash % RECENT_COUNT] = recent {hash, number - 1, &s};
        if (kind != SYM_VARIABLE && words_know_absent_) forget_words();
        return &s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void symbol_table::add_record_block() {
    const bool first = record_blocks_.empty();
    record_blocks_.reserve(record_blocks_.size() + 1);
    record_starts_.reserve(record_starts_.size() + 1);
    pages block((first ? FIRST_RECORDS : RECORD_BLOCK) * sizeof(symbol), !first);
    const uintptr_t at = reinterpret_cast<uintptr_t>(block.as<symbol>());
    record_starts_.push_back(first ? at - RECORD_SKIP * sizeof(symbol) : at);
    record_blocks_.push_back(std::move(block));
}

const char* symbol_table::keep_name(const char* name) {
    // A small first block serves a small run; the blocks after it are a huge page each.
    constexpr size_t FIRST_BLOCK = 64 * 1024;
    const size_t n = std::strlen(name) + 1;
    if (n > name_room_) {
        const size_t block_size = name_blocks_.empty() ? FIRST_BLOCK : HUGE_PAGE;
        // A name longer than a quarter block gets a block of its own, so little room is lost.
        const size_t size = n > block_size / 4 ? n : block_size;
        name_blocks_.reserve(name_blocks_.size() + 1);
        name_blocks_.emplace_back(size, size == HUGE_PAGE);
        char* block = name_blocks_.back().as<char>();
        if (size == n) return static_cast<char*>(std::memcpy(block, name, n));
        name_next_ = block;
        name_room_ = size;
    }
    char* copy = static_cast<char*>(std::memcpy(name_next_, name, n));
    name_next_ += n;
    name_room_ -= n;
    return copy;
}

symbol* symbol_table::sym_insert_new(const char* name, int kind, int info, int owns_name, uint32_t hash) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    // A new name's probe already ended at the cell it goes to: it is not probed again.
    size_t cell = NO_CELL;
    if (find_defined(name, kind, hash, cell)) return nullptr;
    return create(name, kind, info, owns_name, hash, cell);
}

// An existing entry changes only in `info`; its value, name and ownership stay.
symbol* symbol_table::sym_set(const char* name, int kind, int info, int owns_name, uint32_t hash) {
    if (symbol* s = sym_lookup(name, kind, hash)) {
        s->info = info;
        return s;
    }
    return sym_create(name, kind, info, owns_name, hash);
}

void symbol_table::sym_keep_index_from_forks(bool on) {
    index_kept_ = on;
    for (const part& p : parts_) {
        p.cell_pages.keep_from_forks(on);
        p.taken_pages.keep_from_forks(on);
    }
}

// Each part as large as it was, with the same room, so that it grows as it would have.
// Entries are filed in the order they were made: a key's slot ends with its newest entry.
void symbol_table::sym_rebuild_index() {
    part fresh[2];
    for (size_t k = 0; k < 2; ++k) {
        if (!parts_[k].size) continue;
        fresh[k].size = parts_[k].size;
        map_cells(fresh[k], parts_[k].room);
        fresh[k].taken_pages = index_pages(fresh[k].size / 8, false);
        fresh[k].taken = fresh[k].taken_pages.as<uint64_t>();
    }
    for (size_t k = 0; k < 2; ++k) {
        parts_[k].cell_pages.let_go();
        parts_[k].taken_pages.let_go();
        parts_[k] = std::move(fresh[k]);
    }
    // The cells of a large table are far beyond the caches: each key's first cell is
    // brought in a few entries ahead. A key whose first cell is free goes there without
    // a read of the cell.
    constexpr size_t AHEAD = 16;
    for (size_t n = 0; n < count_ + AHEAD; ++n) {
        if (n < count_) {
            const symbol& r = record(n);
            const part& p = part_of(r.kind);
            __builtin_prefetch(&p.cells[r.key & (p.size - 1)], 1);
        }
        if (n < AHEAD) continue;
        const size_t at = n - AHEAD;
        const symbol& r = record(at);
        part& p = part_of(r.kind);
        const uint32_t key = r.key;
        size_t cell = key & (p.size - 1);
        if (p.is_taken(cell)) cell = find(p, r.name, r.kind, key);
        if (!p.is_taken(cell)) {
            ++p.used;
            p.take(cell);
        }
        p.cells[cell] = slot {key, static_cast<uint32_t>(at + 1)};
    }
}

void symbol_table::sym_clear() {
    for (part& p : parts_) p = part {};
    std::fill(std::begin(recent_), std::end(recent_), recent {});
    forget_words();
    next_defined_ = 0;
    taken_over_ = false;
    record_blocks_.clear();
    record_starts_.clear();
    count_ = 0;
    name_blocks_.clear();
    name_room_ = 0;
    name_next_ = nullptr;
}

}  // namespace tev

// The symbol table: every name the assembler knows, one entry per name and kind.
#include "symbols.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tev {

int sym_hash(const char* name) {
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) sum += *p;
    return static_cast<int>(sum % 97);
}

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

}  // namespace

size_t symbol_table::find(const part& p, const char* name, int kind, uint32_t hash) const {
    const size_t mask = p.cells.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const slot& s = p.cells[i];
        if (s.record == 0) return i;
        if (s.hash != hash) continue;
        const symbol& r = records_[s.record - 1];
        if (r.kind == kind && same_name(r.name, name)) return i;
    }
}

void symbol_table::grow(part& p) {
    std::vector<slot> old(std::max<size_t>(p.cells.size() * 2, 512), slot {0, 0});
    old.swap(p.cells);
    p.taken.assign(p.cells.size() / 64, 0);
    const size_t mask = p.cells.size() - 1;
    for (const slot& s : old) {
        if (s.record == 0) continue;
        size_t i = s.hash & mask;
        while (p.cells[i].record != 0) i = (i + 1) & mask;
        p.cells[i] = s;
        p.take(i);
    }
}

symbol* symbol_table::sym_lookup(const char* name, int kind, uint32_t hash) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    const uint32_t key = key_hash(hash, kind);
    recent& seen = recent_[key % RECENT_COUNT];
    if (seen.entry && seen.hash == key && seen.entry->kind == kind && same_name(seen.entry->name, name))
        return seen.entry;
    const part& p = part_of(kind);
    if (p.cells.empty()) return nullptr;
    const slot& s = p.cells[find(p, name, kind, key)];
    if (!s.record) return nullptr;
    seen = recent {key, s.record - 1, &records_[s.record - 1]};
    return seen.entry;
}

symbol* symbol_table::lookup_word(uint64_t word, int kind) {
    char name[sizeof word + 1];
    std::memcpy(name, &word, sizeof word);
    name[sizeof word] = '\0';
    symbol* s = sym_lookup(name, kind);
    if (s) words_[word_slot(word)] = word_entry {word, s};
    return s;
}

void symbol_table::sym_prefetch(int kind, uint32_t hash) const {
    const part& p = parts_[kind == SYM_VARIABLE ? 1 : 0];
    if (!p.cells.empty()) __builtin_prefetch(&p.cells[key_hash(hash, kind) & (p.cells.size() - 1)]);
}

symbol* symbol_table::find_defined(const char* name, int kind, uint32_t hash, size_t& free_cell) {
    const uint32_t key = key_hash(hash, kind);
    recent& seen = recent_[key % RECENT_COUNT];
    if (seen.entry && seen.hash == key && seen.entry->kind == kind && same_name(seen.entry->name, name)) {
        next_defined_ = seen.record + 1;
        return seen.entry;
    }
    if (!taken_over_ && next_defined_ < records_.size()) {
        symbol& r = records_[next_defined_];
        if (r.kind == kind && same_name(r.name, name)) {
            seen = recent {key, static_cast<uint32_t>(next_defined_), &r};
            ++next_defined_;
            return &r;
        }
    }
    // As sym_lookup from here on, but a miss keeps the free cell it ended at.
    const part& p = part_of(kind);
    if (p.cells.empty()) return nullptr;
    const size_t home = key & (p.cells.size() - 1);
    if (!p.is_taken(home)) {
        free_cell = home;
        return nullptr;
    }
    const size_t i = find(p, name, kind, key);
    const slot& s = p.cells[i];
    if (!s.record) {
        free_cell = i;
        return nullptr;
    }
    seen = recent {key, s.record - 1, &records_[s.record - 1]};
    next_defined_ = s.record;
    return seen.entry;
}

symbol* symbol_table::sym_create(const char* name, int kind, int info, int owns_name, uint32_t name_hash) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    return create(name, kind, info, owns_name, name_hash, NO_CELL);
}

symbol* symbol_table::create(const char* name, int kind, int info, int owns_name, uint32_t name_hash, size_t cell) {
    if (limit && records_.size() >= limit) return nullptr;
    try {
        part& p = part_of(kind);
        if ((p.used + 1) * 5 > p.cells.size() * 4) {
            grow(p);
            cell = NO_CELL;
        }
        const char* kept = owns_name ? keep_name(name) : name;
        symbol& s = records_.emplace_back();
        s.kind = static_cast<int16_t>(kind);
        s.info = info;
        s.owns_name = static_cast<int16_t>(owns_name != 0);
        s.name = kept;
        // A second entry of the same name and kind (only sym_create makes one)
        // takes the slot over, as the newest entry is the one lookups find.
        const uint32_t hash = key_hash(name_hash, kind);
        const size_t index = cell != NO_CELL ? cell : find(p, s.name, kind, hash);
        slot& at = p.cells[index];
        if (at.record == 0) {
            ++p.used;
            p.take(index);
        } else {
            taken_over_ = true;
            std::fill(std::begin(words_), std::end(words_), word_entry {});
        }
        at = slot {hash, static_cast<uint32_t>(records_.size())};
        recent_[hash % RECENT_COUNT] = recent {hash, static_cast<uint32_t>(records_.size() - 1), &s};
        return &s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* symbol_table::keep_name(const char* name) {
    constexpr size_t BLOCK_SIZE = 64 * 1024;
    const size_t n = std::strlen(name) + 1;
    if (n > name_room_) {
        // A name longer than a quarter block gets a block of its own, so little room is lost.
        const size_t size = n > BLOCK_SIZE / 4 ? n : BLOCK_SIZE;
        name_blocks_.reserve(name_blocks_.size() + 1);
        name_blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        char* block = name_blocks_.back().get();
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

symbol* symbol_table::sym_set(const char* name, int kind, int info, int owns_name, uint32_t hash) {
    if (symbol* s = sym_lookup(name, kind, hash)) {
        s->info = info;
        return s;
    }
    return sym_create(name, kind, info, owns_name, hash);
}

void symbol_table::sym_clear() {
    for (part& p : parts_) {
        p.cells.clear();
        p.taken.clear();
        p.used = 0;
    }
    std::fill(std::begin(recent_), std::end(recent_), recent {});
    std::fill(std::begin(words_), std::end(words_), word_entry {});
    next_defined_ = 0;
    taken_over_ = false;
    records_.clear();
    name_blocks_.clear();
    name_room_ = 0;
    name_next_ = nullptr;
}

}  // namespace tev

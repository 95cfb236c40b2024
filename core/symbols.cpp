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

namespace {

uint32_t key_hash(const char* name, int kind) {
    uint32_t h = 2166136261u ^ static_cast<uint32_t>(kind);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
    return h;
}

}  // namespace

size_t symbol_table::find(const char* name, int kind, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const slot& s = slots_[i];
        if (s.record == 0) return i;
        if (s.hash != hash) continue;
        const symbol& r = records_[s.record - 1];
        if (r.kind == kind && std::strcmp(r.name, name) == 0) return i;
    }
}

void symbol_table::grow() {
    std::vector<slot> old(std::max<size_t>(slots_.size() * 2, 1024), slot {0, 0});
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const slot& s : old) {
        if (s.record == 0) continue;
        size_t i = s.hash & mask;
        while (slots_[i].record != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

symbol* symbol_table::sym_lookup(const char* name, int kind) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT || slots_.empty()) return nullptr;
    const slot& s = slots_[find(name, kind, key_hash(name, kind))];
    return s.record ? &records_[s.record - 1] : nullptr;
}

symbol* symbol_table::sym_create(const char* name, int kind, int info, int owns_name) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    if (limit && records_.size() >= limit) return nullptr;
    try {
        if ((records_.size() + 1) * 2 > slots_.size()) grow();
        symbol& s = records_.emplace_back();
        s.kind = static_cast<int16_t>(kind);
        s.info = info;
        s.owns_name = static_cast<int16_t>(owns_name != 0);
        if (owns_name) {
            s.name_copy = name;
            s.name = s.name_copy.c_str();
        } else {
            s.name = name;
        }
        // A second entry of the same name and kind (only sym_create makes one)
        // takes the slot over, as the newest entry is the one lookups find.
        const uint32_t hash = key_hash(s.name, kind);
        slot& at = slots_[find(s.name, kind, hash)];
        at = slot {hash, static_cast<uint32_t>(records_.size())};
        return &s;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

symbol* symbol_table::sym_insert_new(const char* name, int kind, int info, int owns_name) {
    if (sym_lookup(name, kind)) return nullptr;
    return sym_create(name, kind, info, owns_name);
}

symbol* symbol_table::sym_set(const char* name, int kind, int info, int owns_name) {
    if (symbol* s = sym_lookup(name, kind)) {
        s->info = info;
        return s;
    }
    return sym_create(name, kind, info, owns_name);
}

void symbol_table::sym_clear() {
    slots_.clear();
    records_.clear();
}

}  // namespace tev

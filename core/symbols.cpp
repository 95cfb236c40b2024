// The symbol table: every name the assembler knows, one entry per name and kind.
#include "symbols.h"

#include <new>

namespace tev {

int sym_hash(const char* name) {
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) sum += *p;
    return static_cast<int>(sum % 97);
}

symbol* symbol_table::sym_lookup(const char* name, int kind) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    auto& index = index_[kind];
    auto it = index.find(std::string_view(name));
    return it == index.end() ? nullptr : it->second;
}

symbol* symbol_table::sym_create(const char* name, int kind, int info, int owns_name) {
    if (kind < 0 || kind >= SYM_KIND_LIMIT) return nullptr;
    if (limit && records_.size() >= limit) return nullptr;
    try {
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
        index_[kind][std::string_view(s.name)] = &s;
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
    for (auto& index : index_) index.clear();
    records_.clear();
}

}  // namespace tev

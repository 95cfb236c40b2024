// The symbol table: every name the assembler knows, one entry per name and kind.
#pragma once

#include <cstdint>
#include <deque>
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

struct symbol {
    // Wide enough for a macro body position anywhere in the body file.
    int32_t info = 0;
    int16_t owns_name = 0;
    const char* name = nullptr;
    int32_t value = 0;
    int16_t kind = 0;
    std::string name_copy;
};

// Bucket of a name as the table's hash defines it (sum of the codes modulo 97).
int sym_hash(const char* name);

class symbol_table {
public:
    symbol* sym_lookup(const char* name, int kind);
    symbol* sym_insert_new(const char* name, int kind, int info, int owns_name);
    symbol* sym_set(const char* name, int kind, int info, int owns_name);
    symbol* sym_create(const char* name, int kind, int info, int owns_name);
    void sym_clear();
    size_t size() const { return records_.size(); }

    // Entries allowed before creation fails as if memory ran out (0: no limit).
    size_t limit = 0;

private:
    // Open addressing over (name, kind): a slot holds the key's hash and 1 + the
    // record's number (0: free); at most half the slots are used, so lookups stay
    // short however many names a source defines.
    struct slot {
        uint32_t hash;
        uint32_t record;
    };
    size_t find(const char* name, int kind, uint32_t hash) const;
    void grow();

    std::deque<symbol> records_;
    std::vector<slot> slots_;
};

}  // namespace tev

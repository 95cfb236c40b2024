// What a run gathers for the reports beside its outputs: the files it read, for the
// make rules, and where each symbol was first defined, for the symbol file.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "run_observer.h"

namespace tev {

// Watches a run as its observer and passes every event on to the observer the host
// had set, from construction to destruction.
class run_reports final : public run_observer {
public:
    run_reports(asm_context& ctx, const std::string& source);
    ~run_reports() override;
    run_reports(const run_reports&) = delete;
    run_reports& operator=(const run_reports&) = delete;

    void diagnostic_raised(const diagnostic& d) override;
    void symbol_defined(const symbol_definition& d) override;
    void file_included(const inclusion& i) override;
    void line_listed(const listed_line& l) override;

    // Every source file the run read, as opened, in the order first opened: the source first.
    const std::vector<std::string>& files_read() const { return files_; }

    // The symbol file: one line per symbol the source defined, sorted by name, five
    // fields separated by tabs: value (8 hexadecimal digits), kind (label, local, equ,
    // set, def, macro), segment of a label (code, data, eeprom; "-" for the others), the
    // name as first written, and file:line of its definition (file as opened;
    // "<command-line>:0" for a name the host defined). Values are those at the end of the run.
    void write_symbols(Stream& out) const;

private:
    struct origin {
        const symbol* entry;
        std::string written;
        size_t file;  // in files_
        int32_t line;
        Segment segment;
    };
    size_t file_number(std::string_view path);

    asm_context& ctx_;
    run_observer* next_;
    std::vector<std::string> files_;
    std::vector<origin> origins_;
    std::unordered_set<const symbol*> seen_;
};

}  // namespace tev

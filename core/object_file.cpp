// The debug object file: one record per program word, then the source names.
#include "object_file.h"

#include <cstdio>
#include <string>

#include "host_io.h"

namespace tev {

namespace {

constexpr unsigned char RECORD_SIZE = 9;
const char kTitle[16] = "TEV Object File";

void put32(Stream* out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out->write(bytes, 4);
}

}  // namespace

void obj_write(asm_context& ctx, int32_t line_number, int32_t address, uint16_t word, int kind) {
    Stream* out = ctx.io_channel[CH_OBJECT];
    if (!out) return;
    if (kind == WR_BEGIN) {
        const char head[10] = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(RECORD_SIZE), 0};
        out->write(head, sizeof head);
        out->write(kTitle, sizeof kTitle);
        long position = out->tell();
        out->seek(4, SEEK_SET);
        put32(out, static_cast<uint32_t>(position));
        out->seek(0, SEEK_END);
        return;
    }
    if (kind == WR_DATA) {
        if (address > ctx.max_program_address) ctx.max_program_address = address;
        const uint32_t a = static_cast<uint32_t>(address);
        const uint16_t line = static_cast<uint16_t>(line_number);
        const bool from_macro =
            ctx.io_channel[CH_SOURCE] != nullptr && ctx.io_channel[CH_SOURCE] == ctx.io_channel[CH_MACROS];
        const char record[RECORD_SIZE] = {
            static_cast<char>(a >> 16),      static_cast<char>(a >> 8),      static_cast<char>(a),
            static_cast<char>(word >> 8),    static_cast<char>(word),
            static_cast<char>(ctx.include_stack[ctx.include_depth].file_index),
            static_cast<char>(line >> 8),    static_cast<char>(line),        static_cast<char>(from_macro ? 1 : 0),
        };
        out->append(record, sizeof record);
        return;
    }
    const long end = out->tell();
    out->seek(0, SEEK_SET);
    put32(out, static_cast<uint32_t>(end));
    out->seek(end, SEEK_SET);
    unsigned count = 0;
    if (Stream* list = ctx.file_list) {
        list->rewind();
        std::string name;
        while (io_read_list_line(*list, name)) {
            out->write(name.c_str(), name.size() + 1);
            ++count;
        }
    }
    out->write("", 1);
    out->seek(9, SEEK_SET);
    const char count_byte = static_cast<char>(count);
    out->write(&count_byte, 1);
}

int32_t io_max_program_address(asm_context& ctx) { return ctx.max_program_address; }

}  // namespace tev

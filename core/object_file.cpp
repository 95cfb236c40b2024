// The debug object file: one record per program word, then the source names.
#include "object_file.h"

#include <cstdio>
#include <cstring>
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

// The header with the name table's offset still zero.
void write_header(Stream* out) {
    const char head[10] = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<char>(RECORD_SIZE), 0};
    out->write(head, sizeof head);
    out->write(kTitle, sizeof kTitle);
    long position = out->tell();
    out->seek(4, SEEK_SET);
    put32(out, static_cast<uint32_t>(position));
    out->seek(0, SEEK_END);
}

// The name table behind the records, then its offset and the count of names patched in.
void write_names(asm_context& ctx, Stream* out) {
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

}  // namespace

void obj_write(asm_context& ctx, int32_t line_number, int32_t address, uint16_t word, int kind) {
    Stream* out = ctx.io_channel[CH_OBJECT];
    if (!out) return;
    if (kind == WR_BEGIN) return write_header(out);
    if (kind != WR_DATA) return write_names(ctx, out);
    if (address > ctx.max_program_address) ctx.max_program_address = address;
    const bool from_macro =
        ctx.io_channel[CH_SOURCE] != nullptr && ctx.io_channel[CH_SOURCE] == ctx.io_channel[CH_MACROS];
    // Address (its low 24 bits), word, file and line (its low 16 bits), most significant byte first.
    const uint64_t fields = (static_cast<uint64_t>(static_cast<uint32_t>(address) & 0xFFFFFF) << 40) |
                            (static_cast<uint64_t>(word) << 24) |
                            (static_cast<uint64_t>(static_cast<uint8_t>(ctx.include_stack[ctx.include_depth].file_index)) << 16) |
                            static_cast<uint16_t>(line_number);
    char record[RECORD_SIZE];
    const uint64_t in_order = __builtin_bswap64(fields);
    std::memcpy(record, &in_order, sizeof in_order);
    record[8] = from_macro ? 1 : 0;
    out->append(record, sizeof record);
}

int32_t io_max_program_address(asm_context& ctx) { return ctx.max_program_address; }

}  // namespace tev

// Pass 2 in chunks, each in a process of its own. A chunk's process is a copy of the
// run after pass 1, so it shares nothing it could change with the others; it starts
// from a place pass 1 noted, writes its outputs into memory it shares with the run,
// and the run writes them out in order, each once it and all above it ended as planned.
#include "chunked_pass.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "host_io.h"
#include "passes.h"

namespace tev {

namespace {

// The parts of where the run stands that a start holds as they are: `f` gets each with
// its copy in the start. Noting, taking and checking a start all go through here.
template <class Run, class Start, class F>
void each_place_field(Run& ctx, Start& start, F&& f) {
    f(ctx.lines_read, start.lines);
    f(ctx.line_number, start.line_number);
    f(ctx.cseg_counter, start.cseg);
    f(ctx.dseg_counter, start.dseg);
    f(ctx.eseg_counter, start.eseg);
    f(ctx.current_segment, start.segment);
}

}  // namespace

void chunk_note_start(asm_context& ctx) {
    chunk_plan& plan = *ctx.chunks;
    chunk_start s;
    each_place_field(ctx, s, [](const auto& run, auto& start) { start = run; });
    for (int level = 0; level <= ctx.include_depth; ++level) {
        const include_entry& e = ctx.include_stack[level];
        s.files.push_back({e.name, e.path, e.file_index, e.resume_line, e.stream ? e.stream->tell() : -1});
    }
    s.listing_on = ctx.listing_on;
    s.listing_saved = ctx.listing_saved;
    s.listing_seen = plan.listing_seen;
    s.decisions = ctx.pass1_decisions.size();
    s.expansions = ctx.expansion_labels.size();
    s.defs = plan.defs.size();
    s.call_labels = plan.call_labels.size();
    // Many variables would make every start costly: pass 2 then goes in one piece.
    if (plan.set_names.size() > 4096) plan.refused = true;
    if (plan.refused) {
        ctx.chunk_watch = UINT64_MAX;
        return;
    }
    s.set_values.reserve(plan.set_names.size());
    for (const symbol* v : plan.set_names) s.set_values.push_back(v->value);
    plan.starts.push_back(std::move(s));
    // However fine the chunks were asked, the starts stay few.
    if (plan.starts.size() >= 65536) {
        size_t kept = 0;
        for (size_t i = 1; i < plan.starts.size(); i += 2) plan.starts[kept++] = std::move(plan.starts[i]);
        plan.starts.resize(kept);
        plan.gap *= 2;
    }
    plan.next_note = ctx.lines_read + plan.gap;
    ctx.chunk_watch = plan.next_note;
}

void chunk_note_call(asm_context& ctx, const symbol& macro) {
    chunk_plan& plan = *ctx.chunks;
    auto labels = plan.body_labels.find(&macro);
    if (labels == plan.body_labels.end()) return;
    for (const auto& [name, offset] : labels->second)
        if (plan.called_labels.insert(name).second)
            plan.call_labels.emplace_back(name, static_cast<int32_t>(static_cast<uint32_t>(ctx.counter()) + offset));
}

namespace {

// The parts of a chunk's shared memory: its outputs in the order the run writes them.
enum : int { PART_CONSOLE, PART_LIST, PART_OBJECT, PART_IMAGE, PART_COUNT };
constexpr size_t PART_SIZE = size_t{64} << 20;
constexpr size_t HEAD_SIZE = 4096;
constexpr size_t AREA_SIZE = HEAD_SIZE + PART_COUNT * PART_SIZE;
constexpr uint64_t MAX_CHUNKS = 256;

// What a chunk's process tells the run when it ends.
struct chunk_result {
    int32_t done;  // 1: ran from its start to its end as planned
    int32_t errors, warnings, code_words, constant_words, max_address;
    int32_t cseg, dseg, eseg;
    Segment segment;
    uint64_t sizes[PART_COUNT];
};
static_assert(sizeof(chunk_result) <= HEAD_SIZE);

// A stream a chunk only writes to: nothing to read, nowhere to go.
class write_only_stream : public Stream {
public:
    long gets(char*, int) override { return -1; }
    bool at_end() override { return true; }
    int skip_line() override { return EOF; }
    void rewind() override {}
    long tell() override { return 0; }
    int seek(long, int) override { return -1; }
};

// Bytes gathered in a fixed part of the shared memory; what does not fit is lost and
// the chunk fails. The pages written in full leave this process's memory as it goes
// (the run's own mapping keeps them), so a chunk's memory does not grow with its length.
class part_stream : public write_only_stream {
public:
    part_stream(char* base, size_t size) : base_(base), end_(base + size), kept_(base) {
        room_ = base;
        room_end_ = window_end();
    }
    void write(const char* data, size_t n) override {
        give_back();
        if (static_cast<size_t>(end_ - room_) < n) {
            overflow = true;
            return;
        }
        if (n) std::memcpy(room_, data, n);
        room_ += n;
        room_end_ = window_end();
    }
    long tell() override { return static_cast<long>(size()); }
    size_t size() const { return static_cast<size_t>(room_ - base_); }
    bool overflow = false;

private:
    static constexpr size_t PAGE = 4096, WINDOW = size_t{256} << 10;
    void give_back() {
        char* const full = base_ + static_cast<size_t>(room_ - base_) / PAGE * PAGE;
        if (static_cast<size_t>(full - kept_) < WINDOW) return;
        madvise(kept_, static_cast<size_t>(full - kept_), MADV_DONTNEED);
        kept_ = full;
    }
    // The bytes between go straight in; at its end write() gives pages back.
    char* window_end() const { return std::min(end_, std::max(room_, kept_ + 2 * WINDOW)); }

    char* base_;
    char* end_;
    char* kept_;  // the first page still in this process's memory
};

// The console and the messages stream, each write tagged, so the run prints them to
// the two in the order they came.
class console_log : public write_only_stream {
public:
    console_log(part_stream& into, char tag) : into_(into), tag_(tag) {}
    void write(const char* data, size_t n) override {
        const uint32_t length = static_cast<uint32_t>(n);
        char head[5] = {tag_};
        std::memcpy(head + 1, &length, 4);
        into_.write(head, sizeof head);
        into_.write(data, n);
    }

private:
    part_stream& into_;
    char tag_;
};

struct chunk {
    const chunk_start* from = nullptr;  // null: the top of the source
    const chunk_start* next = nullptr;  // where the next chunk starts; null for the last
    char* area = nullptr;
    pid_t pid = -1;
    // What the chunk told, kept once it ended: its memory goes back while later ones are written.
    chunk_result ended{};
    chunk_result* result() const { return reinterpret_cast<chunk_result*>(area); }
    char* part(int p) const { return area + HEAD_SIZE + static_cast<size_t>(p) * PART_SIZE; }
};

// Puts a copy of the run where pass 2 stands at `from`.
bool take_start(asm_context& ctx, const chunk_start& from) {
    const chunk_plan& plan = *ctx.chunks;
    const int16_t depth = static_cast<int16_t>(from.files.size() - 1);
    for (int16_t level = 0; level <= depth; ++level) {
        const chunk_start::level& f = from.files[level];
        include_entry& e = ctx.include_stack[level];
        if (level > 0) {
            e.owned = ctx.fs->open_read(f.path);
            e.stream = e.owned.get();
            e.name = f.name;
            e.path = f.path;
            e.file_index = f.file_index;
        }
        if (!e.stream || f.offset < 0 || e.stream->seek(f.offset, SEEK_SET) != 0) return false;
        e.resume_line = f.resume_line;
        e.rest = {};
    }
    ctx.include_depth = depth;
    ctx.io_channel[CH_SOURCE] = ctx.include_stack[depth].stream;
    each_place_field(ctx, from, [](auto& run, const auto& start) { run = start; });
    // Above the first .list or .nolist pass 2 has the switches pass 1 ended with, as this
    // copy of the run has them; below it, those pass 1 had there (.listmac, once given
    // anywhere, is on in all of pass 2).
    if (from.listing_seen) {
        ctx.listing_on = from.listing_on;
        ctx.listing_saved = from.listing_saved;
    }
    ctx.pass1_decisions_taken = from.decisions;
    ctx.expansion_count = from.expansions;
    for (size_t i = 0; i < from.set_values.size(); ++i) plan.set_names[i]->value = from.set_values[i];
    // The labels expansions above the start entered.
    for (size_t i : plan.entered) {
        if (i >= from.call_labels) break;
        symbol* l = ctx.symbols.sym_insert_new(plan.call_labels[i].first.c_str(), SYM_VARIABLE, SV_LABEL, 1);
        if (!l) return false;
        l->value = plan.call_labels[i].second;
    }
    // The register names pass 2 entered above the start.
    for (size_t i = 0; i < from.defs; ++i) {
        const auto& [name, reg] = plan.defs[i];
        if (!ctx.symbols.sym_set(name.c_str(), SYM_REGISTER, reg, 1)) return false;
    }
    return true;
}

// Whether pass 2 ended where pass 1 said the next chunk starts, as pass 1 saw it there:
// where the two passes differ (an error pass 1 cannot see), the chunks are not used.
bool ends_as_planned(asm_context& ctx, const chunk& c, int16_t first_on, int16_t first_saved) {
    const chunk_plan& plan = *ctx.chunks;
    // The labels its expansions entered are the ones foreseen.
    const size_t from = c.from ? c.from->call_labels : 0, until = c.next ? c.next->call_labels : SIZE_MAX;
    size_t made = 0;
    for (size_t i : plan.entered) {
        if (i < from) continue;
        if (i >= until) break;
        if (made >= plan.made.size() || plan.made[made] != plan.call_labels[i]) return false;
        ++made;
    }
    if (made != plan.made.size()) return false;
    // And the .def lines it met are those pass 1 kept for it.
    if (plan.defs_met != (c.next ? c.next->defs : plan.defs.size()) - (c.from ? c.from->defs : 0)) return false;
    if (!c.next) return true;
    const chunk_start& n = *c.next;
    bool same = true;
    each_place_field(ctx, n, [&same](const auto& run, const auto& start) { same = same && run == start; });
    if (!same || !chunk_can_start(ctx) || ctx.include_depth + 1 != static_cast<int>(n.files.size()) ||
        ctx.pass1_decisions_taken != n.decisions || ctx.expansion_count != n.expansions ||
        ctx.listing_on != (n.listing_seen ? n.listing_on : first_on) ||
        ctx.listing_saved != (n.listing_seen ? n.listing_saved : first_saved))
        return false;
    for (int level = 0; level <= ctx.include_depth; ++level) {
        const include_entry& e = ctx.include_stack[level];
        const chunk_start::level& f = n.files[level];
        if (e.file_index != f.file_index || !e.stream || e.stream->tell() != f.offset ||
            (level < ctx.include_depth && e.resume_line != f.resume_line))
            return false;
    }
    for (size_t i = 0; i < n.set_values.size(); ++i)
        if (plan.set_names[i]->value != n.set_values[i]) return false;
    return true;
}

// A chunk's process: pass 2 from its start to its end, into the shared memory.
[[noreturn]] void run_chunk(asm_context& ctx, const chunk& c, const std::string& file_names) {
    chunk_result& r = *c.result();
    part_stream console(c.part(PART_CONSOLE), PART_SIZE), list(c.part(PART_LIST), PART_SIZE),
        object(c.part(PART_OBJECT), PART_SIZE), image(c.part(PART_IMAGE), PART_SIZE);
    console_log out(console, 'c'), messages(console, 'm');
    // Nothing of the run's own streams is touched here: their files and buffers are the run's.
    if (ctx.io_channel[CH_CONSOLE]) ctx.io_channel[CH_CONSOLE] = &out;
    if (ctx.io_channel[CH_MESSAGES]) ctx.io_channel[CH_MESSAGES] = &messages;
    if (ctx.io_channel[CH_LIST]) ctx.io_channel[CH_LIST] = &list;
    if (ctx.io_channel[CH_OBJECT]) ctx.io_channel[CH_OBJECT] = &object;
    ctx.io_channel[CH_PROGRAM] = ctx.io_channel[CH_EEPROM] = nullptr;
    ctx.io_channel[CH_SYMBOLS] = ctx.io_channel[CH_DEPENDENCIES] = nullptr;
    ctx.image_log = &image;
    MemoryStream names(std::make_shared<std::string>(file_names));
    if (ctx.file_list) ctx.file_list = &names;
    for (include_entry& e : ctx.include_stack) {
        e.owned.release();
        e.stream = nullptr;
    }
    const int16_t first_on = ctx.listing_on, first_saved = ctx.listing_saved;
    std::unique_ptr<Stream> main = ctx.fs->open_read(ctx.include_stack[0].path);
    ctx.include_stack[0].stream = main.get();
    bool ok = main != nullptr;
    int status = PASS_DONE;
    if (ok) {
        statement st;
        start_pass(ctx, 2);
        if (c.from)
            ok = take_start(ctx, *c.from);
        else
            enter_defines(ctx, st);
        *ctx.error_count = 0;
        *ctx.code_word_count = 0;
        ctx.constant_word_count = 0;
        ctx.max_program_address = 0;
        ctx.chunk_watch = c.next ? c.next->lines : UINT64_MAX;
        if (ok) status = pass_loop(ctx, st, 2);
    }
    r.done = ok && status == (c.next ? CHUNK_END : PASS_DONE) && ends_as_planned(ctx, c, first_on, first_saved) &&
             !console.overflow && !list.overflow && !object.overflow && !image.overflow;
    r.errors = *ctx.error_count;
    r.warnings = ctx.warning_count;
    r.code_words = *ctx.code_word_count;
    r.constant_words = ctx.constant_word_count;
    r.max_address = ctx.max_program_address;
    r.cseg = ctx.cseg_counter;
    r.dseg = ctx.dseg_counter;
    r.eseg = ctx.eseg_counter;
    r.segment = ctx.current_segment;
    r.sizes[PART_CONSOLE] = console.size();
    r.sizes[PART_LIST] = list.size();
    r.sizes[PART_OBJECT] = object.size();
    r.sizes[PART_IMAGE] = image.size();
    // Leaves without running anything of the run's own: its buffers would be written twice.
    _exit(0);
}

// Where the chunks start: the noted places nearest to equal shares of the source's
// lines, a chunk for about chunk_lines lines each. The chunks run a few at a time, as
// many as the host allows: a chunk's memory stays the same however long the source.
std::vector<chunk> plan_chunks(asm_context& ctx) {
    const chunk_plan& plan = *ctx.chunks;
    const uint64_t total = ctx.lines_read;
    const uint64_t count = std::min<uint64_t>(ctx.chunk_lines ? total / ctx.chunk_lines : total, MAX_CHUNKS);
    std::vector<chunk> chunks(1);
    size_t next = 0;
    for (uint64_t i = 1; i < count; ++i) {
        const uint64_t share = total * i / count;
        while (next < plan.starts.size() &&
               (plan.starts[next].lines < share ||
                (chunks.back().from && plan.starts[next].lines <= chunks.back().from->lines)))
            ++next;
        if (next == plan.starts.size() || plan.starts[next].lines >= total) break;
        chunks.back().next = &plan.starts[next];
        chunks.push_back({&plan.starts[next]});
    }
    return chunks;
}

// Whether the run allows chunks at all: pass 1 went clean, the body file is in memory,
// no output goes where the console goes (a chunk's console lines and its listing lines
// are written apart), and every file a chunk reopens is a plain file.
bool chunks_allowed(asm_context& ctx, const std::vector<chunk>& chunks) {
    const chunk_plan& plan = *ctx.chunks;
    if (plan.refused || chunks.size() < 2 || !ctx.fs || *ctx.error_count != 0 || ctx.pass1_error_count != 0 ||
        ctx.duplicate_label_count != 0 || !ctx.pass1_failures.empty() || !ctx.expansion_labels.empty())
        return false;
    if (ctx.io_channel[CH_MACROS] && !dynamic_cast<MemoryStream*>(ctx.io_channel[CH_MACROS])) return false;
    const file_id console = ctx.io_channel[CH_CONSOLE] ? ctx.io_channel[CH_CONSOLE]->identity() : file_id{};
    const file_id messages = ctx.io_channel[CH_MESSAGES] ? ctx.io_channel[CH_MESSAGES]->identity() : file_id{};
    for (const output_slot& slot : ctx.outputs)
        if (slot.stream && slot.stream->in_place()) {
            // A device or FIFO: /dev/null is welcome, the terminal or a pipe the console shares is not.
            const file_id id = slot.stream->identity();
            if (!id.known || id == console || id == messages) return false;
        }
    if (ctx.fs->inspect(ctx.include_stack[0].path).kind != file_kind::regular) return false;
    for (const chunk& c : chunks)
        if (c.from)
            for (const chunk_start::level& f : c.from->files)
                if (ctx.fs->inspect(f.path).kind != file_kind::regular) return false;
    return true;
}

std::string read_all(Stream& s) {
    std::string text;
    s.rewind();
    char block[4096];
    long n;
    while ((n = s.gets(block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
    s.rewind();
    return text;
}

// The pages of a part, mapped here in one call rather than a fault each: the
// chunk's process wrote them, this one has never touched them (older systems refuse
// the call, and then the faults map them as before).
void map_in(char* at, size_t n) {
#ifdef MADV_POPULATE_READ
    constexpr size_t page = 4096;
    if (n) madvise(at, (n + page - 1) / page * page, MADV_POPULATE_READ);
#else
    (void)at;
    (void)n;
#endif
}

// A slice written out leaves this process's memory, so that the run's memory does not
// grow with a chunk's length.
void let_go(char* at, size_t n) {
    madvise(at, n, MADV_DONTNEED);
}

// The bytes of a part a slice at a time, each mapped in before `f` takes it and let go
// after. A slice holds whole image records.
constexpr size_t SLICE_SIZE = size_t{256} << 10;
constexpr size_t IMAGE_RECORD = 8;
static_assert(HEAD_SIZE % 4096 == 0 && PART_SIZE % SLICE_SIZE == 0 && SLICE_SIZE % 4096 == 0 &&
              SLICE_SIZE % IMAGE_RECORD == 0);

template <class F>
void by_slices(char* part, size_t size, F&& f) {
    for (size_t at = 0; at < size; at += SLICE_SIZE) {
        const size_t n = std::min(SLICE_SIZE, size - at);
        map_in(part + at, n);
        f(part + at, n);
        let_go(part + at, n);
    }
}

// Bytes of a part to a stream: lent to it where it takes them so, each slice let go once
// the stream has written it, which saves copying them once more.
void write_part(Stream* s, char* part, size_t size) {
    if (!s) return;
    char* lent = nullptr;
    size_t lent_size = 0;
    for (size_t at = 0; at < size; at += SLICE_SIZE) {
        char* const slice = part + at;
        const size_t n = std::min(SLICE_SIZE, size - at);
        map_in(slice, n);
        if (!s->lend(slice, n)) {
            s->write(slice, n);
            let_go(slice, n);
            continue;
        }
        // The slice lent before this one is written by now.
        if (lent) let_go(lent, lent_size);
        lent = slice;
        lent_size = n;
    }
    if (!lent) return;
    s->flush();
    let_go(lent, lent_size);
}

// The console lines and the listing of one chunk, to the run's own streams.
void write_text(asm_context& ctx, chunk& c) {
    const chunk_result& r = c.ended;
    for (const char *p = c.part(PART_CONSOLE), *end = p + r.sizes[PART_CONSOLE]; p + 5 <= end;) {
        uint32_t n;
        std::memcpy(&n, p + 1, 4);
        if (Stream* s = ctx.io_channel[p[0] == 'c' ? CH_CONSOLE : CH_MESSAGES]) s->write(p + 5, n);
        p += 5 + n;
    }
    write_part(ctx.io_channel[CH_LIST], c.part(PART_LIST), r.sizes[PART_LIST]);
}

// What a chunk counted, to the run's counts.
void add_counts(asm_context& ctx, const chunk& c) {
    const chunk_result& r = c.ended;
    *ctx.error_count += r.errors;
    ctx.warning_count += r.warnings;
    *ctx.code_word_count += r.code_words;
    ctx.constant_word_count += r.constant_words;
    ctx.max_program_address = std::max(ctx.max_program_address, r.max_address);
}

// The object records and the image writes of one chunk.
void write_images(asm_context& ctx, chunk& c) {
    const chunk_result& r = c.ended;
    write_part(ctx.io_channel[CH_OBJECT], c.part(PART_OBJECT), r.sizes[PART_OBJECT]);
    by_slices(c.part(PART_IMAGE), r.sizes[PART_IMAGE], [&ctx](const char* slice, size_t n) {
        auto program_word = [](const char* p) { return p[6] == 'p' && p[7] == WR_DATA; };
        auto address_of = [](const char* p) {
            uint32_t address;
            std::memcpy(&address, p, 4);
            return address;
        };
        auto value_of = [](const char* p) {
            uint16_t value;
            std::memcpy(&value, p + 4, 2);
            return value;
        };
        const char* const end = slice + n / IMAGE_RECORD * IMAGE_RECORD;
        for (const char* p = slice; p < end;) {
            if (!program_word(p)) {
                const int32_t address = static_cast<int32_t>(address_of(p));
                if (p[6] == 'p')
                    io_write_program(ctx, address, value_of(p), p[7]);
                else
                    io_write_eeprom(ctx, address, static_cast<uint8_t>(value_of(p)), p[7]);
                p += IMAGE_RECORD;
                continue;
            }
            // Program words at consecutive addresses go to the writer a run at a time.
            uint16_t run[512];
            const uint32_t from = address_of(p);
            size_t words = 0;
            do {
                run[words++] = value_of(p);
                p += IMAGE_RECORD;
            } while (words < std::size(run) && p < end && program_word(p) && address_of(p) == from + words);
            io_write_program_words(ctx, static_cast<int32_t>(from), run, words);
        }
    });
}

// The memory of a chunk both writers are done with. Its pages are freed with the last
// mapping of them, which costs about a millisecond a chunk: on a thread of its own
// while later chunks are written, rather than all at the end.
void release_memory(asm_context&, chunk& c) {
    if (c.area) munmap(c.area, AREA_SIZE);
    c.area = nullptr;
}

// Writes the chunks handed to it, in order, with `write`: as they are handed, or, once
// set going, on a thread of its own while the run waits for the chunks that follow. A
// thread is only set going once no more chunks are to start: a process forked while
// another thread holds a lock (the allocator's, say) would wait for it forever.
class chunk_writer {
public:
    using write_fn = void (*)(asm_context&, chunk&);
    chunk_writer(asm_context& ctx, std::vector<chunk>& chunks, write_fn write)
        : ctx_(ctx), chunks_(chunks), write_(write) {}
    ~chunk_writer() { finish(); }
    chunk_writer(const chunk_writer&) = delete;
    chunk_writer& operator=(const chunk_writer&) = delete;
    // Called on the writing side after each chunk written.
    std::function<void()> after;
    // Chunks written so far.
    size_t done() const { return done_.load(std::memory_order_acquire); }
    // From now on on a thread, if one can be started.
    void set_going() {
        if (thread_.joinable()) return;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    // Chunks up to `count` may be written.
    void hand(size_t count) {
        if (!thread_.joinable()) {
            // Without a thread, the writer of the spent memory is handed to from two at once.
            std::lock_guard<std::mutex> lock(inline_);
            while (written_ < count) {
                write_(ctx_, chunks_[written_++]);
                wrote();
            }
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            handed_ = std::max(handed_, count);
        }
        wake_.notify_one();
    }
    // Waits until every chunk handed is written.
    void finish() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    void run() {
        for (size_t next = written_;; ++next) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return next < handed_ || closed_; });
                if (next >= handed_) return;
            }
            write_(ctx_, chunks_[next]);
            wrote();
        }
    }
    void wrote() {
        done_.fetch_add(1, std::memory_order_acq_rel);
        if (after) after();
    }

    asm_context& ctx_;
    std::vector<chunk>& chunks_;
    write_fn write_;
    std::thread thread_;
    std::mutex mutex_, inline_;
    std::condition_variable wake_;
    size_t handed_ = 0;
    size_t written_ = 0;  // by hand(), before the thread
    bool closed_ = false;
    std::atomic<size_t> done_{0};
};

// Pass 2 in one piece from the start of `c`, whose chunk before it ended as planned and
// whose outputs are written: what the chunk's process would have done, to the run's own
// streams. The counts of the chunks above stay.
int resume_at(asm_context& ctx, const chunk& c) {
    // The counts start_pass sets back; the others it leaves as the chunks made them.
    const int32_t errors = *ctx.error_count, warnings = ctx.warning_count;
    start_pass(ctx, 2);
    // Pass 1 read the file: only a file gone since fails here.
    if (!take_start(ctx, *c.from)) return ST_FILE_ACCESS;
    *ctx.error_count = errors;
    ctx.warning_count = warnings;
    ctx.chunk_watch = UINT64_MAX;
    statement st;
    return pass_loop(ctx, st, 2);
}

}  // namespace

bool chunk_pass2(asm_context& ctx, int& status) {
    std::vector<chunk> chunks = plan_chunks(ctx);
    if (!chunks_allowed(ctx, chunks)) return false;
    const std::string file_names = ctx.file_list ? read_all(*ctx.file_list) : std::string();
    // The body labels pass 2 enters: at the first call that has each, unless the name is taken.
    chunk_plan& plan = *ctx.chunks;
    for (size_t i = 0; i < plan.call_labels.size(); ++i)
        if (!ctx.symbols.sym_lookup(plan.call_labels[i].first.c_str(), SYM_VARIABLE)) plan.entered.push_back(i);

    auto start = [&](chunk& c) {
        void* area =
            mmap(nullptr, AREA_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) return false;
        c.area = static_cast<char*>(area);
        c.result()->done = 0;
        c.pid = fork();
        if (c.pid == 0) run_chunk(ctx, c, file_names);
        return c.pid > 0;
    };
    auto finish = [](chunk& c) {
        int wstatus = 0;
        while (waitpid(c.pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        c.ended = *c.result();
        return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && c.ended.done;
    };
    // At most pass2_jobs processes at a time, each started once the oldest running one
    // ended. The outputs of a chunk are written as soon as it and all above it ended as
    // planned; the first that did not stops the starting, and those still running are
    // of no use. A chunk that could not be started stops the starting too.
    const size_t jobs = static_cast<size_t>(ctx.pass2_jobs);
    size_t started = 0, ended = 0, good = 0;
    bool starting = true, failed = false;
    {
        // Declared first, ended last: the writers hand it what they are done with.
        chunk_writer spent(ctx, chunks, release_memory);
        chunk_writer text(ctx, chunks, write_text), images(ctx, chunks, write_images);
        text.after = images.after = [&] { spent.hand(std::min(text.done(), images.done())); };
        auto fill = [&] {
            while (starting && started < chunks.size() && started - ended < jobs) {
                if (start(chunks[started]))
                    ++started;
                else
                    starting = false;
            }
            if (!starting || started == chunks.size()) {
                // The writers' threads hand to this one as soon as they run.
                spent.set_going();
                text.set_going();
                images.set_going();
            }
        };
        fill();
        while (ended < started) {
            chunk& c = chunks[ended++];
            const bool as_planned = finish(c);
            if (!failed && as_planned) {
                fill();
                if (good == 0) {
                    ctx.pass = 2;
                    ctx.warning_count = 0;
                }
                add_counts(ctx, c);
                text.hand(++good);
                images.hand(good);
            } else if (!failed) {
                failed = true;
                starting = false;
                for (size_t i = ended; i < started; ++i) kill(chunks[i].pid, SIGKILL);
            }
        }
        // Each writer's thread, to its last chunk, asks how far the other one is: both
        // end before either is gone.
        text.finish();
        images.finish();
    }
    if (good == chunks.size()) {
        const chunk_result& last = chunks.back().ended;
        ctx.cseg_counter = last.cseg;
        ctx.dseg_counter = last.dseg;
        ctx.eseg_counter = last.eseg;
        ctx.current_segment = last.segment;
        status = PASS_DONE;
    }
    for (chunk& c : chunks) release_memory(ctx, c);
    ctx.pass2_chunks = static_cast<int>(good);
    if (good == 0) return false;
    if (good < chunks.size()) {
        ctx.pass2_resumed = true;
        status = resume_at(ctx, chunks[good]);
    }
    return true;
}

}  // namespace tev

// Pass 2 in chunks, each in a process of its own. A chunk's process is a copy of the
// run, so it shares nothing it could change with the others; it starts from a place
// pass 1 noted, writes its outputs into memory it shares with the run, and the run
// writes them out in order, each once it and all above it ended as planned. Most
// chunks of a long source are set going while pass 1 still reads on, in batches: what
// they read that pass 1 changed further down is checked once pass 1 ends.
#include "chunked_pass.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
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

void set_batch_going(asm_context& ctx);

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
    set_batch_going(ctx);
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
enum : int { PART_CONSOLE, PART_LIST, PART_OBJECT, PART_IMAGE, PART_GUESS, PART_COUNT };
constexpr size_t PART_SIZE = size_t{64} << 20;
constexpr size_t HEAD_SIZE = 4096;
constexpr size_t AREA_SIZE = HEAD_SIZE + PART_COUNT * PART_SIZE;
constexpr uint64_t MAX_CHUNKS = 256;
// A batch of chunks covers at least this many chunks' lines, and at least half the lines
// before it: a source of n lines makes about log(n) batches, each costing pass 1 a fork
// and the pages it then copies. Its chunks are half as long as the others: they are done
// sooner after it.
constexpr uint64_t BATCH_CHUNKS = 8;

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
    // Set going before pass 1 ended, by this batch; once checked, `ready` when it holds.
    chunk_batch* batch = nullptr;
    bool ready = false;
    bool started = false;  // its process was forked
    bool parts_written = false;  // its listing and object parts went out while pass 1 read on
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
        object(c.part(PART_OBJECT), PART_SIZE), image(c.part(PART_IMAGE), PART_SIZE),
        guessed(c.part(PART_GUESS), PART_SIZE);
    // Set going while pass 1 reads on: this copy of the run has pass 1 where it stood.
    chunk_guess guess;
    if (c.batch) {
        const chunk_plan& plan = *ctx.chunks;
        for (size_t i = c.from ? c.from->set_values.size() : 0; i < plan.set_names.size(); ++i)
            guess.unset.insert(plan.set_names[i]);
        ctx.guess = &guess;
        // The top of the source has the main file alone open, as at the end of pass 1.
        ctx.include_depth = 0;
    }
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
    const bool done = ok && status == (c.next ? CHUNK_END : PASS_DONE) && ends_as_planned(ctx, c, first_on, first_saved) &&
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
    // Each guess: its kind, the value read, the name's length and the name.
    auto put_guess = [&guessed](char kind, int32_t value, const std::string& name) {
        const uint16_t length = static_cast<uint16_t>(name.size());
        char head[7] = {kind};
        std::memcpy(head + 1, &value, 4);
        std::memcpy(head + 5, &length, 2);
        guessed.write(head, sizeof head);
        guessed.write(name.data(), length);
    };
    for (const std::string& name : guess.missing) put_guess('m', 0, name);
    for (const auto& [name, value] : guess.read) put_guess('s', value, name);
    r.sizes[PART_GUESS] = guessed.size();
    // Set last: a chunk stopped before it is never taken for done, whatever it wrote.
    __atomic_store_n(&r.done, done && !guessed.overflow, __ATOMIC_RELEASE);
    // Leaves without running anything of the run's own: its buffers would be written twice.
    _exit(0);
}

// Where the chunks from `first` (null: the top) to the end start: the noted places
// nearest to equal shares of those lines, a chunk for about `each` lines, at most `most`
// of them. The chunks run a few at a time, as many as the host allows: a chunk's memory
// stays the same however long the source.
std::vector<chunk> plan_chunks(asm_context& ctx, const chunk_start* first, uint64_t each, uint64_t most) {
    const chunk_plan& plan = *ctx.chunks;
    const uint64_t top = first ? first->lines : 0, total = ctx.lines_read - top;
    const uint64_t count = std::min<uint64_t>(each ? total / each : total, most);
    std::vector<chunk> chunks(1);
    chunks[0].from = first;
    size_t next = 0;
    for (uint64_t i = 1; i < count; ++i) {
        const uint64_t share = top + total * i / count;
        while (next < plan.starts.size() &&
               (plan.starts[next].lines < share ||
                (chunks.back().from && plan.starts[next].lines <= chunks.back().from->lines)))
            ++next;
        if (next == plan.starts.size() || plan.starts[next].lines >= ctx.lines_read) break;
        chunks.back().next = &plan.starts[next];
        chunks.push_back({&plan.starts[next]});
    }
    return chunks;
}

// What allows chunks from the start of the run on: the body file is in memory, no
// output goes where the console goes (a chunk's console lines and its listing lines are
// written apart), and the main file is a plain file.
bool run_allows_chunks(asm_context& ctx) {
    if (!ctx.fs) return false;
    if (ctx.io_channel[CH_MACROS] && !dynamic_cast<MemoryStream*>(ctx.io_channel[CH_MACROS])) return false;
    const file_id console = ctx.io_channel[CH_CONSOLE] ? ctx.io_channel[CH_CONSOLE]->identity() : file_id{};
    const file_id messages = ctx.io_channel[CH_MESSAGES] ? ctx.io_channel[CH_MESSAGES]->identity() : file_id{};
    for (const output_slot& slot : ctx.outputs)
        if (slot.stream && slot.stream->in_place()) {
            // A device or FIFO: /dev/null is welcome, the terminal or a pipe the console shares is not.
            const file_id id = slot.stream->identity();
            if (!id.known || id == console || id == messages) return false;
        }
    return ctx.fs->inspect(ctx.include_stack[0].path).kind == file_kind::regular;
}

// Whether pass 1 so far allows chunks: it went clean, and each file a chunk reopens is
// a plain file. What pass 1 counts here only grows, so what fails here fails at its end.
bool pass1_allows_chunks(asm_context& ctx, const std::vector<chunk>& chunks) {
    const chunk_plan& plan = *ctx.chunks;
    if (plan.refused || *ctx.error_count != 0 || ctx.pass1_error_count != 0 || ctx.duplicate_label_count != 0 ||
        !ctx.pass1_failures.empty() || !ctx.expansion_labels.empty())
        return false;
    for (const chunk& c : chunks)
        if (c.from)
            for (const chunk_start::level& f : c.from->files)
                if (ctx.fs->inspect(f.path).kind != file_kind::regular) return false;
    return true;
}

// The body labels pass 2 enters, by their place in call_labels: at the first call that
// has each, unless the name is taken.
std::vector<size_t> entered_labels(asm_context& ctx) {
    const chunk_plan& plan = *ctx.chunks;
    std::vector<size_t> entered;
    for (size_t i = 0; i < plan.call_labels.size(); ++i)
        if (!ctx.symbols.sym_lookup(plan.call_labels[i].first.c_str(), SYM_VARIABLE)) entered.push_back(i);
    return entered;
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

// Memory a chunk's process writes its outputs into, shared with the run.
char* map_area() {
    void* area = mmap(nullptr, AREA_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) return nullptr;
    char* const at = static_cast<char*>(area);
    reinterpret_cast<chunk_result*>(at)->done = 0;
    return at;
}

void wait_for(pid_t pid, int* wstatus) {
    while (waitpid(pid, wstatus, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// Chunks set going while pass 1 reads on: a process forked where pass 1 stands runs each
// of them in a process of its own, from the run as pass 1 has it there. Whatever pass 1
// could still change below that place is noted here, and in each chunk what it read of
// it, for the run to check once pass 1 ends.
struct chunk_batch {
    std::deque<chunk_start> starts;  // copies: pass 1 may drop its own
    std::vector<chunk> chunks;
    std::vector<size_t> entered;  // the body labels pass 2 would enter, as far as pass 1 knew
    int16_t device_id = 0, listing_on = 0, listing_saved = 0, listmac_on = 0;
    pid_t pid = -1;
    bool owns_areas = true;  // until the run's list of chunks takes them
    // The batch's process tells here which of its chunks ended, as each does.
    int ended_fd = -1;
    std::vector<char> ended;

    chunk_batch() = default;
    chunk_batch(const chunk_batch&) = delete;
    chunk_batch& operator=(const chunk_batch&) = delete;
    ~chunk_batch() {
        if (pid > 0) kill(pid, SIGKILL);
        reap();
        if (ended_fd >= 0) close(ended_fd);
        if (owns_areas)
            for (chunk& c : chunks)
                if (c.area) munmap(c.area, AREA_SIZE);
    }
    // Waits for it: its chunks' processes have ended by then (each ends with it).
    void reap() {
        if (pid <= 0) return;
        int wstatus = 0;
        wait_for(pid, &wstatus);
        pid = -1;
    }
};

// While pass 1 reads on, the listing and object parts of the batches' chunks go out in
// order, on a thread of its own, each batch's once it ended; what pass 1 itself writes
// to the two meanwhile is held apart. Once pass 1 ends, the run keeps what went out as
// far as the chunks' guesses hold and cuts off the rest. Nothing here allocates while
// the thread runs: the run forks meanwhile.
struct chunk_ahead {
    // Pass 1's own lines meanwhile, under the name of the file they are for.
    class held_stream : public MemoryStream {
    public:
        held_stream(Stream& real, std::shared_ptr<std::string> text) : MemoryStream(std::move(text)), real_(real) {}
        file_id identity() const override { return real_.identity(); }

    private:
        Stream& real_;
    };
    struct channel {
        Stream* real = nullptr;  // null: the run writes no such output
        std::shared_ptr<std::string> held_text = std::make_shared<std::string>();
        std::unique_ptr<held_stream> held;
        long top = 0;  // where the first chunk's part goes
    };

    asm_context& ctx;
    channel list, object;
    std::vector<std::pair<long, long>> ends;  // the two files' sizes after each chunk written
    std::vector<chunk_batch*> handed;
    std::mutex mutex;
    std::condition_variable wake;
    bool closing = false, cancelled = false;
    std::thread thread;

    explicit chunk_ahead(asm_context& run) : ctx(run) { ends.reserve(MAX_CHUNKS); }
    chunk_ahead(const chunk_ahead&) = delete;
    chunk_ahead& operator=(const chunk_ahead&) = delete;
    // Where nothing came of the chunks: pass 1's lines go where they belong. The batches
    // are stopped first, so that the thread does not wait for them.
    ~chunk_ahead() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled = closing = true;
            for (const chunk_batch* batch : handed)
                if (batch->pid > 0) kill(batch->pid, SIGKILL);
        }
        finish();
        keep(0);
    }

    // Takes the run's two streams over, if both can be cut back; false otherwise.
    bool take_over() {
        for (auto [ch, c] : {std::pair{CH_LIST, &list}, std::pair{CH_OBJECT, &object}}) {
            c->real = ctx.io_channel[ch];
            if (!c->real) continue;
            // A stream that takes lent bytes writes them without allocating: the run forks
            // while this thread writes.
            c->top = c->real->tell();
            if (c->top < 0 || !c->real->lend(nullptr, 0) || !c->real->cut(c->top)) return false;
        }
        for (auto [ch, c] : {std::pair{CH_LIST, &list}, std::pair{CH_OBJECT, &object}}) {
            if (!c->real) continue;
            c->held = std::make_unique<held_stream>(*c->real, c->held_text);
            ctx.io_channel[ch] = c->held.get();
        }
        try {
            thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            keep(0);
            return false;
        }
        return true;
    }
    void hand(chunk_batch* batch) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            handed.push_back(batch);
        }
        wake.notify_one();
    }
    // Waits until each batch handed is written, or the writing stopped at a chunk not done.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        wake.notify_one();
        if (thread.joinable()) thread.join();
    }
    // After finish(): keeps the parts of the first `chunks` chunks written, cuts off the
    // rest, and gives the run its streams back, with pass 1's own lines in them: then
    // nothing of the chunks is kept, as it must come after those lines.
    size_t keep(size_t chunks) {
        if (!list.held && !object.held) return chunks;
        if (!list.held_text->empty() || !object.held_text->empty()) chunks = 0;
        chunks = std::min(chunks, ends.size());
        if (chunks < ends.size()) {
            if (list.real) list.real->cut(chunks ? ends[chunks - 1].first : list.top);
            if (object.real) object.real->cut(chunks ? ends[chunks - 1].second : object.top);
            ends.resize(chunks);
        }
        for (auto [ch, c] : {std::pair{CH_LIST, &list}, std::pair{CH_OBJECT, &object}}) {
            if (!c->held) continue;
            ctx.io_channel[ch] = c->real;
            c->real->write(c->held_text->data(), c->held_text->size());
            c->held.reset();
        }
        return chunks;
    }

private:
    // Until the batch's process tells that chunk `i` ended; false once it can tell no more.
    static bool wait_for_chunk(chunk_batch& batch, size_t i) {
        while (!batch.ended[i]) {
            uint32_t which;
            const ssize_t got = read(batch.ended_fd, &which, sizeof which);
            if (got < 0 && errno == EINTR) continue;
            if (got != static_cast<ssize_t>(sizeof which) || which >= batch.ended.size()) return false;
            batch.ended[which] = 1;
        }
        return true;
    }
    void run() {
        long list_at = list.top, object_at = object.top;
        for (size_t next = 0;; ++next) {
            chunk_batch* batch;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return next < handed.size() || closing; });
                if (cancelled || next >= handed.size()) return;
                batch = handed[next];
            }
            for (size_t i = 0; i < batch->chunks.size(); ++i) {
                if (!wait_for_chunk(*batch, i)) return;
                const chunk& c = batch->chunks[i];
                const chunk_result& r = *c.result();
                if (!r.done) return;
                write_part(list.real, c.part(PART_LIST), r.sizes[PART_LIST]);
                write_part(object.real, c.part(PART_OBJECT), r.sizes[PART_OBJECT]);
                list_at += static_cast<long>(r.sizes[PART_LIST]);
                object_at += static_cast<long>(r.sizes[PART_OBJECT]);
                std::lock_guard<std::mutex> lock(mutex);
                ends.emplace_back(list_at, object_at);
            }
        }
    }
};

namespace {

// A chunk's process that fails to run its chunk leaves, rather than go on as a copy of the run.
[[noreturn]] void run_chunk_or_leave(asm_context& ctx, const chunk& c, const std::string& file_names) {
    try {
        run_chunk(ctx, c, file_names);
    } catch (...) {
    }
    _exit(1);
}

// A batch's process: its chunks, as many at a time as the run allows.
[[noreturn]] void run_batch(asm_context& ctx, chunk_batch& batch, const std::string& file_names, int tell_fd) {
    // Without an index no chunk is done: the run starts them again.
    try {
        ctx.symbols.sym_rebuild_index();
    } catch (const std::bad_alloc&) {
        _exit(1);
    }
    // Its chunks' processes are forked with it.
    ctx.symbols.sym_keep_index_from_forks(false);
    ctx.chunks->entered = batch.entered;
    const pid_t self = getpid();
    const size_t jobs = static_cast<size_t>(std::max(ctx.pass2_jobs, 1));
    size_t running = 0;
    std::vector<pid_t> pids(batch.chunks.size(), -1);
    // Waits for one of them and tells the run which; false when none is left to wait for.
    auto one_ended = [&] {
        pid_t pid;
        while ((pid = wait(nullptr)) < 0)
            if (errno != EINTR) return false;
        --running;
        const uint32_t which = static_cast<uint32_t>(std::find(pids.begin(), pids.end(), pid) - pids.begin());
        while (write(tell_fd, &which, sizeof which) < 0 && errno == EINTR) {
        }
        return true;
    };
    for (chunk& c : batch.chunks) {
        if (running == jobs && !one_ended()) break;
        const pid_t pid = fork();
        if (pid == 0) {
            // A chunk outlives neither its batch nor the run.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != self) _exit(1);
            close(tell_fd);
            // What the run waits for is pass 1: the chunks give way to it.
            setpriority(PRIO_PROCESS, 0, 5);
            run_chunk_or_leave(ctx, c, file_names);
        }
        // A chunk not started is not done: the run starts it again.
        if (pid < 0) break;
        pids[static_cast<size_t>(&c - batch.chunks.data())] = pid;
        ++running;
    }
    while (running > 0 && one_ended()) {
    }
    _exit(0);
}

// The noted start nearest below `lines`, or none.
const chunk_start* start_below(const chunk_plan& plan, uint64_t lines) {
    auto at = std::upper_bound(plan.starts.begin(), plan.starts.end(), lines,
                               [](uint64_t l, const chunk_start& s) { return l < s.lines; });
    return at == plan.starts.begin() ? nullptr : &*(at - 1);
}

// At a start pass 1 just noted: once pass 1 is far enough past the last batch, the
// chunks between go, in a batch of their own. The place a batch ends lies a gap of
// lines above where pass 1 stands, so that names defined a little further down are
// known to it.
void set_batch_going(asm_context& ctx) {
    chunk_plan& plan = *ctx.chunks;
    // A table with a limit of entries fills otherwise in a chunk that has fewer of them.
    if (plan.no_batches || ctx.pass2_jobs <= 1 || ctx.chunk_lines == 0 || ctx.symbols.limit != 0 ||
        ctx.lines_read < plan.gap)
        return;
    const uint64_t top = plan.batched_lines;
    const uint64_t wanted = std::max(BATCH_CHUNKS * ctx.chunk_lines, top / 2);
    if (ctx.lines_read - plan.gap < top + wanted) return;
    if (plan.batches.empty() && !run_allows_chunks(ctx)) {
        plan.no_batches = true;
        return;
    }
    const chunk_start* end = start_below(plan, ctx.lines_read - plan.gap);
    if (!end || end->lines <= top) return;
    // One chunk at least is left for after pass 1.
    const uint64_t room = MAX_CHUNKS - 1 - std::min<uint64_t>(plan.batched_chunks, MAX_CHUNKS - 1);
    const uint64_t count = std::min<uint64_t>((end->lines - top) / std::max<uint64_t>(ctx.chunk_lines / 2, 1), room);
    if (count == 0) {
        plan.no_batches = true;
        return;
    }

    auto batch = std::make_shared<chunk_batch>();
    if (!plan.batches.empty()) batch->starts.push_back(plan.batches.back()->starts.back());
    const chunk_start* last = batch->starts.empty() ? nullptr : &batch->starts.back();
    for (uint64_t i = 1; i <= count; ++i) {
        const chunk_start* at = end;
        if (i < count) {
            at = start_below(plan, top + (end->lines - top) * i / count);
            if (!at || (last && at->lines <= last->lines) || at->lines <= top || at->lines >= end->lines) continue;
        }
        batch->starts.push_back(*at);
        const chunk_start* next = &batch->starts.back();
        batch->chunks.push_back({last, next});
        last = next;
    }
    if (!pass1_allows_chunks(ctx, batch->chunks)) {
        plan.no_batches = true;
        return;
    }
    batch->device_id = ctx.device_id;
    batch->listing_on = ctx.listing_on;
    batch->listing_saved = ctx.listing_saved;
    batch->listmac_on = ctx.listmac_on;
    batch->entered = entered_labels(ctx);
    for (chunk& c : batch->chunks) {
        c.batch = batch.get();
        c.area = map_area();
        if (!c.area) {
            plan.no_batches = true;
            return;
        }
    }
    const std::string file_names = ctx.file_list ? read_all(*ctx.file_list) : std::string();
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        plan.no_batches = true;
        return;
    }
    batch->ended_fd = ends[0];
    batch->ended.assign(batch->chunks.size(), 0);
    // From the first batch on, names pass 1 files copy none of the index's pages.
    ctx.symbols.sym_keep_index_from_forks(true);
    const pid_t run = getpid();
    batch->pid = fork();
    if (batch->pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != run) _exit(1);
        try {
            run_batch(ctx, *batch, file_names, ends[1]);
        } catch (...) {
        }
        _exit(1);
    }
    close(ends[1]);
    if (batch->pid < 0) {
        plan.no_batches = true;
        return;
    }
    plan.batched_lines = end->lines;
    plan.batched_chunks += batch->chunks.size();
    plan.batches.push_back(std::move(batch));
    if (!plan.ahead && !plan.no_ahead) {
        auto ahead = std::make_shared<chunk_ahead>(ctx);
        if (ahead->take_over())
            plan.ahead = std::move(ahead);
        else
            plan.no_ahead = true;
    }
    if (plan.ahead) plan.ahead->hand(plan.batches.back().get());
}

// Whether what a batch's chunk read of pass 1 is what pass 1 ended with: then its
// outputs are those of a chunk set going after pass 1.
bool guess_holds(asm_context& ctx, const chunk& c) {
    const chunk_batch& b = *c.batch;
    const chunk_plan& plan = *ctx.chunks;
    if (b.device_id != ctx.device_id || b.listing_on != ctx.listing_on || b.listing_saved != ctx.listing_saved ||
        b.listmac_on != ctx.listmac_on)
        return false;
    // The body labels above its end it entered are those pass 2 enters.
    const size_t until = c.next->call_labels;
    auto below = [until](const std::vector<size_t>& entered) {
        return std::lower_bound(entered.begin(), entered.end(), until) - entered.begin();
    };
    const auto n = below(b.entered);
    if (n != below(plan.entered) || !std::equal(b.entered.begin(), b.entered.begin() + n, plan.entered.begin()))
        return false;
    const char* p = c.part(PART_GUESS);
    for (const char* const end = p + c.ended.sizes[PART_GUESS]; p + 7 <= end;) {
        int32_t value;
        uint16_t length;
        std::memcpy(&value, p + 1, 4);
        std::memcpy(&length, p + 5, 2);
        const std::string name(p + 7, length);
        const symbol* s = ctx.symbols.sym_lookup(name.c_str(), SYM_VARIABLE);
        if (p[0] == 'm' ? s != nullptr : !s || s->info != SV_SET || s->value != value) return false;
        p += 7 + length;
    }
    return true;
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
    if (!c.parts_written) write_part(ctx.io_channel[CH_LIST], c.part(PART_LIST), r.sizes[PART_LIST]);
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
    if (!c.parts_written) write_part(ctx.io_channel[CH_OBJECT], c.part(PART_OBJECT), r.sizes[PART_OBJECT]);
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
    chunk_plan& plan = *ctx.chunks;
    // The chunks from here on are forked with the index.
    ctx.symbols.sym_keep_index_from_forks(false);
    // The batches' chunks first, then the rest planned from where the last one ends. The
    // run's list of chunks owns their memory from here on.
    std::vector<chunk> chunks;
    for (const auto& batch : plan.batches) {
        chunks.insert(chunks.end(), batch->chunks.begin(), batch->chunks.end());
        batch->owns_areas = false;
    }
    // After the batches, the lines left are what the run waits for: they go to as many
    // processes as run at once, as far as the places noted allow.
    const chunk_start* rest = plan.batches.empty() ? nullptr : &plan.batches.back()->starts.back();
    const uint64_t left = ctx.lines_read - (rest ? rest->lines : 0), jobs_at_once = std::max(ctx.pass2_jobs, 1);
    const uint64_t each = rest ? std::max(plan.gap, (left + jobs_at_once - 1) / jobs_at_once) : ctx.chunk_lines;
    for (chunk& c : plan_chunks(ctx, rest, each, MAX_CHUNKS - std::min<uint64_t>(chunks.size(), MAX_CHUNKS - 1)))
        chunks.push_back(c);
    if (chunks.size() < 2 || (plan.batches.empty() && !run_allows_chunks(ctx)) || !pass1_allows_chunks(ctx, chunks)) {
        plan.ahead.reset();
        plan.batches.clear();
        for (chunk& c : chunks) release_memory(ctx, c);
        return false;
    }
    const std::string file_names = ctx.file_list ? read_all(*ctx.file_list) : std::string();
    plan.entered = entered_labels(ctx);

    auto start = [&](chunk& c) {
        c.area = map_area();
        if (!c.area) return false;
        c.pid = fork();
        if (c.pid == 0) run_chunk_or_leave(ctx, c, file_names);
        c.started = c.pid > 0;
        return c.started;
    };
    auto finish = [](chunk& c) {
        int wstatus = 0;
        wait_for(c.pid, &wstatus);
        c.pid = -1;
        c.ended = *c.result();
        return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && c.ended.done;
    };
    // At most pass2_jobs processes at a time, each started once an older one ended. The
    // outputs of a chunk are written as soon as it and all above it ended as planned;
    // the first that did not stops the starting, and those still running are of no use.
    // A chunk that could not be started stops the starting too.
    const size_t jobs = static_cast<size_t>(ctx.pass2_jobs);
    size_t running = 0, good = 0;
    bool starting = true, failed = false;
    {
        // Declared first, ended last: the writers hand it what they are done with.
        chunk_writer spent(ctx, chunks, release_memory);
        chunk_writer text(ctx, chunks, write_text), images(ctx, chunks, write_images);
        text.after = images.after = [&] { spent.hand(std::min(text.done(), images.done())); };
        auto unstarted = [](const chunk& c) { return !c.ready && !c.batch && !c.started; };
        auto start_one = [&](chunk& c) {
            if (starting && start(c)) {
                ++running;
                return true;
            }
            starting = false;
            return false;
        };
        auto fill = [&] {
            for (size_t i = 0; starting && i < chunks.size() && running < jobs; ++i)
                if (unstarted(chunks[i])) start_one(chunks[i]);
            // Only once no more chunks are to start, the batches' included.
            if (!starting || std::none_of(chunks.begin(), chunks.end(),
                                          [&](const chunk& c) { return c.batch || unstarted(c); })) {
                // The writers' threads hand to this one as soon as they run.
                spent.set_going();
                text.set_going();
                images.set_going();
            }
        };
        auto stop_the_rest = [&] {
            failed = true;
            starting = false;
            for (chunk& c : chunks)
                if (c.pid > 0) kill(c.pid, SIGKILL);
        };
        // The chunks after the batches' start while the batches end; a batch's chunk whose
        // guess does not hold starts again, as the others do.
        fill();
        size_t kept = 0;  // chunks whose listing and object parts are out
        if (plan.ahead) {
            plan.ahead->finish();
            kept = plan.ahead->ends.size();
        }
        for (const auto& batch : plan.batches) batch->reap();
        for (size_t i = 0; i < chunks.size(); ++i) {
            chunk& c = chunks[i];
            if (!c.batch) continue;
            c.ended = *c.result();
            c.ready = c.ended.done && guess_holds(ctx, c);
            c.batch = nullptr;
            ++(c.ready ? ctx.pass2_early : ctx.pass2_redone);
            if (c.ready) continue;
            kept = std::min(kept, i);
            release_memory(ctx, c);
        }
        if (plan.ahead) kept = plan.ahead->keep(kept);
        for (size_t i = 0; i < kept; ++i) chunks[i].parts_written = true;
        fill();
        for (chunk& c : chunks) {
            // Beyond the jobs if need be: the chunks below it wait for it.
            if (!failed && unstarted(c) && !start_one(c)) stop_the_rest();
            if (!c.ready && !c.started) continue;
            const bool as_planned = c.ready || finish(c);
            if (!c.ready) --running;
            if (failed) continue;
            if (!as_planned) {
                stop_the_rest();
                continue;
            }
            fill();
            if (good == 0) {
                ctx.pass = 2;
                ctx.warning_count = 0;
            }
            add_counts(ctx, c);
            text.hand(++good);
            images.hand(good);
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

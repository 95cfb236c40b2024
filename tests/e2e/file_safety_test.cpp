// No file of the user is lost or silently wrong: outputs over inputs or over each other,
// links and devices at output names, write errors, sources that cannot be read twice,
// includes of what the run writes, control characters in names, a killed run, and runs
// in parallel, all through the real tevasm binary.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tevasm_process.h"

namespace {

using namespace tevtest;

const std::string kFileAccess = "error : File access error\n";
const std::string kNop = "\tnop\n";

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every regular file below dir with its contents; links and special files are not followed.
std::map<std::string, std::string> regular_files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().lexically_relative(dir).string()] = slurp(entry.path());
    return files;
}

// Writes into a FIFO once tevasm opens it for reading; gives up when told to stop.
void feed_fifo(const fs::path& path, const std::string& text, const std::atomic<bool>& stop) {
    int fd = -1;
    while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (stop) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
}

// Reads whatever tevasm writes into a FIFO until told to stop.
void drain_fifo(const fs::path& path, const std::atomic<bool>& stop) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n > 0) continue;
        if (stop) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(fd);
}

// Makes a pipe the child's standard input, filled by a grandchild of its own.
std::function<void()> stdin_from_pipe(const std::string& text) {
    return [text] {
        int ends[2];
        if (pipe(ends) != 0) _exit(126);
        if (fork() == 0) {
            close(ends[0]);
            if (::write(ends[1], text.data(), text.size()) < 0) _exit(1);
            _exit(0);
        }
        close(ends[1]);
        dup2(ends[0], 0);
        close(ends[0]);
    };
}

// A file system that is full beyond `bytes`, for every file the run writes.
std::function<void()> file_size_limit(rlim_t bytes) {
    return [bytes] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Full beyond a few kilobytes.
void small_file_size_limit() { file_size_limit(4096)(); }

// Only root makes device nodes, and not in every container.
bool can_make_device_node(const fs::path& dir) {
    const fs::path probe = dir / "probe-node";
    if (mknod(probe.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
    fs::remove(probe);
    return true;
}

struct SafetyCase {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& io)> prepare;
    std::vector<std::string> args;
    int status;
    std::string err;  // standard error after the banner; $IO stands for the console's directory
    Files absent;     // names that must not exist afterwards (a link counts as existing)
    Files present;
    Files rewritten = {};                         // regular files of prepare the run may replace or delete
    std::string out_lacks = {};                   // a piece standard output must not hold
    std::map<std::string, std::string> fed = {};  // FIFOs the test writes while tevasm runs
    Files drained = {};                           // FIFOs the test reads while tevasm runs
    std::function<void()> in_child = {};
    bool needs_device_node = false;
};
void PrintTo(const SafetyCase& c, std::ostream* os) {
    *os << c.name;
}

class FileSafety : public ScratchTest, public ::testing::WithParamInterface<SafetyCase> {};

// Every regular file that was there before is untouched unless the case lets the run replace it.
TEST_P(FileSafety, KeepsEveryFileTheRunMustNotTouch) {
    const SafetyCase& c = GetParam();
    if (c.needs_device_node && !can_make_device_node(dir_)) GTEST_SKIP() << "no device nodes can be made here";
    c.prepare(dir_, io_);
    std::map<std::string, std::string> before = regular_files(dir_);
    for (const auto& name : c.rewritten) before.erase(name);

    std::atomic<bool> stop{false};
    std::vector<std::thread> helpers;
    for (const auto& [name, text] : c.fed) helpers.emplace_back(feed_fifo, dir_ / name, text, std::cref(stop));
    for (const auto& name : c.drained) helpers.emplace_back(drain_fifo, dir_ / name, std::cref(stop));
    Outcome r = run_tevasm(c.args, c.in_child);
    stop = true;
    for (auto& helper : helpers) helper.join();

    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(after_banner(r.err), replace_all(c.err, "$IO", io_.string()));
    // A failed run never says it went well.
    if (c.status != 0) {
        EXPECT_EQ(r.out.find("Assembly complete with no errors."), std::string::npos) << r.out;
    }
    if (!c.out_lacks.empty()) {
        EXPECT_EQ(r.out.find(c.out_lacks), std::string::npos) << r.out;
    }
    const std::map<std::string, std::string> after = regular_files(dir_);
    for (const auto& [name, text] : before) {
        auto it = after.find(name);
        ASSERT_NE(it, after.end()) << name << " is gone";
        EXPECT_EQ(it->second, text) << name << " changed";
    }
    for (const auto& name : c.absent) EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / name))) << name;
    for (const auto& name : c.present) EXPECT_TRUE(fs::exists(fs::symlink_status(dir_ / name))) << name;
}

// p.asm with one word of code, and the outputs of an earlier run to be kept.
void source_and_old_outputs(const fs::path& d, const fs::path&) {
    write_file(d / "p.asm", kNop);
    write_file(d / "p.lst", "old listing\n");
    write_file(d / "p.hex", "old image\n");
}

// The same with p.asm holding `count` words of code.
std::function<void(const fs::path&, const fs::path&)> many_words_and_old_outputs(int count) {
    return [count](const fs::path& d, const fs::path& io) {
        source_and_old_outputs(d, io);
        std::string many;
        for (int i = 0; i < count; ++i) many += kNop;
        write_file(d / "p.asm", many);
    };
}

// echo.asm includes tevdefs.inc at its line 2.
void echo_and_defs(const fs::path& d, const fs::path&) {
    write_file(d / "echo.asm", "\tnop\n.include \"tevdefs.inc\"\n\tnop\n");
    write_file(d / "tevdefs.inc", ".equ answer = 42\n");
}

// p.asm holding text, with $IO standing for the console's directory.
std::function<void(const fs::path&, const fs::path&)> source(const std::string& text) {
    return [text](const fs::path& d, const fs::path& io) {
        write_file(d / "p.asm", replace_all(text, "$IO", io.string()));
    };
}

// Reported once, at the includer's .include line.
const std::string kIncludeRefused = "echo.asm(2) : " + kFileAccess;
const std::string kOwnIncludeRefused = "p.asm(2) : " + kFileAccess;

INSTANTIATE_TEST_SUITE_P(
    Files, FileSafety,
    ::testing::Values(
        // ---- An output named like a file the run reads ----
        SafetyCase{"include_named_as_listing",
                   echo_and_defs,
                   {"echo.asm", "tevdefs.inc", "echo.hex"},
                   1,
                   kIncludeRefused,
                   {"echo.hex", "echo.obj", "echo.eep"},
                   {"tevdefs.inc"},
                   {},
                   "Deleting   'tevdefs.inc'"},
        SafetyCase{"include_named_as_image",
                   echo_and_defs,
                   {"echo.asm", "echo.lst", "tevdefs.inc"},
                   1,
                   kIncludeRefused,
                   {"echo.lst", "echo.obj", "echo.eep"},
                   {"tevdefs.inc"},
                   {},
                   "Deleting   'tevdefs.inc'"},
        SafetyCase{"include_behind_a_symlinked_listing",
                   [](const fs::path& d, const fs::path& io) {
                       echo_and_defs(d, io);
                       fs::create_symlink("tevdefs.inc", d / "link.lst");
                   },
                   {"echo.asm", "link.lst", "echo.hex"},
                   1,
                   kIncludeRefused,
                   {"echo.hex", "echo.obj"},
                   {"link.lst", "tevdefs.inc"},
                   {},
                   "Deleting   'link.lst'"},
        SafetyCase{"include_hard_linked_to_the_image",
                   [](const fs::path& d, const fs::path& io) {
                       echo_and_defs(d, io);
                       fs::create_hard_link(d / "tevdefs.inc", d / "defs.hex");
                   },
                   {"echo.asm", "echo.lst", "defs.hex"},
                   1,
                   kIncludeRefused,
                   {"echo.lst", "echo.obj"},
                   {"defs.hex"},
                   {},
                   "Deleting   'defs.hex'"},

        // ---- Outputs that share one file are refused before anything is written ----
        SafetyCase{"listing_named_twice",
                   source_and_old_outputs,
                   {"p.asm", "p.lst", "p.lst"},
                   1,
                   "ERROR: Output files 'p.lst' and 'p.lst' are the same file\n",
                   {"p.obj", "p.eep"},
                   {}},
        SafetyCase{"listing_named_like_the_object",
                   source_and_old_outputs,
                   {"p.asm", "p.obj", "p.hex"},
                   1,
                   "ERROR: Output files 'p.obj' and 'p.obj' are the same file\n",
                   {"p.obj", "p.eep"},
                   {}},
        SafetyCase{"image_named_like_the_eeprom",
                   source_and_old_outputs,
                   {"p.asm", "p.lst", "p.eep"},
                   1,
                   "ERROR: Output files 'p.eep' and 'p.eep' are the same file\n",
                   {"p.obj", "p.eep"},
                   {}},
        SafetyCase{"listing_hard_linked_to_the_image",
                   [](const fs::path& d, const fs::path& io) {
                       source_and_old_outputs(d, io);
                       fs::create_hard_link(d / "p.lst", d / "q.hex");
                   },
                   {"p.asm", "p.lst", "q.hex"},
                   1,
                   "ERROR: Output files 'p.lst' and 'q.hex' are the same file\n",
                   {"p.obj", "p.eep"},
                   {}},
        SafetyCase{"one_new_file_spelled_twice",
                   source(kNop),
                   {"p.asm", "./p.hex", "p.hex"},
                   1,
                   "ERROR: Output files './p.hex' and 'p.hex' are the same file\n",
                   {"p.hex", "p.obj", "p.eep"},
                   {}},
        // Writes to a device keep nothing, so it may take several outputs.
        SafetyCase{"dev_null_twice", source(kNop), {"p.asm", "/dev/null", "/dev/null"}, 0, "", {"p.eep"}, {"p.obj"}},

        // ---- A link at an output name is replaced, never written through ----
        SafetyCase{"symlink_at_the_eeprom_name_of_a_run_without_eeprom_data",
                   [](const fs::path& d, const fs::path&) {
                       write_file(d / "p.asm", kNop);
                       write_file(d / "victim.txt", "victim\n");
                       fs::create_symlink("victim.txt", d / "p.eep");
                   },
                   {"p.asm", "p.lst", "p.hex"},
                   0,
                   "",
                   {"p.eep"},
                   {"victim.txt", "p.lst", "p.hex", "p.obj"}},
        SafetyCase{"symlink_at_the_eeprom_name_of_a_run_with_eeprom_data",
                   [](const fs::path& d, const fs::path&) {
                       write_file(d / "p.asm", "\tnop\n.eseg\n\t.db 1\n");
                       write_file(d / "victim.txt", "victim\n");
                       fs::create_symlink("victim.txt", d / "p.eep");
                   },
                   {"p.asm", "p.lst", "p.hex"},
                   0,
                   "",
                   {},
                   {"victim.txt", "p.eep"}},
        SafetyCase{"hard_link_at_the_image_name",
                   [](const fs::path& d, const fs::path&) {
                       write_file(d / "p.asm", kNop);
                       write_file(d / "victim.txt", "victim\n");
                       fs::create_hard_link(d / "victim.txt", d / "p.hex");
                   },
                   {"p.asm", "p.lst", "p.hex"},
                   0,
                   "",
                   {},
                   {"p.hex"},
                   {"p.hex"}},

        // The name it is written under beside the final one must still fit.
        SafetyCase{"listing_name_near_the_length_limit",
                   source(kNop),
                   {"p.asm", std::string(250, 'x') + ".lst", "p.hex"},
                   0,
                   "",
                   {"p.eep"},
                   {std::string(250, 'x') + ".lst", "p.hex", "p.obj"}},

        // ---- A device or FIFO is written in place and never deleted ----
        SafetyCase{"device_as_the_listing_of_a_run_without_code",
                   [](const fs::path& d, const fs::path&) {
                       write_file(d / "p.asm", "; nothing to assemble\n");
                       if (mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) FAIL() << "mknod";
                   },
                   {"p.asm", "null", "p.hex"},
                   0,
                   "",
                   {"p.hex", "p.obj", "p.eep"},
                   {"null"},
                   {},
                   "Deleting   'null'",
                   {},
                   {},
                   {},
                   true},
        SafetyCase{"dev_null_as_the_listing",
                   source(kNop),
                   {"p.asm", "/dev/null", "p.hex"},
                   0,
                   "",
                   {"p.eep"},
                   {"p.hex", "p.obj"}},
        SafetyCase{"fifo_as_the_image_of_a_failed_run",
                   [](const fs::path& d, const fs::path&) {
                       write_file(d / "p.asm", "\tnop\n\tinc r32\n");
                       mkfifo((d / "img.hex").c_str(), 0644);
                   },
                   {"p.asm", "p.lst", "img.hex"},
                   1,
                   "error : Illegal argument type or count\n",
                   {"p.obj", "p.eep"},
                   {"img.hex", "p.lst"},
                   {},
                   "Deleting   'img.hex'",
                   {},
                   {"img.hex"}},

        // ---- A write error fails the run and names the file ----
        SafetyCase{"dev_full_as_the_listing",
                   source_and_old_outputs,
                   {"p.asm", "/dev/full", "p.hex"},
                   1,
                   "ERROR: Unable to write list file '/dev/full'\n",
                   {"p.hex", "p.obj", "p.eep"},
                   {},
                   {"p.hex"}},
        SafetyCase{"dev_full_as_the_image",
                   source_and_old_outputs,
                   {"p.asm", "p.lst", "/dev/full"},
                   1,
                   "ERROR: Unable to write output file '/dev/full'\n",
                   {"p.obj", "p.eep"},
                   {"p.lst"},
                   {"p.lst"}},
        SafetyCase{"full_file_system",
                   many_words_and_old_outputs(1000),
                   {"p.asm", "p.lst", "p.hex"},
                   1,
                   "ERROR: Unable to write list file 'p.lst'\n"
                   "ERROR: Unable to write output file 'p.hex'\n"
                   "ERROR: Unable to write output file 'p.obj'\n",
                   {"p.lst", "p.hex", "p.obj", "p.eep"},
                   {},
                   {"p.lst", "p.hex"},
                   {},
                   {},
                   {},
                   small_file_size_limit},
        // The listing fails only after many blocks of it were written; the image and
        // the object file fit.
        SafetyCase{"file_system_full_late_in_the_listing",
                   many_words_and_old_outputs(60000),
                   {"p.asm", "p.lst", "p.hex"},
                   1,
                   "ERROR: Unable to write list file 'p.lst'\n",
                   {"p.lst", "p.hex", "p.obj", "p.eep"},
                   {},
                   {"p.lst", "p.hex"},
                   {},
                   {},
                   {},
                   file_size_limit(1 << 20)},

        // ---- A source that cannot be rewound is read once, in full ----
        SafetyCase{"source_from_a_fifo",
                   [](const fs::path& d, const fs::path&) { mkfifo((d / "src.asm").c_str(), 0644); },
                   {"src.asm", "s.lst", "s.hex"},
                   0,
                   "",
                   {"src.eep"},
                   {"s.lst", "s.hex", "src.obj"},
                   {},
                   {},
                   {{"src.asm", "\tnop\n\tnop\n"}}},
        SafetyCase{"source_from_a_pipe",
                   [](const fs::path& d, const fs::path&) { fs::create_symlink("/dev/stdin", d / "in.asm"); },
                   {"in.asm", "i.lst", "i.hex"},
                   0,
                   "",
                   {"in.eep"},
                   {"i.lst", "i.hex", "in.obj"},
                   {},
                   {},
                   {},
                   {},
                   stdin_from_pipe("\tnop\n\tnop\n")},

        // ---- An include of what the run writes is refused ----
        SafetyCase{"include_of_the_console_file",
                   source("\tnop\n.include \"$IO/stdout\"\n"),
                   {"p.asm", "p.lst", "p.hex"},
                   1,
                   kOwnIncludeRefused,
                   {"p.lst", "p.hex", "p.obj", "p.eep"},
                   {}},
        SafetyCase{"include_of_standard_output",
                   source("\tnop\n.include \"/proc/self/fd/1\"\n"),
                   {"p.asm", "p.lst", "p.hex"},
                   1,
                   kOwnIncludeRefused,
                   {"p.lst", "p.hex", "p.obj", "p.eep"},
                   {}},
        SafetyCase{"include_of_standard_error",
                   source("\tnop\n.include \"/proc/self/fd/2\"\n"),
                   {"p.asm", "p.lst", "p.hex"},
                   1,
                   kOwnIncludeRefused,
                   {"p.lst", "p.hex", "p.obj", "p.eep"},
                   {}},

        // The same for the source itself: pass 1 would read what it prints about it.
        SafetyCase{"source_is_the_console_file",
                   [](const fs::path& d, const fs::path& io) { fs::create_symlink(io / "stdout", d / "c.asm"); },
                   {"c.asm", "c.lst", "c.hex"},
                   1,
                   "ERROR: Input file 'c.asm' is written by this run\n",
                   {"c.lst", "c.hex", "c.obj", "c.eep"},
                   {}},
        SafetyCase{"source_is_standard_error",
                   source(kNop),
                   {"/proc/self/fd/2", "c.lst", "c.hex"},
                   1,
                   "ERROR: Input file '/proc/self/fd/2' is written by this run\n",
                   {"c.lst", "c.hex"},
                   {}},

        // Typing a source at the terminal the run prints to: reading a device never
        // meets what the run writes to it.
        SafetyCase{"source_from_the_device_the_console_is_on",
                   [](const fs::path& d, const fs::path&) { fs::create_symlink("/dev/stdin", d / "in.asm"); },
                   {"in.asm", "i.lst", "i.hex"},
                   0,
                   "",
                   {"i.lst", "i.hex", "in.obj", "in.eep"},
                   {},
                   {},
                   {},
                   {},
                   {},
                   [] {
                       const int null = open("/dev/null", O_RDWR);
                       dup2(null, 0);
                       dup2(null, 1);
                   }},

        // ---- Control characters in names ----
        SafetyCase{"newline_in_the_input_name",
                   [](const fs::path& d, const fs::path&) { write_file(d / "a\nb.asm", kNop); },
                   {"a\nb.asm", "x.lst", "x.hex"},
                   1,
                   "ERROR: File name 'a\\x0ab.asm' holds a control character\n",
                   {"x.lst", "x.hex", "a\nb.obj", "a\nb.eep"},
                   {}},
        SafetyCase{"tab_in_the_listing_name",
                   source(kNop),
                   {"p.asm", "p\t.lst", "p.hex"},
                   1,
                   "ERROR: File name 'p\\x09.lst' holds a control character\n",
                   {"p\t.lst", "p.hex", "p.obj", "p.eep"},
                   {}},
        // The reader turns a tab into a space, but other control characters stay.
        SafetyCase{"control_character_in_an_include_name",
                   [](const fs::path& d, const fs::path&) {
                       write_file(d / "p.asm",
                                  "\tnop\n.include \"a\x01"
                                  "b.inc\"\n");
                       write_file(d / "a\x01"
                                      "b.inc",
                                  kNop);
                   },
                   {"p.asm", "p.lst", "p.hex"},
                   1,
                   kOwnIncludeRefused,
                   {"p.lst", "p.hex", "p.obj", "p.eep"},
                   {}},

        // ---- An output that cannot be made leaves the earlier outputs as they were ----
        SafetyCase{"image_that_cannot_be_created",
                   source_and_old_outputs,
                   {"p.asm", "p.lst", "none/p.hex"},
                   1,
                   "ERROR: Unable to create output file 'none/p.hex'\n",
                   {"p.obj", "p.eep"},
                   {"p.lst"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A run killed after it opened its outputs ----

class FileSafetyRuns : public ScratchTest {};

bool has_anonymous_files(const fs::path& dir) {
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// Pass 2 stops at the .include of a FIFO that the test opens and never writes to, with
// a few hundred kilobytes of listing written by then.
TEST_F(FileSafetyRuns, KilledRunLeavesThePreviousOutputsOrNone) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += kNop;
    text += ".include \"gate.inc\"\n\tnop\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool earlier_run : {true, false}) {
        SCOPED_TRACE(earlier_run ? "after an earlier run" : "without an earlier run");
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove(entry.path());
        write("p.asm", text);
        write("gate.inc", ".equ gate = 1\n");
        if (earlier_run) {
            ASSERT_EQ(run_tevasm({"p.asm", "p.lst", "p.hex"}).status, 0);
        }
        fs::remove(dir_ / "gate.inc");
        ASSERT_EQ(mkfifo((dir_ / "gate.inc").c_str(), 0644), 0);
        const std::map<std::string, std::string> before = regular_files(dir_);

        const pid_t pid = spawn(dir_, {"p.asm", "p.lst", "p.hex"}, io_ / "stdout", io_ / "stderr");
        std::atomic<bool> never{false};
        feed_fifo(dir_ / "gate.inc", ".equ gate = 1\n", never);
        // Pass 1 has read the include to its end once it says so; the next reader is pass 2.
        while (slurp(io_ / "stdout").find("Including  'gate.inc'") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "pass 1 never included the FIFO";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        int held = -1;
        while ((held = open((dir_ / "gate.inc").c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "pass 2 never opened the include";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(held);
        ASSERT_TRUE(WIFSIGNALED(status));

        // Where the file system has anonymous files a killed run leaves nothing at all;
        // elsewhere its hidden files beside the outputs may stay.
        const bool anonymous = has_anonymous_files(dir_);
        std::map<std::string, std::string> after = regular_files(dir_);
        if (!anonymous) std::erase_if(after, [](const auto& file) { return file.first[0] == '.'; });
        EXPECT_EQ(after, before);
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "gate.inc" || before.count(name) || (!anonymous && name[0] == '.'))
                << "left behind: " << name;
        }
    }
}

// An endless device is read like a file, in place: a scratch copy of it would fill the
// file system. Under a small file-size limit a copy dies at once; reading in place goes on
// until the test stops it.
TEST_F(FileSafetyRuns, EndlessDeviceSourceIsReadInPlace) {
    fs::create_symlink("/dev/zero", dir_ / "z.asm");
    const pid_t pid = spawn(dir_, {"z.asm", "z.lst", "z.hex"}, io_ / "stdout", io_ / "stderr", [] {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    ASSERT_GT(pid, 0);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pid_t ended = 0;
    while (ended == 0 && std::chrono::steady_clock::now() < until) {
        ended = waitpid(pid, &status, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    EXPECT_EQ(ended, 0) << "the run ended early: " << slurp(io_ / "stderr");
    EXPECT_EQ(list_files(dir_), Files{"z.asm"});
}

// ---- Runs in parallel that write the same names ----

// Each run's outputs land whole: the names end up holding what one run alone writes.
TEST_F(FileSafetyRuns, ParallelRunsOfOneSourceToOneSetOfNamesGiveTheBytesOfOneRun) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "\tldi r16, " + std::to_string(i % 256) + "\n";
    text += ".eseg\n.db 1, 2, 3\n";
    const fs::path alone = dir_ / "alone", together = dir_ / "together";
    for (const fs::path& d : {alone, together}) {
        fs::create_directory(d);
        write_file(d / "p.asm", text);
    }
    const std::vector<std::string> args{"p.asm", "p.lst", "p.hex"};
    ASSERT_EQ(finish(spawn(alone, args, io_ / "out", io_ / "err"), io_ / "out", io_ / "err").status, 0);

    constexpr int kRuns = 6;
    std::vector<pid_t> pids;
    for (int k = 0; k < kRuns; ++k) {
        const std::string n = std::to_string(k);
        pids.push_back(spawn(together, args, io_ / ("out" + n), io_ / ("err" + n)));
    }
    for (int k = 0; k < kRuns; ++k) {
        const std::string n = std::to_string(k);
        const Outcome r = finish(pids[k], io_ / ("out" + n), io_ / ("err" + n));
        ASSERT_FALSE(r.hung);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    for (const char* name : {"p.hex", "p.obj", "p.eep"}) EXPECT_EQ(slurp(together / name), slurp(alone / name)) << name;
    EXPECT_EQ(mask_listing_date(slurp(together / "p.lst")), mask_listing_date(slurp(alone / "p.lst")));
    EXPECT_EQ(list_files(together), (Files{"p.asm", "p.lst", "p.hex", "p.obj", "p.eep"}));
}

}  // namespace

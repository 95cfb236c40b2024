// A line far longer than anything kept of it: memory stays bounded, the rest of the source is read on.
#include <sys/resource.h>
#include <unistd.h>

#include "tevasm_process.h"

namespace tevtest {
namespace {

class LongLines : public ScratchTest {};

TEST_F(LongLines, OneEnormousLineKeepsMemoryBounded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // A comment line of 256 MiB (a sparse file: no disk is used), then one instruction.
    constexpr off_t kLine = off_t{256} << 20;
    write("p.asm", "; ");
    {
        const int fd = open((dir_ / "p.asm").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, kLine), 0);
        ASSERT_EQ(pwrite(fd, "\nnop\n", 5, kLine), 5);
        close(fd);
    }
    // Far less room than the line: a reader that holds the whole line runs out of it.
    const auto limit_memory = [] {
        const rlimit limit{96u << 20, 96u << 20};
        setrlimit(RLIMIT_AS, &limit);
    };
    Outcome r = run_tevasm({"p.asm", "p.lst", "p.hex"}, limit_memory);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning : Line is truncated (the line is too long)\n"), std::string::npos) << r.err;
    EXPECT_EQ(read("p.hex"), ":020000020000FC\n:020000000000FE\n:00000001FF\n");
}

}  // namespace
}  // namespace tevtest

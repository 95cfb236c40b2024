// A buffered stdio stream: reads and writes of one file meet at the logical position.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "streams.h"

namespace tev::test {
namespace {

std::string whole(FileStream& f) {
    f.rewind();
    std::string text;
    char chunk[64];
    long n;
    while ((n = f.gets(chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
    return text;
}

TEST(FileStream, BytesAfterALineReadInPartLandWhereTheReadingStopped) {
    // The rest of the line has been read ahead from the file; the bytes must not go behind it.
    for (const bool appended : {false, true}) {
        FileStream f(std::tmpfile(), true, true);
        f.print("abc\ndef\n");
        f.rewind();
        char two[3];
        ASSERT_EQ(f.gets(two, sizeof two), 2);
        if (appended) f.append("XY", 2);
        else f.write("XY", 2);
        ASSERT_TRUE(f.flush());
        EXPECT_EQ(whole(f), "abXYdef\n") << (appended ? "append" : "write");
    }
}

}  // namespace
}  // namespace tev::test

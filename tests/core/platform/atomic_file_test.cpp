#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/fakes.h"

namespace pv {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

int entriesIn(const std::string& dir) {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

TEST(AtomicFile, CreatesAndReplacesLeavingNoTemporaryFile) {
    TempDir dir;
    const std::string f = dir.file("a.pvn");
    ASSERT_TRUE(writeFileAtomically(f, std::string("one\0two", 7)));
    EXPECT_EQ(readFile(f), std::string("one\0two", 7));

    ::chmod(f.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomically(f, "x"));
    EXPECT_EQ(readFile(f), "x");
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, FailureLeavesTheTargetAsItWas) {
    TempDir dir;
    EXPECT_FALSE(writeFileAtomically(dir.file("missing/a.pvn"), "x"));
    EXPECT_FALSE(writeFileAtomically("", "x"));

    // A folder in the way: the rename fails and the temporary file is taken away again.
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_FALSE(writeFileAtomically(dir.file("sub"), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(AtomicFile, ReplacesTheFileBehindALink) {
    TempDir dir;
    writeFile(dir.file("real.pvn"), "old");
    std::filesystem::create_symlink(dir.file("real.pvn"), dir.file("link.pvn"));
    ASSERT_TRUE(writeFileAtomically(dir.file("link.pvn"), "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pvn")));
    EXPECT_EQ(readFile(dir.file("real.pvn")), "new");
}

}  // namespace
}  // namespace pv

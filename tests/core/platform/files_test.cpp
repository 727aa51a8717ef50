/*
 * Checks the file helpers on a fresh temporary folder: listing by pattern, making nested folders,
 * and reading and removing whole files.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/fakes.h"

namespace pv {
namespace {

using test::TempDir;
using test::writeFile;

TEST(Files, ListsMatchingRegularFilesOnly) {
    TempDir dir;
    writeFile(dir.file("a.ini"), "");
    writeFile(dir.file("B.INI"), "");
    writeFile(dir.file("c.txt"), "");
    writeFile(dir.file("d.ini.bak"), "");
    ASSERT_TRUE(makeDirectories(dir.file("folder.ini")));
    ASSERT_TRUE(makeDirectories(dir.file("sub")));
    writeFile(dir.file("sub/e.ini"), "");

    std::vector<std::string> names = listFiles(dir.path(), "*.ini");
    std::sort(names.begin(), names.end());
    // The pattern ignores case and must reach the end of the name, so d.ini.bak is out; the folder
    // folder.ini and the file inside sub are skipped too.
    EXPECT_EQ(names, (std::vector<std::string>{"B.INI", "a.ini"}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(listFiles(dir.file("missing"), "*.ini").empty());
}

TEST(Files, DirectoriesAndWholeFiles) {
    TempDir dir;
    EXPECT_TRUE(makeDirectories(dir.file("x/y/z")));
    EXPECT_TRUE(makeDirectories(dir.file("x/y/z")));  // already there
    writeFile(dir.file("plain"), "abc");
    // Fails because a part of the path is a plain file.
    EXPECT_FALSE(makeDirectories(dir.file("plain/sub")));

    std::string bytes;
    EXPECT_TRUE(readWholeFile(dir.file("plain"), bytes));
    EXPECT_EQ(bytes, "abc");
    EXPECT_FALSE(readWholeFile(dir.file("x"), bytes));  // a folder is not a file
    EXPECT_TRUE(removeFile(dir.file("plain")));
    EXPECT_FALSE(readWholeFile(dir.file("plain"), bytes));
    // A failed read empties the output; it does not keep the earlier "abc".
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(currentDirectory().empty());
}

}  // namespace
}  // namespace pv

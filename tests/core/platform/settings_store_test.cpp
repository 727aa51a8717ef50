#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace pv {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(SettingsStore, EveryByteSurvivesTheFile) {
    TempDir dir;
    const std::string f = dir.file("registry.ini");
    const std::string values[] = {"",
                                  "plain",
                                  "a\\b",
                                  "line1\r\nline2\n",
                                  "\\n literal",
                                  " padded ",
                                  "=x=",
                                  std::string("\x01\xFF\x80 中", 7),
                                  "trail\\"};
    SettingsStore out(f);
    ASSERT_TRUE(out.openForWriting());
    for (std::size_t i = 0; i < std::size(values); ++i)
        out.write("v" + std::to_string(i), values[i]);
    ASSERT_TRUE(out.commit());

    SettingsStore in(f);
    ASSERT_TRUE(in.openForReading());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(in.read("V" + std::to_string(i), 1024), values[i]) << i;
    }
    // One value per line, whatever the value holds.
    std::string text = readFile(f);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(std::size(values)));
}

TEST(SettingsStore, ValueMustFitTheBufferWithItsTerminator) {
    TempDir dir;
    const std::string f = dir.file("registry.ini");
    writeFile(f, "fits=" + std::string(63, 'x') + "\nlong=" + std::string(64, 'x') + "\n");
    SettingsStore s(f);
    ASSERT_TRUE(s.openForReading());
    EXPECT_EQ(s.read("fits", 64), std::string(63, 'x'));
    EXPECT_EQ(s.read("long", 64), std::nullopt);
    EXPECT_EQ(s.read("absent", 64), std::nullopt);
}

TEST(SettingsStore, KeepsForeignLinesAndUpdatesInPlace) {
    TempDir dir;
    const std::string f = dir.file("registry.ini");
    writeFile(f, "; kept comment\r\nA=1\r\n[kept]\r\nb=2\r\n");
    SettingsStore s(f);
    ASSERT_TRUE(s.openForWriting());
    s.write("a", "9");
    s.write("c", "3");
    ASSERT_TRUE(s.commit());
    EXPECT_EQ(readFile(f), "; kept comment\nA=9\n[kept]\nb=2\nc=3\n");
}

TEST(SettingsStore, CannotOpenMissingOrUnreachableFile) {
    TempDir dir;
    EXPECT_FALSE(SettingsStore(dir.file("none.ini")).openForReading());
    writeFile(dir.file("file"), "x");
    EXPECT_FALSE(SettingsStore(dir.file("file/sub/registry.ini")).openForWriting());
    EXPECT_FALSE(SettingsStore("").openForWriting());
}

}  // namespace
}  // namespace pv

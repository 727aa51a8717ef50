/*
 * Checks SettingsStore, a key=value file that is either opened for reading, and then read one
 * value at a time within a buffer size, or opened for writing, written one value at a time and
 * saved by commit(). Every byte of a value must come back. Lines the store does not hold must
 * survive a rewrite. The last test also reaches the store through readSettings and writeSettings,
 * which find it under XDG_CONFIG_HOME.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/settings.h"
#include "support/fakes.h"

namespace pv {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(SettingsStore, EveryByteSurvivesTheFile) {
    TempDir dir;
    const std::string f = dir.file("registry.ini");
    // Backslashes, line breaks, outer spaces, '=' and raw high bytes all have to be written so
    // that reading gives back the same bytes.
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
        // Keys written as "v0" are read as "V0", so lookup ignores case.
        EXPECT_EQ(in.read("V" + std::to_string(i), 1024), values[i]) << i;
    }
    // One value per line, whatever the value holds.
    std::string text = readFile(f);
    // Line breaks inside values never reach the file as line breaks.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(std::size(values)));
}

TEST(SettingsStore, ValueMustFitTheBufferWithItsTerminator) {
    TempDir dir;
    const std::string f = dir.file("registry.ini");
    writeFile(f, "fits=" + std::string(63, 'x') + "\nlong=" + std::string(64, 'x') + "\n");
    SettingsStore s(f);
    ASSERT_TRUE(s.openForReading());
    // 63 characters and a terminator fit 64 bytes; 64 characters do not, and too long gives
    // nullopt, the same as an absent key.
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
    // "a" updates "A" in place and keeps its spelling, "c" goes at the end, the comment and
    // section lines stay, and CRLF becomes LF.
    EXPECT_EQ(readFile(f), "; kept comment\nA=9\n[kept]\nb=2\nc=3\n");
}

TEST(SettingsStore, CannotOpenMissingOrUnreachableFile) {
    TempDir dir;
    EXPECT_FALSE(SettingsStore(dir.file("none.ini")).openForReading());
    writeFile(dir.file("file"), "x");
    // A path through a plain file cannot be opened for writing.
    EXPECT_FALSE(SettingsStore(dir.file("file/sub/registry.ini")).openForWriting());
    EXPECT_FALSE(SettingsStore("").openForWriting());
}

// A pipe (or anything but a plain file) at the store's path is no store: reading and writing
// give up at once instead of waiting for a writer that never comes.
TEST(SettingsStore, APipeAtThePathCountsAsAbsentAndNeverBlocks) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("Dezavaduvu").c_str(), 0700), 0);
    const std::string f = dir.file("Dezavaduvu/registry.ini");
    ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    ::alarm(20);  // a regression would hang here; end the test program instead
    EXPECT_FALSE(SettingsStore(f).openForReading());
    EXPECT_FALSE(SettingsStore(f).openForWriting());

    // readSettings and writeSettings look for the store under this folder, so they meet the pipe.
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    Settings settings;
    settings.speedText = "kept";
    readSettings(settings);
    // A store that cannot be read leaves every field as it was and reports that no settings were
    // found.
    EXPECT_EQ(settings.speedText, "kept");
    EXPECT_FALSE(settings.settingsFound);
    writeSettings(settings);  // says nothing, changes nothing
    ::alarm(0);
    unsetenv("XDG_CONFIG_HOME");
    struct stat st;
    // lstat shows the pipe still there, so writeSettings did not replace it.
    ASSERT_EQ(::lstat(f.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace pv

/*
 * Tests how Settings are read from and written to the store file, whose folder comes from an
 * absolute XDG config path or else from HOME. The fixture's store helper writes raw key text into
 * that file, and each multi-case test resets ws.settings before every read so no case inherits an
 * earlier one's values. Reading sets settingsFound from the Lang, Circ and Oval keys and takes the
 * four motion texts only together and only without line ends. Writing leaves out empty and zero
 * values so stored ones survive, and a store that cannot be made is left untouched.
 */
#include "base/settings.h"

#include <gtest/gtest.h>

#include <limits>

#include "app_env.h"
#include "base/workspace.h"
#include "platform/files.h"
#include "platform/settings_store.h"

namespace pv {
namespace {

using test::readFile;
using test::ScopedEnv;
using test::writeFile;

class SettingsTest : public test::AppEnvTest {
protected:
    // The Dezavaduvu folder under the test config directory must exist before the file inside it
    // can be written; the text goes in as given, so a test can store any mix of keys.
    void store(const std::string& text) {
        ASSERT_TRUE(makeDirectories(config.file("Dezavaduvu")));
        writeFile(storeFile(), text);
    }
    Workspace ws;
};

// By default the path is the fixture's store file; a relative XDG value is ignored like an unset
// one, and both fall back to HOME plus .config/Dezavaduvu/registry.ini.
TEST_F(SettingsTest, StorePathFollowsXdgThenHome) {
    EXPECT_EQ(settingsStorePath(), storeFile());
    ScopedEnv home("HOME", "/home/someone");
    xdg.set("relative/config");  // not absolute: ignored
    EXPECT_EQ(settingsStorePath(), "/home/someone/.config/Dezavaduvu/registry.ini");
    xdg.set(nullptr);
    EXPECT_EQ(settingsStorePath(), "/home/someone/.config/Dezavaduvu/registry.ini");
}

// Without a store file nothing is read, so settingsFound stays false and every checked field keeps
// its default.
TEST_F(SettingsTest, MissingStoreKeepsDefaults) {
    readSettings(ws.settings);
    Settings defaults;
    EXPECT_FALSE(ws.settings.settingsFound);
    EXPECT_TRUE(ws.settings.chinese);
    EXPECT_EQ(ws.settings.segPrecision, defaults.segPrecision);
    EXPECT_EQ(ws.settings.originSide, "0");
}

// The lowercase key plotvane_circ still sets splitCircle, so key names match whatever their case;
// Lang=0 turns Chinese off.
TEST_F(SettingsTest, ReadsEveryValue) {
    store(
        "Plotvane_Lang=0\nPlotvane_Segmentation=0.250\nplotvane_circ=1\nPlotvane_Oval=1\n"
        "Plotvane_OrginSide=2\nbase=0,1\nspeed=100,2\naccel=5000\ndecel=6000\n"
        "Plotvane_BinSet=fmt a\n");
    readSettings(ws.settings);
    const Settings& s = ws.settings;
    EXPECT_TRUE(s.settingsFound);
    EXPECT_FALSE(s.chinese);
    EXPECT_DOUBLE_EQ(s.segPrecision, 0.25);
    EXPECT_TRUE(s.splitCircle);
    EXPECT_TRUE(s.splitEllipse);
    EXPECT_EQ(s.originSide, "2");
    EXPECT_EQ(s.baseText + "|" + s.speedText + "|" + s.accelText + "|" + s.decelText,
              "0,1|100,2|5000|6000");
    EXPECT_EQ(s.binSet, "fmt a");
}

// Oval alone counts as found; Lang and Circ with no Oval after them do not; Oval=0 placed last
// does, so a zero value still counts.
TEST_F(SettingsTest, FoundIsDecidedByTheLastOfLangCircOval) {
    const std::pair<std::string, bool> cases[] = {
        {"Plotvane_Oval=1\n", true},
        {"Plotvane_Lang=0\nPlotvane_Circ=0\n", false},
        {"Plotvane_Lang=0\nPlotvane_Circ=0\nPlotvane_Oval=0\n", true},
    };
    for (const auto& [text, found] : cases) {
        ws.settings.reset();
        store(text);
        readSettings(ws.settings);
        EXPECT_EQ(ws.settings.settingsFound, found) << text;
    }
    // The flag read is still taken even when the key does not count as found.
    EXPECT_FALSE(ws.settings.chinese);
}

// With decel missing none of the four is taken; four present keys are taken even when three are
// empty, giving decel "3" and empty others.
TEST_F(SettingsTest, MotionTextsOnlyWhenAllFourRead) {
    const std::pair<std::string, bool> cases[] = {
        {"base=0\nspeed=1\naccel=2\n", false},  // decel missing
        {"base=\nspeed=\naccel=\ndecel=3\n", true},
    };
    for (const auto& [text, taken] : cases) {
        ws.settings.reset();
        store(text);
        readSettings(ws.settings);
        EXPECT_EQ(ws.settings.decelText == "3", taken) << text;
        EXPECT_TRUE(ws.settings.baseText.empty() && ws.settings.speedText.empty() &&
                    ws.settings.accelText.empty())
            << text;
    }
}

// A stored motion text holding a line end would split a line of every Basic header: it reads as
// if it were missing, so the four keep their defaults. The insert texts are not stored at all.
TEST_F(SettingsTest, MotionTextWithALineEndIsIgnored) {
    // An escaped line end in any one of the four values leaves all four at their defaults, so
    // neither decel nor speed is taken; a tab inside a value does not stop them.
    const std::pair<std::string, bool> cases[] = {
        {"base=1\\nGOTO 0\nspeed=1\naccel=2\ndecel=3\n", false},
        {"base=1\nspeed=1\\r\naccel=2\ndecel=3\n", false},
        {"base=1\nspeed=1\naccel=2\ndecel=\\r\\n3\n", false},
        {"base=1\tx\nspeed=1\naccel=2\ndecel=3\n", true},
    };
    for (const auto& [text, taken] : cases) {
        ws.settings.reset();
        store(text);
        readSettings(ws.settings);
        EXPECT_EQ(ws.settings.decelText == "3", taken) << text;
        EXPECT_EQ(ws.settings.speedText == "1", taken) << text;
    }
    // A carriage return or line feed anywhere, alone or paired, makes a text unusable; empty text,
    // tabs and non-ASCII text are accepted.
    for (const char* bad : {"1\nGOTO 0", "1\r", "\n", "a\r\nb"})
        EXPECT_FALSE(motionTextUsable(bad));
    for (const char* good : {"", "0,1", "1\t2", "中文"}) EXPECT_TRUE(motionTextUsable(good));
}

// 1e-310 is positive but its inverse overflows to infinity, so it is refused, while 1e300 has the
// finite inverse 1e-300 and is accepted; zero, negatives, infinity and NaN are refused.
TEST_F(SettingsTest, PlotUnitMustBeAPositiveNumberWithAFiniteInverse) {
    for (double u : {1016.0, 1.0, 1e-300, 1e300}) EXPECT_TRUE(plotUnitUsable(u)) << u;
    for (double u : {0.0, -1.0, -1016.0, 1e-310, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(plotUnitUsable(u)) << u;
}

// Only the exact text "0" gives a false flag, so "00" and the empty text read as true; numbers
// come from a leading numeric part, so " 0.5x" gives 0.5 and "abc" or the empty text give 0.
TEST_F(SettingsTest, ValueTextsAreReadAsBefore) {
    struct Case {
        const char* stored;
        bool flag;      // Plotvane_Circ
        double number;  // Plotvane_Segmentation
    };
    const Case cases[] = {
        {"0", false, 0},       {"1", true, 1},       {"", true, 0},
        {"00", true, 0},       {" 0.5x", true, 0.5}, {"-0.25", true, -0.25},
        {"1e-3", true, 0.001}, {"abc", true, 0},     {"+2", true, 2},
    };
    for (const Case& c : cases) {
        ws.settings.reset();
        store(std::string("Plotvane_Circ=") + c.stored + "\nPlotvane_Segmentation=" + c.stored +
              "\n");
        readSettings(ws.settings);
        EXPECT_EQ(ws.settings.splitCircle, c.flag) << c.stored;
        EXPECT_DOUBLE_EQ(ws.settings.segPrecision, c.number) << c.stored;
    }
}

// Default motion texts and BinSet are empty and so are absent; the five remaining keys come out in
// this fixed order.
TEST_F(SettingsTest, WritesTheDefaultsAsText) {
    writeSettings(ws.settings);
    EXPECT_EQ(readFile(storeFile()),
              "Plotvane_Lang=1\nPlotvane_Segmentation=0.010\nPlotvane_Circ=0\nPlotvane_Oval=0\n"
              "Plotvane_OrginSide=0\n");
}

// Zero precision, an empty origin side, an empty BinSet and an incomplete motion set are all
// skipped, so their stored lines stay unchanged and only Lang, Circ and Oval are appended after
// them.
TEST_F(SettingsTest, EmptyAndZeroValuesAreNotWrittenSoStoredOnesStay) {
    store(
        "Plotvane_Segmentation=0.500\nPlotvane_OrginSide=2\nbase=B\nspeed=S\naccel=A\n"
        "decel=D\nPlotvane_BinSet=old\n");
    Settings& s = ws.settings;
    s.chinese = false;
    s.segPrecision = 0;
    s.originSide.clear();
    s.baseText = "new";
    s.speedText = "new";
    s.accelText = "new";  // decel empty: none of the four is written
    s.binSet.clear();
    writeSettings(ws.settings);
    EXPECT_EQ(readFile(storeFile()),
              "Plotvane_Segmentation=0.500\nPlotvane_OrginSide=2\nbase=B\nspeed=S\naccel=A\n"
              "decel=D\nPlotvane_BinSet=old\nPlotvane_Lang=0\nPlotvane_Circ=0\nPlotvane_Oval=0\n");
}

// Values are rounded to three decimals, so 0.0004 is written as 0.000 and 0.0006 as 0.001.
TEST_F(SettingsTest, PrecisionIsWrittenWithThreeDecimals) {
    const std::pair<double, const char*> cases[] = {
        {0.0004, "0.000"},  {0.0006, "0.001"}, {0.01, "0.010"},
        {1.23456, "1.235"}, {-2, "-2.000"},    {123456.7, "123456.700"},
    };
    for (const auto& [value, text] : cases) {
        ws.settings.segPrecision = value;
        writeSettings(ws.settings);
        SettingsStore stored(storeFile());
        ASSERT_TRUE(stored.openForReading());
        EXPECT_EQ(stored.read("Plotvane_Segmentation", 64), text) << value;
    }
    // A value that rounds to 0.000 comes back as exactly zero once it is read again.
    ws.settings.segPrecision = 0.0004;
    writeSettings(ws.settings);
    ws.settings.reset();
    readSettings(ws.settings);
    EXPECT_EQ(ws.settings.segPrecision, 0);
}

// Backslashes, a leading equals sign, a tab, surrounding spaces, a 200-character value and UTF-8
// text all come back unchanged.
TEST_F(SettingsTest, RoundTrip) {
    Settings& s = ws.settings;
    s.chinese = false;
    s.segPrecision = 0.125;
    s.splitCircle = true;
    s.splitEllipse = true;
    s.originSide = "3";
    s.baseText = "0,1\\2";
    s.accelText = "=line\tbreak";
    s.decelText = " x ";
    s.speedText = std::string(200, '7');  // longer than any fixed read buffer: kept whole
    s.binSet = "中文 format";
    const Settings before = s;
    writeSettings(ws.settings);
    ws.settings.reset();
    readSettings(ws.settings);
    // s refers to ws.settings, so these checks compare the reread values with the copy taken
    // before writing.
    EXPECT_TRUE(s.settingsFound);
    EXPECT_EQ(s.chinese, before.chinese);
    EXPECT_EQ(s.segPrecision, before.segPrecision);
    EXPECT_EQ(s.splitCircle, before.splitCircle);
    EXPECT_EQ(s.splitEllipse, before.splitEllipse);
    EXPECT_EQ(s.originSide, before.originSide);
    EXPECT_EQ(s.baseText, before.baseText);
    EXPECT_EQ(s.speedText, before.speedText);
    EXPECT_EQ(s.accelText, before.accelText);
    EXPECT_EQ(s.decelText, before.decelText);
    EXPECT_EQ(s.binSet, before.binSet);
}

// First the folder cannot be made because a file holds its path, then the store's own name is
// taken by a folder; in both cases the blocker file keeps its content and no file appears.
TEST_F(SettingsTest, UnwritableStoreWritesNothingAndSaysNothing) {
    writeFile(config.file("blocker"), "x");
    xdg.set(config.file("blocker").c_str());  // the folder cannot be made below a file
    writeSettings(ws.settings);
    EXPECT_EQ(readFile(config.file("blocker")), "x");

    xdg.set(config.path().c_str());
    ASSERT_TRUE(makeDirectories(storeFile()));  // the store's name is taken by a folder
    writeSettings(ws.settings);
    EXPECT_EQ(listFiles(config.file("Dezavaduvu"), "*").size(), 0u);
}

}  // namespace
}  // namespace pv

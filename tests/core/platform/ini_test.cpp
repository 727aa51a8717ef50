/*
 * Checks the profile file code: IniFile parses text and looks up values; readProfileString and
 * readProfileInt read single values from a file; writeProfileString and removeProfileSection edit
 * a file in place. The edit tests compare the whole file text afterwards, so they show which lines
 * are kept, changed or added.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace pv {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

TEST(IniRead, FollowsPrivateProfileRules) {
    // Line ends mix CRLF and LF, one key comes before any section, and the section "string"
    // appears twice.
    const std::string text =
        "\xEF\xBB\xBF"
        "orphan=before any section\r\n"
        "[String]\r\n"
        "  Key One  =  spaced value \t\r\n"
        "quoted=\"  kept inside  \"\r\n"
        "single='x'\r\n"
        "half=\"open\r\n"
        "; comment=not a key\r\n"
        "empty=\r\n"
        "noequals\r\n"
        "eq=a=b\r\n"
        "dup=first\r\n"
        "DUP=second\r\n"
        "[ setting ]\n"
        "Language=1\n"
        "[string]\n"
        "late=from a second section of the same name\n";
    IniFile ini = IniFile::parse(text);

    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> want;
    };
    // Sections and keys match without regard to case or outer spaces. Values lose outer spaces and
    // tabs and one pair of matching quotes; an unclosed quote stays. A ';' line and a line without
    // '=' give no key, only the first '=' splits, the first of two keys differing in case wins, a
    // repeated section is not read, and a key before any section cannot be reached.
    const Case cases[] = {
        {"string", "key one", "spaced value"},
        {"STRING", "quoted", "  kept inside  "},
        {"String", "single", "x"},
        {"String", "half", "\"open"},
        {"String", "; comment", std::nullopt},
        {"String", "empty", ""},
        {"String", "noequals", std::nullopt},
        {"String", "eq", "a=b"},
        {"String", "dup", "first"},
        {"String", "late", std::nullopt},
        {"Setting", "language", "1"},
        {"", "orphan", std::nullopt},
        {"Missing", "Key One", std::nullopt},
    };
    for (const Case& c : cases) {
        // value() returns nullopt for an absent key, which differs from "" for a key that is
        // present but empty.
        EXPECT_EQ(ini.value(c.section, c.key), c.want) << c.section << "/" << c.key;
    }
}

TEST(IniRead, ProfileStringAndIntFromFile) {
    TempDir dir;
    const std::string f = dir.file("a.ini");
    std::string longValue(1020, 'a');
    longValue += "中文";  // bytes 1020..1025: the 1023-byte cut falls inside the second character
    writeFile(f,
              "[S]\nlong=" + longValue + "\nn1=42\nn2= -7\nn3=abc\nn4=12x\nn5=99999999999\nn6=\n");

    // The second character does not fit whole, so it is dropped rather than split.
    EXPECT_EQ(readProfileString(f, "S", "long", "d"), std::string(1020, 'a') + "中");
    EXPECT_EQ(readProfileString(f, "S", "missing", "Not found"), "Not found");
    EXPECT_EQ(readProfileString(dir.file("none.ini"), "S", "long", "dflt"), "dflt");
    // A size of 2 leaves room for only one character of "42".
    EXPECT_EQ(readProfileString(f, "S", "n1", "d", 2), "4");

    // Leading spaces and a minus sign are accepted, digits stop at the first other character, no
    // digits or an empty value give 0, a value too large gives 2147483647, and only a missing key
    // gives the default.
    const std::pair<const char*, int> ints[] = {
        {"n1", 42}, {"n2", -7}, {"n3", 0}, {"n4", 12}, {"n5", 2147483647}, {"n6", 0}, {"nope", -1}};
    for (auto [key, want] : ints) EXPECT_EQ(readProfileInt(f, "S", key, -1), want) << key;
    EXPECT_EQ(readProfileInt(dir.file("none.ini"), "S", "n1", -1), -1);
}

TEST(IniWrite, ChangesOnlyWhatItIsAskedTo) {
    TempDir dir;
    const std::string f = dir.file("fmt.ini");
    writeFile(f,
              "; header comment\n"
              "[Format]\n"
              "m_FileLen = 10\n"
              "m_Other=keep\n"
              "\n"
              "[Second]\n"
              "x=1\n");

    // Matching ignores case; the key is written back in the caller's spelling, without the spaces
    // around '='.
    ASSERT_TRUE(writeProfileString(f, "format", "M_FILELEN", std::string("20")));
    // A new key goes at the end of its section, before the blank line.
    ASSERT_TRUE(writeProfileString(f, "Format", "m_New", std::string("n")));
    // nullopt removes the key, but the "[Second]" header stays.
    ASSERT_TRUE(writeProfileString(f, "Second", "x", std::nullopt));
    // A new section goes at the end of the file, after a blank line.
    ASSERT_TRUE(writeProfileString(f, "Third", "y", std::string("3")));
    // Removing from a missing section succeeds and adds nothing.
    ASSERT_TRUE(writeProfileString(f, "Fourth", "gone", std::nullopt));  // nothing to remove

    EXPECT_EQ(readFile(f),
              "; header comment\n"
              "[Format]\n"
              "M_FILELEN=20\n"
              "m_Other=keep\n"
              "m_New=n\n"
              "\n"
              "[Second]\n"
              "\n"
              "[Third]\n"
              "y=3\n");

    // The section name matches without case; the header and all its keys go.
    ASSERT_TRUE(removeProfileSection(f, "SECOND"));
    IniFile ini;
    ASSERT_TRUE(ini.load(f));
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Format", "Third"}));
    EXPECT_EQ(ini.keys("Format"), (std::vector<std::string>{"M_FILELEN", "m_Other", "m_New"}));
}

TEST(IniWrite, CreatesFileAndKeepsCrLfFiles) {
    TempDir dir;
    const std::string fresh = dir.file("new.ini");
    ASSERT_TRUE(writeProfileString(fresh, "S", "k", std::string("v")));
    // A new file is written with LF line ends.
    EXPECT_EQ(readFile(fresh), "[S]\nk=v\n");

    const std::string crlf = dir.file("crlf.ini");
    writeFile(crlf, "[S]\r\na=1\r\n");
    ASSERT_TRUE(writeProfileString(crlf, "S", "b", std::string("2")));
    // A file that uses CRLF gets CRLF on the added line.
    EXPECT_EQ(readFile(crlf), "[S]\r\na=1\r\nb=2\r\n");
}

TEST(IniWrite, RefusesTextsThatWouldBreakTheFile) {
    TempDir dir;
    const std::string f = dir.file("a.ini");
    writeFile(f, "[S]\nk=v\n");
    // A line break in a value, '=' in a key, ']' in a section name or '[' at the start of a key is
    // refused.
    EXPECT_FALSE(writeProfileString(f, "S", "k", std::string("two\nlines")));
    EXPECT_FALSE(writeProfileString(f, "S", "k=x", std::string("v")));
    EXPECT_FALSE(writeProfileString(f, "S]", "k", std::string("v")));
    EXPECT_FALSE(writeProfileString(f, "S", "[k", std::string("v")));
    EXPECT_FALSE(writeProfileString(dir.file("no/such/folder.ini"), "S", "k", std::string("v")));
    // After every refused write the file is unchanged.
    EXPECT_EQ(readFile(f), "[S]\nk=v\n");
}

}  // namespace
}  // namespace pv

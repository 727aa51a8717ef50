// The shipped language files: both tables, the same keys, and every key the program asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "base/texts.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/textcodec.h"

namespace pv {
namespace {

// Each entry pairs a shipped file name with the table number it must declare under
// Setting/Language; that number is also its slot in keysOf, so the Chinese file lands in 0 and the
// English one in 1.
struct LangFile {
    const char* name;
    int table;
};

// A failed read or bytes that are not valid UTF-8 are recorded as test failures, yet parsing still
// goes ahead on whatever was read, so the later checks report which keys are missing.
IniFile loadLang(const char* name) {
    const std::string path = std::string(PLOTVANE_SOURCE_DIR) + "/lang/" + name;
    std::string bytes;
    EXPECT_TRUE(readWholeFile(path, bytes)) << path;
    EXPECT_TRUE(isValidUtf8(bytes)) << name;
    return IniFile::parse(bytes);
}

TEST(LanguageFiles, DeclareTheirTableAndEveryKey) {
    std::vector<std::string> wanted = allTextKeys();
    std::sort(wanted.begin(), wanted.end());
    // Sorting first puts equal keys side by side, so adjacent_find finding nothing proves the
    // program asks for no key twice.
    ASSERT_EQ(std::adjacent_find(wanted.begin(), wanted.end()), wanted.end());

    std::vector<std::string> keysOf[2];
    for (const LangFile& f : {LangFile{"zh_CN.ini", 0}, LangFile{"en.ini", 1}}) {
        IniFile ini = loadLang(f.name);
        EXPECT_EQ(ini.value("Setting", "Language"), std::to_string(f.table)) << f.name;
        std::vector<std::string> keys = ini.keys("String");
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "duplicate key";
        for (const std::string& key : wanted) {
            std::optional<std::string> v = ini.value("String", key);
            // A key that is present with an empty value counts as lacking.
            EXPECT_TRUE(v && !v->empty()) << f.name << " lacks " << key;
        }
        keysOf[f.table] = keys;
    }
    // Equal sorted key lists mean neither file holds a key the other lacks, beyond those the
    // program asks for.
    EXPECT_EQ(keysOf[0], keysOf[1]);
}

TEST(LanguageFiles, ChineseMenuTextsAreTheMenuResourceCaptions) {
    IniFile zh = loadLang("zh_CN.ini");
    for (const MenuItem& item : menuItems()) {
        // Items with command 0 carry no text key and are skipped; every other item's caption must
        // match the Chinese text stored under IDD_MENU_ followed by its command number.
        if (item.command == 0) continue;
        EXPECT_EQ(zh.value("String", "IDD_MENU_" + std::to_string(item.command)), item.caption);
    }
}

}  // namespace
}  // namespace pv

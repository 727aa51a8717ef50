/*
 * Describes a Bin format as a fixed table of keys whose values are all held as text. kKeys gives
 * each key its INI name and its Chinese and English labels, and kPresets gives the values of a new
 * definition and of the two preset formats, both tables indexed by BinKey. Definitions are stored
 * as BinFormat/<name>.ini under the application directory, in a section named after the format;
 * while no file exists, the two preset names are built from the tables instead. textInt,
 * textNumber, numberBeforeComma and outputItems turn the stored text into numbers and lists for
 * the writers. binFormatProblem checks a file's readability and completeness, and checkBinFormat
 * checks positions for range and sharing.
 */
#include "generate/binformat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/settings.h"
#include "platform/atomic_file.h"
#include "platform/ini.h"

namespace pv {

namespace {

// Indexed by static_cast<int>(BinKey), so the rows must stay in the enum's order; ChangeArray has
// no labels.
const BinKeyInfo kKeys[kBinKeyCount] = {
    {"ChangeArray", -1, "", ""},
    {"m_FileLen", 1, "长度", "Length"},
    {"m_FileSign", 2, "标志位设置", "Flag bit setting"},
    {"m_FileArrayLen", 3, "数组长度", "Length of the array"},
    {"m_FileMove", 4, "运动方式", "Movement way"},
    {"m_FileAbsName", 5, "绝对运动指令名称", "Absolute motion command name"},
    {"m_FileAbsASC", 6, "绝对运动功能码", "Absolute motion function code"},
    {"m_FileMoveName", 7, "相对运动指令名称", "Relative motion command name"},
    {"m_FileMoveASC", 8, "相对运动功能码", "Relative motion function code"},
    {"m_FileSpeedName", 9, "插补速度修改指令名称", "Interpolation speed modifies the command name"},
    {"m_FileSpeedASC", 10, "插补速度修改功能码", "Interpolation speed modifies function code"},
    {"m_FileSSpeed", 11, "初速", "Initial speed"},
    {"m_FileESpeed", 12, "高速", "High speed"},
    {"m_FileTime", 13, "加速时间", "Time"},
    {"m_FileSignLoc", 14, "标志位", "Sign"},
    {"m_FileLenLoc", 15, "文件总行数", "Total number of files"},
    {"m_FileNameLoc", 16, "文件名", "The file name"},
    {"m_FileMoveLoc", 17, "运动方式", "Movement way"},
    {"m_FileSpeedLoc", 18, "插补速度修改行类型", "Interpolation speed modifies line type"},
    {"m_FileSSpeedLoc", 19, "初速", "Initial speed"},
    {"m_FileESpeedLoc", 20, "高速", "High speed"},
    {"m_FileTimeLoc", 21, "加速时间", "Time"},
    {"m_LineName", 23, "指令名称", "Instruction names"},
    {"m_LineASC", 24, "功能码", "Function code"},
    {"m_LineLen", 25, "长度/数组个数", "Length/Number of the array"},
    {"m_LineNameLoc", 26, "行类型", "Line type"},
    {"m_LineSignLoc", 27, "数据标志位", "Data mark bit"},
    {"m_LineXLoc", 28, "X", "X"},
    {"m_LineYLoc", 29, "Y", "Y"},
    {"m_LineNoLoc", 30, "行号", "Line Numbers"},
    {"m_LineMoveLoc", 31, "运动方式", "Movement way"},
    {"m_LineSSpeedLoc", 32, "初速", "Initial speed"},
    {"m_LineESpddeLoc", 33, "高速", "High speed"},
    {"m_LineTimeLoc", 34, "加速时间", "Time"},
    {"m_CircCWName", 36, "顺圆指令名称", "Name of the CW circle directive"},
    {"m_CircCWASC", 37, "顺圆功能码", "CW circle function code"},
    {"m_CircCCWName", 38, "逆圆指令名称", "Name of the CCW circle directive"},
    {"m_CircCCWASC", 39, "逆圆功能码", "CCW circle function code"},
    {"m_CircCenName", 40, "圆弧中心点指令名称", "Center point instruction name of arc"},
    {"m_CircCenASC", 41, "圆弧中心点功能码", "Center point function code"},
    {"m_CircEndName", 42, "圆弧结束点指令名称", "Arc end point instruction name"},
    {"m_CircEndASC", 43, "圆弧结束点功能码", "End point function code"},
    {"m_CircLen", 44, "长度/数组个数", "Length/Number of the array"},
    {"m_CircNameLoc", 45, "行类型", "Line type"},
    {"m_CircSignLoc", 46, "数据标志位", "Data mark bit"},
    {"m_CircEXLoc", 47, "终点X", "End of the X"},
    {"m_CircEYLoc", 48, "终点Y", "End of the Y"},
    {"m_CircMoveLoc", 49, "运动方向", "Direction of motion"},
    {"m_CircOXLoc", 50, "圆心X", "Center point X"},
    {"m_CircOYLoc", 51, "圆心Y", "Center point Y"},
    {"m_CircRLoc", 52, "半径", "Radius"},
    {"m_CircNoLoc", 53, "行号", "Line Numbers"},
    {"m_CircMoveTypeLoc", 54, "运动方式", "Movement way"},
    {"m_CircSSpeedLoc", 55, "初速", "Initial speed"},
    {"m_CircESpeedLoc", 56, "高速", "High speed"},
    {"m_CircTimeLoc", 57, "加速时间", "Time"},
    {"m_OpenName", 59, "打开指令名称", "Open command name"},
    {"m_OpenASC", 60, "打开功能码", "Open function code"},
    {"m_CloseName", 61, "关闭指令名称", "Close command name"},
    {"m_CloseASC", 62, "关闭功能码", "Close function code"},
    {"m_IOChoose", 63, "I/O选择", "I/O choose"},
    {"m_OCLen", 64, "长度/数组个数", "Length/Number of the array"},
    {"m_OCNameLoc", 65, "行类型", "Line type"},
    {"m_OCNumLoc", 66, "输出口编号选择", "Output number selection"},
    {"m_OpenLoc", 67, "输出口状态", "Output status"},
    {"m_OCNoLoc", 68, "行号", "Line Numbers"},
};

// Values of a new definition, of "Orbel格式" and of "四轴示教格式"; null marks the values that
// depend on the language or on the motion settings.
struct PresetRow {
    const char* fresh;
    const char* orbel;
    const char* fourAxis;
};
// Row i belongs to key i of kKeys; nullptr entries are filled by presetValues or newFormatValues.
const PresetRow kPresets[kBinKeyCount] = {
    {"false", "false", "true"},
    {"0", "140", "10"},
    {"0", "20123", "561211"},
    {"-1", "-1", "100"},
    {nullptr, "绝对运动", "绝对运动"},
    {"G90", "G90", "G90"},
    {"35", "35", "-1"},
    {"G91", "G91", "G91"},
    {"36", "36", "-1"},
    {"M50", "M50", "M50"},
    {"88", "88", "-1"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, "1.000", "1.000"},
    {"-1", "0", "0"},
    {"-1", "1", "1"},
    {"-1", "2-29", "2-9"},
    {"-1", "120", "-1"},
    {"-1", "100", "-1"},
    {"-1", "102", "-1"},
    {"-1", "103", "-1"},
    {"-1", "104", "-1"},
    {"G01", "G01", "G01"},
    {"31", "31", "2"},
    {"0", "20", "6"},
    {"-1", "0", "0"},
    {"-1", "1", "-1"},
    {"-1", "2", "1"},
    {"-1", "3", "2"},
    {"-1", "19", "-1"},
    {"-1", "-1", "-1"},
    {"-1", "-1", "5"},
    {"-1", "-1", "-1"},
    {"-1", "-1", "-1"},
    {"G02", "G02", "G02"},
    {"32", "32", "5"},
    {"G03", "G03", "G03"},
    {"33", "33", "5"},
    {"G05", "G05", "G05"},
    {"65", "63", "3"},
    {"G06", "G06", "G06"},
    {"66", "64", "4"},
    {"0", "20", "6"},
    {"-1", "0", "0"},
    {"-1", "1", "-1"},
    {"-1", "2", "1"},
    {"-1", "3", "2"},
    {"-1", "14", "-1"},
    {"-1", "2", "-1"},
    {"-1", "3", "-1"},
    {"-1", "17", "-1"},
    {"-1", "19", "-1"},
    {"-1", "-1", "-1"},
    {"-1", "-1", "5"},
    {"-1", "-1", "-1"},
    {"-1", "-1", "-1"},
    {"M80", "M80", "M80"},
    {"42", "42", "9"},
    {"M81", "M81", "M81"},
    {"43", "43", "9"},
    {"0", "0,1", "0,1"},
    {"0", "20", "6"},
    {"-1", "0", "0"},
    {"-1", "2", "1"},
    {"-1", "3", "2"},
    {"-1", "19", "-1"},
};

// What a missing key reads as; ChangeArray instead falls back to "false", so a missing key means a
// single array.
constexpr const char* kNoData = "No Data";
// Every value read from a file is cut to this many bytes.
constexpr std::size_t kMaxValueBytes = 259;

// Cuts a UTF-8 text to at most `n` bytes without splitting a character.
std::string cutUtf8(std::string s, std::size_t n) {
    // Walks back from byte n over continuation bytes (10xxxxxx) so the cut lands on a character
    // start: in "ab中", where 中 takes bytes 2 to 4, n = 3 gives "ab".
    if (s.size() <= n) return s;
    std::size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

// The definition file's I/O is kept in these two functions.

// Reads the keys of `section`; false when the file cannot be read.
bool readDefinition(const std::string& path, const std::string& section, BinValues& out) {
    // Every key is overwritten even when the file could not be loaded, using the fallbacks, so
    // `out` never keeps older values.
    IniFile ini;
    const bool read = ini.load(path);
    for (int i = 0; i < kBinKeyCount; ++i) {
        const char* fallback = i == static_cast<int>(BinKey::ChangeArray) ? "false" : kNoData;
        out.at(i) = cutUtf8(ini.value(section, kKeys[i].key).value_or(fallback), kMaxValueBytes);
    }
    return read;
}

// Writes the whole definition at once through a temporary file and a rename, so a definition
// is never left half written.
bool writeDefinition(const std::string& path, const std::string& section, const BinValues& v) {
    // Lines end in CRLF, and the section is named after the format.
    std::string text = "[" + section + "]\r\n";
    for (int i = 0; i < kBinKeyCount; ++i) {
        std::string value = v.at(i);
        // A line break would end the value early and spill into the next key.
        value.erase(std::remove_if(value.begin(), value.end(),
                                   [](char c) { return c == '\r' || c == '\n'; }),
                    value.end());
        text += kKeys[i].key;
        text += '=';
        text += value;
        text += "\r\n";
    }
    return writeFileAtomically(path, text);
}

// Three decimals: 12.5 gives "12.500".
std::string fixed3(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3lf", v);
    return buf;
}

// `column` picks the preset column; nullptr entries become empty, then both speeds come from the
// settings, so speed text "50,200" gives "50.000".
BinValues presetValues(const Workspace& ws, const char* PresetRow::*column) {
    BinValues v;
    for (int i = 0; i < kBinKeyCount; ++i) {
        const char* s = kPresets[i].*column;
        v.at(i) = s ? s : "";
    }
    v[BinKey::m_FileSSpeed] = fixed3(numberBeforeComma(ws.settings.speedText));
    v[BinKey::m_FileESpeed] = fixed3(numberBeforeComma(ws.settings.accelText));
    return v;
}

}  // namespace

// The int overload does no range check; the index must lie in 0 to kBinKeyCount-1.
const BinKeyInfo& binKeyInfo(BinKey k) {
    return kKeys[static_cast<int>(k)];
}
const BinKeyInfo& binKeyInfo(int index) {
    return kKeys[index];
}

// Skips leading whitespace, reads an optional sign and then digits up to the first non-digit, so
// "12abc" gives 12 and "abc" gives 0. Values beyond int range saturate: "99999999999" gives
// 2147483647 and "-99999999999" gives -2147483648.
int textInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 2147483648LL) v = 2147483648LL;  // saturate instead of overflowing
    }
    if (negative) v = -v;
    return static_cast<int>(std::clamp<long long>(v, -2147483647LL - 1, 2147483647LL));
}

// Text that does not start, after whitespace and a sign, with a digit or a point reads as 0, as
// does hex such as "0x10". " 2.5mm" gives 2.5, since strtod stops at the unit. "1e999" still gives
// infinity, which binFormatProblem checks for.
double textNumber(std::string_view text) {
    std::string s(text);
    // Only plain decimal numbers count; strtod would also take "inf", "nan" and hex.
    std::size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return 0;
    std::size_t j = i;
    if (s[j] == '+' || s[j] == '-') ++j;
    if (j >= s.size() || !((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) return 0;
    if (s[j] == '0' && j + 1 < s.size() && (s[j + 1] == 'x' || s[j + 1] == 'X')) return 0;
    return std::strtod(s.c_str() + i, nullptr);
}

double numberBeforeComma(const std::string& text) {
    // Text without a comma gives 0, so "50" gives 0 while "50,200" gives 50.
    std::size_t comma = text.find(',');
    if (comma == std::string::npos) return 0;
    return textNumber(std::string_view(text).substr(0, comma));
}

bool isAbsoluteMove(const std::string& text) {
    return text == "绝对运动" || text == "Absolute motion";
}

// Splits on commas and stops at the first empty item: "0,1" gives {"0","1"}, "0,,2" gives {"0"},
// and "" gives nothing.
std::vector<std::string> outputItems(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        std::string item =
            list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (item.empty()) break;
        items.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

std::string binFormatDir(const Workspace& ws) {
    const std::string& dir = ws.settings.appDir;
    // An empty application directory gives the relative path, and a trailing slash is not doubled.
    if (dir.empty()) return "BinFormat";
    return dir.back() == '/' ? dir + "BinFormat" : dir + "/BinFormat";
}

std::string binFormatPath(const Workspace& ws, const std::string& name) {
    return binFormatDir(ws) + "/" + name + ".ini";
}

// Any directory error ends the listing quietly. Only regular files named with more than ".ini"
// count, and names come back sorted with the extension removed.
std::vector<std::string> listBinFormats(const Workspace& ws) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(binFormatDir(ws), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        std::string n = it->path().filename().string();
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".ini") == 0)
            names.push_back(n.substr(0, n.size() - 4));
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

bool isPresetName(const std::string& name) {
    return name == kOrbelFormat || name == kFourAxisFormat;
}

bool fileMissing(const std::string& path) {
    struct stat st;
    // Missing means lstat failed with ENOENT only; a file it cannot stat for another reason, or a
    // dangling link, counts as present.
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

// A preset name without a file builds the preset from the tables. Otherwise the file is read; on a
// read failure the format is still overwritten with fallback values and false is returned.
bool LoadBinFormat(Workspace& ws, const std::string& name) {
    const std::string path = binFormatPath(ws, name);
    if (isPresetName(name) && fileMissing(path)) {
        ws.binFormat.format = name == kOrbelFormat ? orbelPreset(ws) : fourAxisPreset(ws);
        return true;
    }
    return readDefinition(path, name, ws.binFormat.format);
}

// An empty result means the format can be loaded. Checks run in order: name, preset without a
// file, missing file, unreadable file, missing keys, then speeds out of range.
std::string binFormatProblem(const Workspace& ws, const std::string& name) {
    if (!isValidFormatName(name))
        return ws.settings.chinese ? "“" + name + "”不是Bin格式名称。"
                                  : "\"" + name + "\" is not a Bin format name.";
    const std::string path = binFormatPath(ws, name);
    if (isPresetName(name) && fileMissing(path)) return {};
    if (fileMissing(path))
        return ws.settings.chinese ? "Bin格式文件“" + path + "”不存在。"
                                  : "There is no Bin format file \"" + path + "\".";
    IniFile ini;
    if (!ini.load(path))
        return ws.settings.chinese ? "无法读取Bin格式文件“" + path + "”。"
                                  : "The Bin format file \"" + path + "\" cannot be read.";
    std::vector<const char*> missing;
    for (int i = 0; i < kBinKeyCount; ++i) {
        // ChangeArray may be absent, since reading falls back to "false" for it.
        if (i == static_cast<int>(BinKey::ChangeArray)) continue;
        if (!ini.value(name, kKeys[i].key)) missing.push_back(kKeys[i].key);
    }
    std::string what;
    if (missing.empty()) {
        // The speeds and the time go into the image as 32-bit floats.
        BinValues values;
        readDefinition(path, name, values);
        for (BinKey k : {BinKey::m_FileSSpeed, BinKey::m_FileESpeed, BinKey::m_FileTime}) {
            const double x = textNumber(values[k]);
            // The image stores 32-bit floats, so "1e39" passes as a double but is refused here.
            if (std::isfinite(x) && std::fabs(x) <= std::numeric_limits<float>::max()) continue;
            what = ws.settings.chinese
                       ? std::string("键 ") + kKeys[static_cast<int>(k)].key + " 的值超出范围"
                       : std::string("the value of ") + kKeys[static_cast<int>(k)].key +
                             " is out of range";
            break;
        }
        if (what.empty()) return {};
    } else if (missing.size() == kBinKeyCount - 1) {
        what = ws.settings.chinese ? "没有含格式键的[" + name + "]节"
                                  : "it holds no section [" + name + "] with the format's keys";
    } else {
        // Names the first missing key and only counts the rest.
        what = ws.settings.chinese ? std::string("缺少键 ") + missing[0]
                                  : std::string("the key ") + missing[0] + " is missing";
        if (missing.size() > 1)
            what += ws.settings.chinese ? "（另缺 " + std::to_string(missing.size() - 1) + " 个）"
                                       : " (and " + std::to_string(missing.size() - 1) + " more)";
    }
    return ws.settings.chinese ? "Bin格式文件“" + path + "”不可用：" + what + "。"
                              : "The Bin format file \"" + path + "\" is unusable: " + what + ".";
}

// A failure to create the directory is ignored; the writer's result alone decides the return
// value.
bool SaveBinFormat(const Workspace& ws, const std::string& name) {
    std::error_code ec;
    std::filesystem::create_directories(binFormatDir(ws), ec);
    return writeDefinition(binFormatPath(ws, name), name, ws.binFormat.format);
}

std::string BinPreview(const Workspace& ws) {
    const BinValues& v = ws.binFormat.format;
    // Same rule as BuildBinData: anything but "false" means multiple arrays, where m_LineLen is
    // shown as the number of arrays.
    const bool multi = v[BinKey::ChangeArray] != "false";
    std::string s;
    if (ws.settings.chinese) {
        if (!multi)
            s = "单个数组存储\r\n\r\n 文件头大小：" + v[BinKey::m_FileLen] +
                "\r\n\r\n 直线插补大小：" + v[BinKey::m_LineLen] + "\r\n\r\n 标志位：" +
                v[BinKey::m_FileSign];
        else
            s = "多个数组存储\r\n\r\n 文件头大小：" + v[BinKey::m_FileLen] + "\r\n\r\n 数组长度：" +
                v[BinKey::m_FileArrayLen] + "\r\n\r\n 数组个数：" + v[BinKey::m_LineLen] +
                "\r\n\r\n 标志位：" + v[BinKey::m_FileSign];
    } else {
        if (!multi)
            s = "Single array\r\n\r\n File header size：" + v[BinKey::m_FileLen] +
                "\r\n\r\n Line size：" + v[BinKey::m_LineLen] + "\r\n\r\n Sign：" +
                v[BinKey::m_FileSign];
        else
            s = "Multiple array\r\n\r\n File header size：" + v[BinKey::m_FileLen] +
                "\r\n\r\n Length of the array：" + v[BinKey::m_FileArrayLen] +
                "\r\n\r\n Number of the array：" + v[BinKey::m_LineLen] + "\r\n\r\n Sign：" +
                v[BinKey::m_FileSign];
    }
    return s;
}

// The fresh column, then the values that depend on the language.
BinValues newFormatValues(bool chinese) {
    BinValues v;
    for (int i = 0; i < kBinKeyCount; ++i) v.at(i) = kPresets[i].fresh ? kPresets[i].fresh : "";
    v[BinKey::m_FileMove] = say(chinese, "绝对运动", "Absolute motion");
    v[BinKey::m_FileSSpeed] = v[BinKey::m_FileESpeed] = v[BinKey::m_FileTime] =
        say(chinese, "默认", "Default");
    return v;
}

BinValues orbelPreset(const Workspace& ws) {
    return presetValues(ws, &PresetRow::orbel);
}
BinValues fourAxisPreset(const Workspace& ws) {
    return presetValues(ws, &PresetRow::fourAxis);
}

// Runs only when no format file is listed. It saves both presets, ignoring the save results, and
// leaves the second preset both as the current format and as the selected name.
bool ensureBinPresets(Workspace& ws) {
    if (!listBinFormats(ws).empty()) return false;
    ws.binFormat.format = fourAxisPreset(ws);
    SaveBinFormat(ws, kFourAxisFormat);
    ws.binFormat.format = orbelPreset(ws);
    SaveBinFormat(ws, kOrbelFormat);
    ws.settings.binSet = kOrbelFormat;
    return true;
}

bool isValidFormatName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

namespace {

struct CheckItem {
    BinKey key;
    bool active;
};

// One group of checks: every active position that is at or beyond `limit` or equals a later
// position of the group (by text) is a finding. `skipPair` says which pairs may share a
// position.
bool checkGroup(const BinValues& v, const std::vector<CheckItem>& items, int limit, Ui& ui,
                bool (*skipPair)(BinKey, BinKey)) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].active) continue;
        const std::string& t = v[items[i].key];
        if (t == "-1") continue;
        bool finding = textInt(t) >= limit;
        for (std::size_t j = i + 1; j < items.size() && !finding; ++j) {
            if (skipPair && skipPair(items[i].key, items[j].key)) continue;
            if (v[items[j].key] == t) finding = true;
        }
        if (finding &&
            ui.messageBox(ui.say("格式可能设置不正确，继续(是)或返回重新编辑(否)？",
                              "The format may be incorrect, continue (yes) or return to reedit "
                              "(no)?"),
                          Buttons::YesNo) != Answer::Yes)
            return false;
    }
    return true;
}

// A circle record writes the center fields and an end-point record writes the end fields, never
// both in one record, so these pairs may share a position.
bool circPair(BinKey a, BinKey b) {
    auto is = [&](BinKey x, BinKey y) { return (a == x && b == y) || (a == y && b == x); };
    return is(BinKey::m_CircEXLoc, BinKey::m_CircOXLoc) ||
           is(BinKey::m_CircEYLoc, BinKey::m_CircOYLoc);
}

// Both "-1" and "0" mean records of that kind are not written, so their group is not checked.
bool lengthSet(const std::string& t) {
    return t != "-1" && t != "0";
}

}  // namespace

bool checkBinFormat(const BinValues& v, Ui& ui) {
    using K = BinKey;
    // Header positions are checked against the header length; the signature position counts only
    // when a signature is set.
    if (v[K::m_FileLen] != "-1") {
        std::vector<CheckItem> header = {{K::m_FileSignLoc, v[K::m_FileSign] != "-1"},
                                         {K::m_FileLenLoc, true},
                                         {K::m_FileNameLoc, true},
                                         {K::m_FileMoveLoc, true},
                                         {K::m_FileSpeedLoc, true},
                                         {K::m_FileSSpeedLoc, true},
                                         {K::m_FileESpeedLoc, true},
                                         {K::m_FileTimeLoc, true}};
        if (!checkGroup(v, header, textInt(v[K::m_FileLen]), ui, nullptr)) return false;
    }
    const int lineLen = textInt(v[K::m_LineLen]);
    if (lengthSet(v[K::m_LineLen])) {
        std::vector<CheckItem> line = {{K::m_LineNameLoc, v[K::m_LineASC] != "-1"},
                                       {K::m_LineSignLoc, true},
                                       {K::m_LineXLoc, true},
                                       {K::m_LineYLoc, true},
                                       {K::m_LineNoLoc, true},
                                       {K::m_LineMoveLoc, true},
                                       {K::m_LineSSpeedLoc, true},
                                       {K::m_LineESpddeLoc, true},
                                       {K::m_LineTimeLoc, true}};
        if (!checkGroup(v, line, lineLen, ui, nullptr)) return false;
    }
    if (lengthSet(v[K::m_CircLen])) {
        std::vector<CheckItem> circ;
        // Takes every key from m_CircNameLoc to m_CircTimeLoc, so it relies on the enum keeping
        // these keys together and in this order.
        for (int k = static_cast<int>(K::m_CircNameLoc); k <= static_cast<int>(K::m_CircTimeLoc);
             ++k)
            circ.push_back({static_cast<K>(k), true});
        // Every record kind shares the straight-move record length.
        if (!checkGroup(v, circ, lineLen, ui, circPair)) return false;
    }
    if (lengthSet(v[K::m_OCLen])) {
        std::vector<CheckItem> oc = {{K::m_OCNameLoc, true},
                                     {K::m_OCNumLoc, true},
                                     {K::m_OpenLoc, true},
                                     {K::m_OCNoLoc, true}};
        if (!checkGroup(v, oc, lineLen, ui, nullptr)) return false;
    }
    return true;
}

}  // namespace pv

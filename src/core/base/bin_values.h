// The values of a Bin format definition and the program's Bin state: the working copy every Bin
// output reads and what the last listing counted for the writer.
#pragma once

#include <array>
#include <string>

namespace pv {

// The keys of a definition, in the order they are written. The enumerators carry the names of
// the keys in the files.
enum class BinKey : int {
    ChangeArray,
    m_FileLen,
    m_FileSign,
    m_FileArrayLen,
    m_FileMove,
    m_FileAbsName,
    m_FileAbsASC,
    m_FileMoveName,
    m_FileMoveASC,
    m_FileSpeedName,
    m_FileSpeedASC,
    m_FileSSpeed,
    m_FileESpeed,
    m_FileTime,
    m_FileSignLoc,
    m_FileLenLoc,
    m_FileNameLoc,
    m_FileMoveLoc,
    m_FileSpeedLoc,
    m_FileSSpeedLoc,
    m_FileESpeedLoc,
    m_FileTimeLoc,
    m_LineName,
    m_LineASC,
    m_LineLen,
    m_LineNameLoc,
    m_LineSignLoc,
    m_LineXLoc,
    m_LineYLoc,
    m_LineNoLoc,
    m_LineMoveLoc,
    m_LineSSpeedLoc,
    m_LineESpddeLoc,
    m_LineTimeLoc,
    m_CircCWName,
    m_CircCWASC,
    m_CircCCWName,
    m_CircCCWASC,
    m_CircCenName,
    m_CircCenASC,
    m_CircEndName,
    m_CircEndASC,
    m_CircLen,
    m_CircNameLoc,
    m_CircSignLoc,
    m_CircEXLoc,
    m_CircEYLoc,
    m_CircMoveLoc,
    m_CircOXLoc,
    m_CircOYLoc,
    m_CircRLoc,
    m_CircNoLoc,
    m_CircMoveTypeLoc,
    m_CircSSpeedLoc,
    m_CircESpeedLoc,
    m_CircTimeLoc,
    m_OpenName,
    m_OpenASC,
    m_CloseName,
    m_CloseASC,
    m_IOChoose,
    m_OCLen,
    m_OCNameLoc,
    m_OCNumLoc,
    m_OpenLoc,
    m_OCNoLoc,
};
inline constexpr int kBinKeyCount = 66;

class BinValues {
public:
    std::string& operator[](BinKey k) { return v_[static_cast<int>(k)]; }
    const std::string& operator[](BinKey k) const { return v_[static_cast<int>(k)]; }
    std::string& at(int i) { return v_.at(i); }
    const std::string& at(int i) const { return v_.at(i); }
    friend bool operator==(const BinValues&, const BinValues&) = default;

private:
    std::array<std::string, kBinKeyCount> v_;
};

// The Bin state of the program: the working copy of the current definition, the record counters
// the Bin listing sets for the Bin writer, and the record speeds.
struct BinFormatState {
    BinValues format;  // working copy
    // What the last listing counted and set, kept for the writer and the next listing.
    int binRecordCount = 0;
    double binStartSpeed = 0, binEndSpeed = 0, binTime = 0;
    int nameCounter = 0;  // number of the next proposed name "Format%d"

    BinFormatState() { reset(); }
    void reset() {
        format = BinValues{};
        format[BinKey::ChangeArray] = "false";
        format[BinKey::m_IOChoose] = "0";
        binRecordCount = 0;
        binStartSpeed = binEndSpeed = binTime = 0;
        nameCounter = 0;
    }
    std::string& operator[](BinKey k) { return format[k]; }
    const std::string& operator[](BinKey k) const { return format[k]; }
};


}  // namespace pv

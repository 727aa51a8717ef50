/*
 * Fills the document's float image from the drawing and a Bin definition whose positions, lengths
 * and codes are all kept as text. BuildBinData sizes the image, writes the header through
 * writeHeader, then lets walkBinRecords drive a DataSink, whose callbacks each write one record at
 * positions taken from the definition. writeHeader and the sink share one RecordCounters, so
 * record numbers continue after the header's own entries. A position given as "-1", or one that
 * falls outside the image, is skipped. The image is thrown away when any value is not finite, and
 * binBytes turns a kept image into bytes.
 */
#include "generate/bindata.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "document/model.h"
#include "generate/binformat.h"
#include "generate/records.h"

namespace pv {

namespace {

// Larger images than this are refused like a multi-array overflow rather than allocated.
constexpr long long kMaxBinValues = 1LL << 28;

// The writer's running numbers: the record number written into the number fields and the
// 0-based index of the record being written.
struct RecordCounters {
    // Raised by writeHeader by the number of its entries before any record is written, so with two
    // header entries the first record gets number 3.
    int recordNo = 0;
    int recordIndex = 0;
};

// Each public callback except unknownFigure calls begin, writes its code field, writes the
// remaining fields only when the code was written, and calls end, so recordIndex advances even for
// records that got no room.
class DataSink : public BinRecordSink {
public:
    // All but the two flags are held by reference, so the image, definition, layout, counts,
    // counters and ui must outlive the sink.
    DataSink(std::vector<float>& data, const BinValues& v, const BinLayout& l, int header,
             int arrayLen, const BinCounts& counts, RecordCounters& run, bool chinese, Ui& ui)
        : d_(data),
          v_(v),
          l_(l),
          h_(header),
          a_(arrayLen),
          counts_(counts),
          run_(run),
          chinese_(chinese),
          ui_(ui) {
        // The motion code put into every record's move field: the absolute code when the layout is
        // absolute, else the relative one, e.g. "35" gives 35.
        mode_ = textInt(l.absolute ? v[BinKey::m_FileAbsASC] : v[BinKey::m_FileMoveASC]);
    }

    void straight(double x, double y) override {
        begin();
        if (code(BinKey::m_LineNameLoc, BinKey::m_LineASC)) {
            bool wx = put(BinKey::m_LineXLoc, x);
            bool wy = put(BinKey::m_LineYLoc, y);
            putCommon(BinKey::m_LineNoLoc, BinKey::m_LineMoveLoc, BinKey::m_LineSSpeedLoc,
                      BinKey::m_LineESpddeLoc, BinKey::m_LineTimeLoc);
            // Sign bits: 1 when X was written, 2 when Y was, so both give 3.
            put(BinKey::m_LineSignLoc, (wx ? 1 : 0) + (wy ? 2 : 0));
        }
        end();
    }
    void switchOn(const std::string* output) override {
        begin();
        if (code(BinKey::m_OCNameLoc, BinKey::m_OpenASC)) {
            if (output) {
                put(BinKey::m_OCNumLoc, textInt(*output));
            } else {
                double mask = 0;
                // Without a named output the number field holds one bit per listed output, so
                // outputs "0" and "1" give 2^0 + 2^1 = 3.
                for (const std::string& o : l_.outputs) mask += std::ldexp(1.0, textInt(o));
                put(BinKey::m_OCNumLoc, mask);
            }
            put(BinKey::m_OpenLoc, 1);
            put(BinKey::m_OCNoLoc, run_.recordNo);
        }
        end();
    }
    void switchOff(const std::string* output) override {
        begin();
        if (code(BinKey::m_OCNameLoc, BinKey::m_CloseASC)) {
            if (output) {
                put(BinKey::m_OCNumLoc, textInt(*output));
                put(BinKey::m_OpenLoc, 0);
            } else {
                // Switching all outputs off writes number 0 and leaves the state field unwritten.
                put(BinKey::m_OCNumLoc, 0);
            }
            put(BinKey::m_OCNoLoc, run_.recordNo);
        }
        end();
    }
    void circle(bool clockwise, double x, double y, double r) override {
        begin();
        if (code(BinKey::m_CircNameLoc, clockwise ? BinKey::m_CircCWASC : BinKey::m_CircCCWASC)) {
            bool wx = put(BinKey::m_CircOXLoc, x);
            bool wy = put(BinKey::m_CircOYLoc, y);
            bool wr = put(BinKey::m_CircRLoc, r);
            putCommon(BinKey::m_CircNoLoc, BinKey::m_CircMoveTypeLoc, BinKey::m_CircSSpeedLoc,
                      BinKey::m_CircESpeedLoc, BinKey::m_CircTimeLoc);
            double sign = (wx ? 1 : 0) + (wy ? 2 : 0);
            // The radius adds the bit numbered by its own position, so a radius at position 3 with
            // X and Y written gives 1 + 2 + 8 = 11.
            if (wr) sign += std::ldexp(1.0, textInt(v_[BinKey::m_CircRLoc]));
            put(BinKey::m_CircSignLoc, sign);
        }
        end();
    }
    // Yields two records: the through point under the center code, then the end point under the
    // clockwise code.
    void circlePoints(Point through, Point end) override {
        point(BinKey::m_CircCenASC, through);
        point(BinKey::m_CircCWASC, end);
    }
    void arcPoints(Point middle, Point end) override {
        point(BinKey::m_CircCenASC, middle);
        point(BinKey::m_CircEndASC, end);
    }
    // Writes nothing and leaves both counters unchanged.
    void unknownFigure() override { ui_.messageBox(chinese_ ? "错误" : "fault", Buttons::Ok); }

private:
    void begin() {
        // The number is taken before the room check, so a record left out still uses up a record
        // number.
        ++run_.recordNo;
        // A record beyond the counted ones has no room in the image; it is left out.
        const int k = run_.recordIndex;
        // Single array: room for the listing's record count; multiple arrays: room for the array
        // length.
        inRange_ = l_.singleArray ? k < counts_.recordCount : k < a_;
    }
    void end() { ++run_.recordIndex; }

    // Index of record position `p` of the current record, or -1 when it is not written.
    long long index(int p) const {
        if (!inRange_ || !l_.usable(p)) return -1;
        const long long k = run_.recordIndex;
        long long i = l_.singleArray ? h_ + static_cast<long long>(l_.recordLen) * k + p
                                     : h_ + static_cast<long long>(p) * a_ + k;
        return i < static_cast<long long>(d_.size()) ? i : -1;
    }
    bool put(BinKey key, double value) {
        // The result tells callers whether the field was written, which is what the sign fields
        // are built from.
        if (v_[key] == "-1") return false;
        long long i = index(textInt(v_[key]));
        if (i < 0) return false;
        d_[static_cast<std::size_t>(i)] = static_cast<float>(value);
        return true;
    }
    // Writes the code field first; a record without a usable code position is not written.
    bool code(BinKey loc, BinKey asc) { return put(loc, textInt(v_[asc])); }
    // Record number, motion code, then the speeds and time the listing left in counts.
    void putCommon(BinKey no, BinKey move, BinKey start, BinKey high, BinKey time) {
        put(no, run_.recordNo);
        put(move, mode_);
        put(start, counts_.startSpeed);
        put(high, counts_.endSpeed);
        put(time, counts_.time);
    }
    // The end-point record of circlePoints and arcPoints: it goes into the end X/Y fields, while
    // circle uses the center fields.
    void point(BinKey asc, Point p) {
        begin();
        if (code(BinKey::m_CircNameLoc, asc)) {
            bool wx = put(BinKey::m_CircEXLoc, p.x);
            bool wy = put(BinKey::m_CircEYLoc, p.y);
            putCommon(BinKey::m_CircNoLoc, BinKey::m_CircMoveTypeLoc, BinKey::m_CircSSpeedLoc,
                      BinKey::m_CircESpeedLoc, BinKey::m_CircTimeLoc);
            put(BinKey::m_CircSignLoc, (wx ? 1 : 0) + (wy ? 2 : 0));
        }
        end();
    }

    std::vector<float>& d_;
    const BinValues& v_;
    const BinLayout& l_;
    // h_ is the header length and a_ the array length, which stays 0 in single-array mode.
    int h_, a_;
    const BinCounts& counts_;
    RecordCounters& run_;
    bool chinese_;
    Ui& ui_;
    int mode_ = 0;
    bool inRange_ = false;
};

// The header: signature, then (behind the record count's position) the mode entry, the speed
// entry with its three speeds, and the record count.
void writeHeader(std::vector<float>& d, const BinValues& v, int h, bool absolute,
                 const std::string& speed, int recordCount, RecordCounters& run) {
    // Header fields may only land inside the header, that is at positions 0 to h-1.
    auto put = [&](BinKey key, double value) {
        if (v[key] == "-1") return false;
        int p = textInt(v[key]);
        if (p < 0 || p >= h) return false;
        d[static_cast<std::size_t>(p)] = static_cast<float>(value);
        return true;
    };
    if (v[BinKey::m_FileSign] != "-1") put(BinKey::m_FileSignLoc, textInt(v[BinKey::m_FileSign]));
    const int lenLoc = textInt(v[BinKey::m_FileLenLoc]);
    // Without a usable record-count position the header ends after the signature: no mode, speed
    // or count entries.
    if (v[BinKey::m_FileLenLoc] == "-1" || lenLoc < 0 || lenLoc >= h) return;

    int entries = 0;
    const std::string& move = v[BinKey::m_FileMove];
    // Either language's text counts as relative; any other text adds no mode entry unless the
    // layout is absolute.
    const bool relative = move == "相对运动" || move == "Relative motion";
    if (absolute || relative) {
        const std::string& codeText = absolute ? v[BinKey::m_FileAbsASC] : v[BinKey::m_FileMoveASC];
        if (codeText != "-1" && put(BinKey::m_FileMoveLoc, textInt(codeText))) ++entries;
    }
    if (v[BinKey::m_FileSpeedASC] != "-1" &&
        put(BinKey::m_FileSpeedLoc, textInt(v[BinKey::m_FileSpeedASC])))
        ++entries;
    // Header entries take record numbers too, so records are numbered after them.
    run.recordNo += entries;

    double start = 30;
    bool fromSpeedText = false;
    const std::string& ss = v[BinKey::m_FileSSpeed];
    // A non-negative number in the definition wins; otherwise the part of the speed text before
    // its comma; otherwise 30.
    if (ss != "-1" && textNumber(ss) >= 0) {
        start = textNumber(ss);
    } else if (!speed.empty()) {
        start = numberBeforeComma(speed);
        fromSpeedText = true;
    }
    const bool startWritten = put(BinKey::m_FileSSpeedLoc, start);
    const std::string& es = v[BinKey::m_FileESpeed];
    // A start read from the speed text gets a high speed 100 above it, so "50,200" gives 50 and
    // 150, unless the definition gives its own high speed.
    double high = (fromSpeedText && startWritten) ? start + 100 : 0;
    if (es != "-1" && textNumber(es) >= 0) high = textNumber(es);
    put(BinKey::m_FileESpeedLoc, high);
    const std::string& ts = v[BinKey::m_FileTime];
    put(BinKey::m_FileTimeLoc, (ts != "-1" && textNumber(ts) >= 0) ? textNumber(ts) : 1);

    // The count includes the header entries, so 40 records and 2 entries store 42.
    d[static_cast<std::size_t>(lenLoc)] = static_cast<float>(recordCount + entries);
}

// A value beyond the float range, or one that was never a number, is refused with the whole
// image: the controller would read it as a coordinate.
bool imageIsFinite(CDezavaduvuDoc& doc, Ui& ui) {
    // At the first non-finite value the image is cleared and its memory released, so nothing
    // partial is left behind.
    for (float f : doc.binData) {
        if (!std::isfinite(f)) {
            ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
            doc.binData.clear();
            doc.binData.shrink_to_fit();
            return false;
        }
    }
    return true;
}

}  // namespace

bool BuildBinData(CDezavaduvuDoc& doc, const BinValues& v, const BinInputs& in,
                  const BinCounts& counts, Ui& ui) {
    // Cleared first so every false return leaves an empty image.
    doc.binData.clear();
    doc.binData.shrink_to_fit();
    if (!in.loaded) {
        ui.messageBox(in.chinese ? "请打开或导入文件后再进行此操作！"
                                 : "Please do this again after open or import file!",
                      Buttons::Ok);
        return false;
    }
    RecordCounters run;
    // Negative lengths count as 0.
    const int headerLen = std::max(0, textInt(v[BinKey::m_FileLen]));
    const int recordLen = std::max(0, textInt(v[BinKey::m_LineLen]));
    int arrayLen = 0;
    const long long h = headerLen, l = recordLen, n = counts.recordCount;
    // Only the exact text "false" selects a single array; anything else means multiple arrays.
    const bool single = v[BinKey::ChangeArray] == "false";
    long long size;
    bool tooMuch = false;
    if (single) {
        // Header 140, record length 20 and 50 records give 140 + 1000 + 1 = 1141 values.
        size = h + l * n + 1;
    } else {
        arrayLen = textInt(v[BinKey::m_FileArrayLen]);
        // The arrays must hold every counted record; fewer slots than records is refused.
        tooMuch = arrayLen < n;
        size = h + l * arrayLen + 1;
    }
    // The sizes are computed in long long, so large lengths are caught here rather than wrapping.
    if (tooMuch || size > kMaxBinValues) {
        ui.messageBox(in.chinese ? "失败！数据过多" : "Failure!too much data", Buttons::Ok);
        return false;
    }
    doc.binData.assign(static_cast<std::size_t>(size), 0.0f);

    const BinLayout layout = binLayout(v, in);
    // A header length of 0 skips the header, and record numbers then start at 1.
    if (h > 0)
        writeHeader(doc.binData, v, headerLen, layout.absolute, in.speedText, counts.recordCount,
                    run);
    // Record length 0 leaves a header-only image.
    if (l == 0) return imageIsFinite(doc, ui);

    DataSink sink(doc.binData, v, layout, headerLen, arrayLen, counts, run, in.chinese, ui);
    walkBinRecords(doc, layout, sink);
    return imageIsFinite(doc, ui);
}

// Four bytes per value, lowest byte first whatever the host order, so 1.0f (bits 0x3F800000)
// becomes 00 00 80 3F.
std::string binBytes(const std::vector<float>& data) {
    std::string out(data.size() * 4, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::uint32_t u = std::bit_cast<std::uint32_t>(data[i]);
        unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                              static_cast<unsigned char>(u >> 16),
                              static_cast<unsigned char>(u >> 24)};
        std::memcpy(&out[i * 4], b, 4);
    }
    return out;
}

}  // namespace pv

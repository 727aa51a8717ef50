/*
 * Builds the readable Bin listing in doc.binText and fills in the record count and speeds that the
 * Bin writer reads. BuildBinListing writes a speed line and a coordinate-mode line. walkBinRecords
 * then passes each record to a ListingSink, which appends one line per record and adds to
 * counts.recordCount through a reference. Empty instruction names in the caller's values are
 * replaced by their defaults in place. If any number is not finite, the whole listing is refused
 * with a message, and both the text and the count are cleared.
 */
#include "generate/binlisting.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "document/model.h"
#include "generate/binformat.h"
#include "generate/records.h"
#include "platform/fixed.h"

namespace pv {

namespace {

// printf into a text; long results (huge numbers print many digits) are not cut.
template <class... A>
void appendf(std::string& text, const char* fmt, A... args) {
    // snprintf returns the length the full text needs. A result that fits the 512-byte buffer is
    // appended at once; a longer one is formatted again into a string sized for it plus the
    // terminator, then cut back to that length. A negative return, an encoding error, appends
    // nothing.
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, fmt, args...);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof buf) {
        text.append(buf, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), fmt, args...);
    big.resize(static_cast<std::size_t>(n));
    text += big;
}

bool isDefaultText(const std::string& s) {
    return s.empty() || s == "默认" || s == "Default";
}

void defaultName(BinValues& v, BinKey k, const char* name) {
    // "-1" is replaced just like an empty name, so for these names "-1" removes nothing; only the
    // speed name uses "-1" to drop its line.
    if (v[k].empty() || v[k] == "-1") v[k] = name;
}

class ListingSink : public BinRecordSink {
public:
    // The sink holds references to the listing text, the values and the counter, so all three must
    // outlive it. The absolute flag is read once, from the move setting.
    ListingSink(std::string& text, const BinValues& v, bool chinese, int& count, Ui& ui)
        : text_(text),
          v_(v),
          chinese_(chinese),
          count_(count),
          ui_(ui),
          absolute_(isAbsoluteMove(v[BinKey::m_FileMove])) {}

    void straight(double x, double y) override {
        line2(v_[BinKey::m_LineName], x, y);
        ++count_;
    }
    void switchOn(const std::string* output) override {
        switchLine(v_[BinKey::m_OpenName], output, chinese_ ? " 打开" : " Open");
    }
    void switchOff(const std::string* output) override {
        switchLine(v_[BinKey::m_CloseName], output, chinese_ ? " 关闭" : " Close");
    }
    void circle(bool clockwise, double x, double y, double r) override {
        const std::string& name = clockwise ? v_[BinKey::m_CircCWName] : v_[BinKey::m_CircCCWName];
        // Each number is checked before it is printed; a non-finite one is still printed but marks
        // the listing bad.
        check(x);
        check(y);
        check(r);
        append("\r\n%s X:%.3lf  Y:%.3lf  R:%.3lf", name.c_str(), x, y, r);
        ++count_;
    }
    void circlePoints(Point through, Point end) override {
        // The end point's line carries the counter-clockwise name, whatever the record's code.
        line2(v_[BinKey::m_CircCenName], through.x, through.y);
        if (absolute_) {
            line2(v_[BinKey::m_CircCCWName], end.x, end.y);
        } else {
            // Relative: the end is level with the start; its Y shows as a plain 0.
            text_ += "\r\n";
            text_ += v_[BinKey::m_CircCCWName];
            text_ += " X:";
            check(end.x);
            appendFixed3(text_, end.x);
            text_ += "  Y:0.000";
        }
        // Point-defined circles and arcs count as two records, one for each listed line.
        count_ += 2;
    }
    void arcPoints(Point middle, Point end) override {
        line2(v_[BinKey::m_CircCenName], middle.x, middle.y);
        line2(v_[BinKey::m_CircEndName], end.x, end.y);
        count_ += 2;
    }
    // An unknown figure gets a message, but no line and no count.
    void unknownFigure() override { ui_.messageBox(chinese_ ? "错误" : "Error", Buttons::Ok); }

    // True when a listed number was not finite.
    bool bad() const { return bad_; }

private:
    void check(double v) {
        if (!std::isfinite(v)) bad_ = true;
    }
    template <class... A>
    void append(const char* fmt, A... args) {
        appendf(text_, fmt, args...);
    }
    void line2(const std::string& name, double x, double y) {
        text_ += "\r\n";
        text_ += name;
        text_ += " X:";
        check(x);
        appendFixed3(text_, x);
        text_ += "  Y:";
        check(y);
        appendFixed3(text_, y);
    }
    void switchLine(const std::string& name, const std::string* output, const char* state) {
        text_ += "\r\n";
        text_ += name;
        if (output) {
            text_ += chinese_ ? " 输出" : " Output";
            text_ += *output;
        }
        text_ += state;
        ++count_;
    }

    std::string& text_;
    const BinValues& v_;
    bool chinese_;
    int& count_;
    Ui& ui_;
    bool absolute_;
    bool bad_ = false;
};

// The listing and the records it counts are dropped when a number in them is not finite.
std::string refuseListing(CDezavaduvuDoc& doc, BinCounts& counts, Ui& ui) {
    ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
    doc.binText.clear();
    counts.recordCount = 0;
    return {};
}

}  // namespace

std::string BuildBinListing(CDezavaduvuDoc& doc, BinValues& v, const BinInputs& in,
                            BinCounts& counts, Ui& ui) {
    doc.binText.clear();
    if (!in.loaded) return {};
    counts.recordCount = 0;

    // The speed name's default matters only for the speed line, so it is applied before it.
    if (v[BinKey::m_FileSpeedName].empty()) v[BinKey::m_FileSpeedName] = "M50";
    if (v[BinKey::m_FileSpeedName] != "-1") {
        double start, high, time;
        const std::string& ss = v[BinKey::m_FileSSpeed];
        const std::string& es = v[BinKey::m_FileESpeed];
        const std::string& ts = v[BinKey::m_FileTime];
        // Explicit speeds are used only when all three are set. Otherwise the first number of the
        // speed text is the start speed, the high speed is 100 above it and the time is 1, so
        // "20,5" gives 20, 120 and 1. With no speed text, 30, 130 and 1 are used.
        if (!isDefaultText(ss) && !isDefaultText(es) && !isDefaultText(ts)) {
            start = textNumber(ss);
            high = textNumber(es);
            time = textNumber(ts);
        } else if (!in.speedText.empty()) {
            start = numberBeforeComma(in.speedText);
            high = start + 100;
            time = 1;
        } else {
            start = 30;
            high = 130;
            time = 1;
        }
        // The speeds are checked before they reach counts, so a refused listing leaves the earlier
        // speeds there.
        if (!std::isfinite(start) || !std::isfinite(high) || !std::isfinite(time))
            return refuseListing(doc, counts, ui);
        counts.startSpeed = start;
        counts.endSpeed = high;
        counts.time = time;
        appendf(doc.binText,
                in.chinese ? "%s 初速:%.3lf  高速:%.3lf  加速时间:%.3lf"
                           : "%s Initial speed:%.3lf  High speed:%.3lf  Time:%.3lf",
                v[BinKey::m_FileSpeedName].c_str(), start, high, time);
    }

    defaultName(v, BinKey::m_FileAbsName, "G90");
    defaultName(v, BinKey::m_FileMoveName, "G91");
    defaultName(v, BinKey::m_LineName, "G01");
    defaultName(v, BinKey::m_CircCWName, "G02");
    defaultName(v, BinKey::m_CircCCWName, "G03");
    defaultName(v, BinKey::m_CircCenName, "G05");
    defaultName(v, BinKey::m_CircEndName, "G06");
    defaultName(v, BinKey::m_OpenName, "M80");
    defaultName(v, BinKey::m_CloseName, "M81");

    const std::string& move = v[BinKey::m_FileMove];
    doc.binText += "\r\n";
    // A move setting of "-1" also lists the absolute name.
    doc.binText += (isAbsoluteMove(move) || move == "-1") ? v[BinKey::m_FileAbsName]
                                                          : v[BinKey::m_FileMoveName];

    ListingSink sink(doc.binText, v, in.chinese, counts.recordCount, ui);
    walkBinRecords(doc, binLayout(v, in), sink);
    // A bad number anywhere drops the whole listing after the walk, not at the first bad line.
    if (sink.bad()) return refuseListing(doc, counts, ui);
    return doc.binText;
}

}  // namespace pv

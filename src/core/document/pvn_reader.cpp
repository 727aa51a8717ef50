// Reader of the pvn drawing text. It goes character by character, the way the format has always
// been read: sections and keys in three spellings, "/" comments to the line end, coordinates
// checked character by character, single values taken from the token that ends the line (or, for
// a few keys, from the very next token). Figures that do not start where the one before ended
// get a jump inserted ahead of them.
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/workspace.h"
#include "document/model.h"
#include "document/pvn.h"
#include "base/drawing_state.h"

namespace pv {

namespace {

enum class Section { None, File, Coverage, Line, Circ, Ellipse, Arc, Earc, Bezier };

enum Key : int {
    kNone = -1,
    kBase,
    kSpeed,
    kAccel,
    kDecel,
    kZero,
    kNum,
    kEmpty,
    kFinal,
    kCenter,
    kRadius,
    kClockwise,
    kAradius,
    kBradius,
    kRotate,
    kStartangle,
    kEndangle,
    kPoint,
    kKeyCount
};

constexpr unsigned bit(Key k) {
    return 1u << k;
}

// Each key in its three accepted spellings; any other mixture of cases is not a key.
struct KeyName {
    Key key;
    std::string_view forms[3];
};
const KeyName kKeys[] = {
    {kFinal, {"FINAL", "final", "Final"}},
    {kPoint, {"POINT", "point", "Point"}},
    {kBase, {"BASE", "Base", "base"}},
    {kSpeed, {"SPEED", "Speed", "speed"}},
    {kAccel, {"ACCEL", "Accel", "accel"}},
    {kDecel, {"DECEL", "Decel", "decel"}},
    {kZero, {"ZERO", "zero", "Zero"}},
    {kNum, {"NUM", "num", "Num"}},
    {kEmpty, {"EMPTY", "empty", "Empty"}},
    {kCenter, {"CENTER", "center", "Center"}},
    {kRadius, {"RADIUS", "radius", "Radius"}},
    {kClockwise, {"CLOCKWISE", "clockwise", "Clockwise"}},
    {kAradius, {"ARADIUS", "aradius", "Aradius"}},
    {kBradius, {"BRADIUS", "bradius", "Bradius"}},
    {kRotate, {"ROTATE", "rotate", "Rotate"}},
    {kStartangle, {"STARTANGLE", "startangle", "Startangle"}},
    {kEndangle, {"ENDANGLE", "endangle", "Endangle"}},
};

struct SectionName {
    Section section;
    std::int32_t code;  // figure type code, 0 for [FILE] and [COVERAGE]
    std::string_view forms[3];
};
const SectionName kSections[] = {
    {Section::File, 0, {"[FILE]", "[file]", "[File]"}},
    {Section::Coverage, 0, {"[COVERAGE]", "[coverage]", "[Coverage]"}},
    {Section::Line, VECT_LINE, {"[LINE]", "[line]", "[Line]"}},
    {Section::Circ, VECT_CIRC, {"[CIRC]", "[circ]", "[Circ]"}},
    {Section::Ellipse, VECT_ELLIPSE, {"[ELLIPSE]", "[ellipse]", "[Ellipse]"}},
    {Section::Arc, VECT_ARC, {"[ARC]", "[arc]", "[Arc]"}},
    {Section::Earc, VECT_EARC, {"[EARC]", "[earc]", "[Earc]"}},
    {Section::Bezier, VECT_BEZIER, {"[BEZIER]", "[bezier]", "[Bezier]"}},
};

constexpr unsigned kMotionKeys = bit(kBase) | bit(kSpeed) | bit(kAccel) | bit(kDecel);

// Keys a section accepts besides the motion keys, which every section accepts.
unsigned keysOf(Section s) {
    switch (s) {
        case Section::File:
            return bit(kZero);
        case Section::Coverage:
            return bit(kNum);
        case Section::Line:
            return bit(kEmpty) | bit(kFinal);
        case Section::Circ:
            return bit(kCenter) | bit(kRadius) | bit(kClockwise);
        case Section::Ellipse:
            return bit(kCenter) | bit(kAradius) | bit(kBradius) | bit(kClockwise) | bit(kRotate);
        case Section::Arc:
            return bit(kCenter) | bit(kRadius) | bit(kClockwise) | bit(kStartangle) |
                   bit(kEndangle);
        case Section::Earc:
            return bit(kCenter) | bit(kAradius) | bit(kBradius) | bit(kClockwise) | bit(kRotate) |
                   bit(kStartangle) | bit(kEndangle);
        case Section::Bezier:
            return bit(kPoint);
        case Section::None:
            return 0;
    }
    return 0;
}

// Keys a figure needs before the next section may start.
unsigned requiredOf(Section s) {
    switch (s) {
        case Section::Line:
            return bit(kFinal);
        case Section::Bezier:
            return bit(kPoint);
        default:
            return keysOf(s) & ~bit(kZero) & ~bit(kNum);
    }
}

Key findKey(std::string_view t) {
    // Numbers are most of the tokens; only a letter can start a key.
    const char c = t.empty() ? '\0' : t[0];
    if (t.size() < 3 || t.size() > 10 || !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return kNone;
    // The points' keys come first: they are most of the keys of a drawing.
    for (const KeyName& k : kKeys)
        for (std::string_view f : k.forms)
            if (f.size() == t.size() && f[0] == c && f == t) return k.key;
    return kNone;
}

const SectionName* findSection(std::string_view t) {
    for (const SectionName& s : kSections)
        for (std::string_view f : s.forms)
            if (t == f) return &s;
    return nullptr;
}

std::string_view keyName(Key k) {
    for (const KeyName& n : kKeys)
        if (n.key == k) return n.forms[0];
    return {};
}

std::string_view sectionName(Section s) {
    for (const SectionName& n : kSections)
        if (n.section == s) return n.forms[0];
    return {};
}

// The C library's conversions, in the C locale whatever the process locale is.
locale_t cLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The numbers the program writes ("-123.45"): digits with at most one point, no more than 15
// significant digits and 22 decimals. Then the digits make an exact integer and one division by
// an exact power of ten rounds once, so the value is the correctly rounded one that the standard
// conversion gives too. False for anything else.
bool plainDecimal(std::string_view t, double& out) {
    const char* p = t.data();
    const char* const end = p + t.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    int significant = 0, decimals = 0;
    bool point = false, digit = false;
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            digit = true;
            if (m != 0 || c != '0') ++significant;
            m = m * 10 + static_cast<unsigned>(c - '0');
            if (point) ++decimals;
            if (significant > 15 || decimals > 22) return false;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    const double v = static_cast<double>(m) / kExactTens[decimals];
    out = negative ? -v : v;
    return true;
}

double toDouble(std::string_view t) {
    if (t.empty()) return 0;
    double v = 0;
    if (plainDecimal(t, v)) return v;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    // Anything the quick path does not take whole (leading blanks, "+", hex, a tail after the
    // number, overflow) goes the standard way, which reads the longest valid prefix.
    std::string copy(t);
    return strtod_l(copy.c_str(), nullptr, cLocale());
}

int toInt(std::string_view t) {
    if (!t.empty() && t.size() <= 9) {
        std::size_t i = t[0] == '-' ? 1 : 0;
        int v = 0;
        bool digits = i < t.size();
        for (std::size_t j = i; j < t.size() && digits; ++j) {
            if (t[j] < '0' || t[j] > '9')
                digits = false;
            else
                v = v * 10 + (t[j] - '0');
        }
        if (digits) return i ? -v : v;
    }
    std::string copy(t);
    long v = strtol_l(copy.c_str(), nullptr, 10, cLocale());
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool isDelimiter(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == ',' || c == '(' || c == ')';
}

// Characters that end a token: the delimiters and the comment mark.
struct TokenEnds {
    bool at[256] = {};
    constexpr TokenEnds() {
        for (unsigned char c : {' ', '\r', '\n', ',', '(', ')', '/'}) at[c] = true;
    }
};
constexpr TokenEnds kTokenEnds;

bool endsToken(char c) {
    return kTokenEnds.at[static_cast<unsigned char>(c)];
}

bool isCoordinateChar(char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

class Reader {
public:
    explicit Reader(CDezavaduvuDoc& doc) : doc_(doc) {}

    // True when the text is a drawing; the model keeps what was built either way.
    bool run(std::string_view text);

    // Why the read failed, in the language in force, with the line where that was seen.
    std::string reason(std::string_view text) const;

private:
    bool fail(const char* zh, const char* en) { return fail(std::string(say(settings_.chinese, zh, en))); }
    bool fail(std::string why) {
        if (why_.empty()) why_ = std::move(why);
        return false;
    }
    // Every number of the text is finite: a value that overflows (hundreds of digits, "inf",
    // "1e999") or is not a number fails the read, so no output can ever carry one.
    double number(std::string_view t) {
        const double v = toDouble(t);
        if (!std::isfinite(v) && badNumber_.empty()) badNumber_ = t.empty() ? "?" : t;
        return v;
    }
    bool numbersOk() {
        if (badNumber_.empty()) return true;
        std::string shown(badNumber_.substr(0, 40));
        if (badNumber_.size() > 40) shown += "...";
        return fail(say(settings_.chinese, "数值超出范围或不是数：", "number out of range or not a number: ") + shown);
    }
    bool parse(std::string_view text);
    bool token(std::string_view t, char delimiter);
    bool value(std::string_view t, char delimiter);
    bool openSection(const SectionName& s);
    bool commit();
    bool missing(unsigned required);
    void closeCursors();
    void applyPoint(double x, double y);

    CDezavaduvuDoc& doc_;
    Settings& settings_ = doc_.ws.settings;
    VectGroup* group_ = nullptr;
    Vect* vect_ = nullptr;
    Seg* seg_ = nullptr;
    bool segsOpen_ = false;  // the figure's segs cursor is still on its last Seg

    Section section_ = Section::None;
    Key key_ = kNone;
    int coordState_ = 0;  // 0 none, 1 after a coordinate key, 2 after its comma
    int zeroState_ = 0;   // the same for ZERO, which skips the character check
    double firstValue_ = 0;
    double curX_ = 0, curY_ = 0, prevX_ = 0, prevY_ = 0;
    int points_ = 0;
    unsigned seen_ = 0;
    bool comment_ = false;

    std::string why_;               // reason of a failure, empty while all is well
    std::string_view badNumber_;    // first number out of range
    const char* failAt_ = nullptr;  // where the failure was seen; null: at the end of the text
};

std::string Reader::reason(std::string_view text) const {
    std::string why = why_.empty() ? std::string(say(settings_.chinese, "无法读取", "unreadable")) : why_;
    if (!failAt_) return why;
    const auto line = std::count(text.data(), failAt_, '\n') + 1;
    return say(settings_.chinese, "第", "line ") + std::to_string(line) + say(settings_.chinese, "行：", ": ") + why;
}

bool Reader::run(std::string_view text) {
    doc_.resetGroups();
    group_ = doc_.groups;
    group_->number = 0;
    group_->vects = Plotvane_NewVect();
    vect_ = group_->vects;

    doc_.ws.drawing.extents.reset();
    doc_.ws.drawing.zeroX = doc_.ws.drawing.zeroY = 0;
    doc_.ws.import.groupCount = 0;
    doc_.ws.import.figureCount = 0;
    settings_.baseText.clear();
    settings_.speedText.clear();
    settings_.accelText.clear();
    settings_.decelText.clear();

    bool ok = parse(text);
    if (ok) {
        failAt_ = text.data() + text.size();
        ok = commit();
        if (ok) failAt_ = nullptr;
    }
    // The model keeps what was built, with its cursors where every walk expects them.
    closeCursors();
    group_->vects = vect_->next ? vect_->next : vect_;
    if (!ok) return false;
    if (doc_.ws.import.groupCount == 0) return fail("没有 [COVERAGE] 段", "no [COVERAGE] section");
    if (doc_.ws.import.figureCount == 0)
        return fail("最后一个 [COVERAGE] 中没有图形", "the last [COVERAGE] holds no figure");
    return true;
}

bool Reader::parse(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // The current token is [tokenStart, tokenEnd): a comment inside it only ever trails it,
    // because a comment ends at a line end, which ends the token too.
    const char* tokenStart = nullptr;
    const char* tokenEnd = nullptr;
    auto takeToken = [&]() {
        std::string_view t;
        if (tokenStart)
            t = std::string_view(tokenStart, static_cast<std::size_t>(tokenEnd - tokenStart));
        tokenStart = nullptr;
        return t;
    };
    for (; p != end; ++p) {
        if (comment_) {
            // A comment runs to the next LF, which is then read as usual.
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!lf) break;
            p = static_cast<const char*>(lf);
            comment_ = false;
        }
        const char c = *p;
        if (c == '/') {
            comment_ = true;
            continue;
        }
        if (key_ >= kBase && key_ <= kDecel) {
            // The motion values are the rest of the line, as they stand.
            if (c != '\r' && c != '\n') {
                std::string& motion = key_ == kBase    ? settings_.baseText
                                      : key_ == kSpeed ? settings_.speedText
                                      : key_ == kAccel ? settings_.accelText
                                                       : settings_.decelText;
                motion.push_back(c);
                continue;
            }
            key_ = kNone;
        }
        if (!isDelimiter(c)) {
            // The token runs on to the next delimiter or comment.
            if (!tokenStart) tokenStart = p;
            const char* q = p;
            while (q != end && !endsToken(*q)) {
                if (coordState_ != 0 && !isCoordinateChar(*q)) {
                    failAt_ = q;
                    const unsigned char u = static_cast<unsigned char>(*q);
                    char shown[8];
                    std::snprintf(shown, sizeof shown, u >= 0x21 && u < 0x7f ? "'%c'" : "0x%02X",
                                  u);
                    return fail(
                        say(settings_.chinese, "坐标中不能有字符 ", "a coordinate cannot hold the character ") +
                        std::string(shown));
                }
                ++q;
            }
            tokenEnd = q;
            p = q - 1;
            continue;
        }
        if (!token(takeToken(), c)) {
            failAt_ = p;
            return false;
        }
    }
    // The end of the text ends its last line, so a last line without a line end keeps its value.
    // A lone CR is no line end: it may sit inside a comment and leave the last value pending.
    if (!text.empty() && text.back() != '\n') {
        comment_ = false;
        if (key_ >= kBase && key_ <= kDecel) key_ = kNone;
        if (!token(takeToken(), '\n')) {
            failAt_ = end;
            return false;
        }
    }
    return true;
}

bool Reader::token(std::string_view t, char delimiter) {
    if (!t.empty() && t[0] == '[') {
        if (const SectionName* s = findSection(t)) return openSection(*s);
    } else if (!t.empty()) {
        const Key k = findKey(t);
        if (k != kNone && ((bit(k) & kMotionKeys) || (bit(k) & keysOf(section_)))) {
            key_ = k;
            if (k == kCenter || k == kFinal || k == kPoint) coordState_ = 1;
            if (k == kZero) zeroState_ = 1;
            return true;
        }
    }
    return value(t, delimiter) && numbersOk();
}

bool Reader::value(std::string_view t, char delimiter) {
    const bool lineEnd = delimiter == '\r' || delimiter == '\n';
    switch (key_) {
        case kCenter:
        case kFinal:
        case kPoint:
        case kZero: {
            int& state = key_ == kZero ? zeroState_ : coordState_;
            if (delimiter == ',' && state == 1) {
                firstValue_ = number(t);
                state = 2;
            } else if (lineEnd) {
                if (state != 2)
                    return fail(
                        std::string(keyName(key_)) +
                        say(settings_.chinese, " 需要两个以逗号分隔的数", " needs two numbers separated by a comma"));
                const double y = number(t);
                state = 0;
                if (key_ == kZero) {
                    doc_.ws.drawing.zeroX = firstValue_;
                    doc_.ws.drawing.zeroY = y;
                } else if (key_ == kCenter) {
                    vect_->cx = firstValue_;
                    vect_->cy = y;
                    seen_ |= bit(kCenter);
                } else {
                    applyPoint(firstValue_, y);
                }
                key_ = kNone;
            }
            return true;
        }
        case kRadius:
        case kAradius:
        case kBradius:
        case kNum:
        case kEmpty:
            if (!lineEnd) return true;
            if (key_ == kRadius)
                vect_->r = number(t);
            else if (key_ == kAradius)
                vect_->a = number(t);
            else if (key_ == kBradius)
                vect_->b = number(t);
            else if (key_ == kEmpty)
                vect_->pathFlag = toInt(t) == 1 ? PATH_EMPTY : PATH_CUT;
            seen_ |= bit(key_);
            key_ = kNone;
            return true;
        case kClockwise:
            vect_->clockwise = toInt(t);
            break;
        case kRotate:
            vect_->rot = number(t);
            break;
        case kStartangle:
            if (section_ == Section::Arc)
                vect_->a = number(t);
            else if (section_ == Section::Earc && vect_->segs)
                vect_->segs->startAngle = number(t);
            break;
        case kEndangle:
            if (section_ == Section::Arc)
                vect_->b = number(t);
            else if (section_ == Section::Earc && vect_->segs)
                vect_->segs->endAngle = number(t);
            break;
        default:
            return true;  // a value with no key, e.g. an unknown figure's mark: passed over
    }
    seen_ |= bit(key_);
    key_ = kNone;
    return true;
}

void Reader::applyPoint(double x, double y) {
    if (points_ > 0) {
        Seg* s = Plotvane_NewSeg();
        Plotvane_ItemInsertAfter(seg_, s);
        seg_ = s;
        vect_->segs = s;
    }
    seg_->startX = curX_;
    seg_->startY = curY_;
    seg_->endX = x;
    seg_->endY = y;
    curX_ = x;
    curY_ = y;
    if (section_ == Section::Line && vect_->pathFlag != PATH_EMPTY) vect_->pathFlag = PATH_CUT;
    seen_ |= bit(key_);
    ++points_;
}

bool Reader::openSection(const SectionName& s) {
    if (!commit()) return false;
    ImportState& is = doc_.ws.import;
    if (s.section == Section::File) {
        section_ = Section::File;
    } else if (s.section == Section::Coverage) {
        if (is.groupCount > 0) {
            if (is.figureCount == 0)
                return fail("上一个 [COVERAGE] 中没有图形",
                            "the [COVERAGE] before holds no figure");
            group_->vects = vect_->next ? vect_->next : vect_;
            VectGroup* g = Plotvane_NewVectGroup();
            Plotvane_ItemInsertAfter(group_, g);
            group_ = g;
            doc_.groups = g;
            group_->vects = Plotvane_NewVect();
            vect_ = group_->vects;
        }
        ++is.groupCount;
        is.figureCount = 0;
        section_ = Section::Coverage;
    } else if (is.groupCount == 0) {
        section_ = Section::None;  // figures before the first group are passed over
    } else {
        if (is.figureCount > 0) {
            Vect* v = Plotvane_NewVect();
            Plotvane_ItemInsertAfter(vect_, v);
            vect_ = v;
            group_->vects = v;
        }
        vect_->type = s.code;
        Plotvane_DeleteChain(vect_->segs);
        seg_ = Plotvane_NewSeg();
        vect_->segs = seg_;
        ++is.figureCount;
        section_ = s.section;
        if (s.section == Section::Line || s.section == Section::Bezier) {
            points_ = 0;
            segsOpen_ = true;
        } else {
            prevX_ = curX_;
            prevY_ = curY_;
        }
    }
    seen_ = 0;
    return true;
}

bool Reader::missing(unsigned required) {
    std::string keys;
    for (int k = 0; k < kKeyCount; ++k) {
        if (!(required & bit(static_cast<Key>(k))) || (seen_ & bit(static_cast<Key>(k)))) continue;
        keys += keys.empty() ? "" : ", ";
        keys += keyName(static_cast<Key>(k));
    }
    return fail(std::string(sectionName(section_)) + say(settings_.chinese, " 缺少 ", " lacks ") + keys);
}

bool Reader::commit() {
    const unsigned required = requiredOf(section_);
    switch (section_) {
        case Section::Line:
        case Section::Bezier:
            if ((seen_ & required) != required) return missing(required);
            closeCursors();
            return true;
        case Section::Circ:
        case Section::Ellipse:
        case Section::Arc:
        case Section::Earc: {
            if ((seen_ & required) != required) return missing(required);
            const Point start = figureStart(*vect_);
            const Point end = figureEnd(*vect_);
            if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) ||
                !std::isfinite(end.y))
                return fail(std::string(sectionName(section_)) +
                            say(settings_.chinese, " 的起点或终点超出数值范围", " starts or ends out of range"));
            if (prevX_ - start.x > 0.05 || start.x - prevX_ > 0.05 || prevY_ - start.y > 0.05 ||
                start.y - prevY_ > 0.05) {
                Vect* jump = Plotvane_NewVect();
                jump->type = VECT_LINE;
                jump->pathFlag = PATH_EMPTY;
                jump->segs = Plotvane_NewSeg();
                jump->segs->startX = prevX_;
                jump->segs->startY = prevY_;
                jump->segs->endX = start.x;
                jump->segs->endY = start.y;
                Plotvane_ItemInsertBefore(vect_, jump);
            }
            curX_ = end.x;
            curY_ = end.y;
            return true;
        }
        default:
            return true;
    }
}

// Moves a polyline's or curve's segs cursor from its last Seg to its first.
void Reader::closeCursors() {
    if (segsOpen_ && vect_ && vect_->segs && vect_->segs->next) vect_->segs = vect_->segs->next;
    segsOpen_ = false;
}

// Extends the extents by every figure; false when they, or the drawing's width or height, do not
// stay finite (the view and the origin work with both).
bool extentsInRange(CDezavaduvuDoc& doc) {
    Extents& e = doc.ws.drawing.extents;
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    forEachMember(first, [&](VectGroup& g) {
        forEachMember(g.vects, [&](const Vect& v) { extendByFigure(e, v); });
    });
    return std::isfinite(e.maxX - e.minX) && std::isfinite(e.maxY - e.minY);
}

}  // namespace

bool readPvn(CDezavaduvuDoc& doc, std::string_view text, Ui& ui) {
    Reader reader(doc);
    bool ok = reader.run(text);
    std::string why;
    if (ok && !extentsInRange(doc)) {
        ok = false;
        why = ui.say("图形的范围超出数值范围", "the drawing's extents are out of range");
    }
    if (!ok) {
        if (why.empty()) why = reader.reason(text);
        ui.messageBox(std::string(ui.say("文件内容错误!", "File content error!")) + "\n" + why,
                      Buttons::Ok);
        doc.text.clear();
        doc.ws.drawing.docText.clear();
        doc.ws.drawing.savedText.clear();
        doc.ws.import.groupCount = 0;
        doc.ws.import.figureCount = 0;
        ui.setStatus(0, ui.say("就绪", "Ready"));
        ui.setTitle("无标题");
        return false;
    }
    return true;
}

}  // namespace pv

// Writer of the pvn drawing text. The layout is fixed byte for byte: CR LF before every line but
// the first, no line end at the end, numbers as "%.2lf". Drawings can hold millions of points, so
// numbers are formatted by hand instead of through printf.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/settings.h"
#include "document/model.h"
#include "document/pvn.h"
#include "document/state.h"

namespace pv {

namespace {

// Growing output buffer with cheap appends. Its memory is never zero-filled, and it starts as
// large as the text written last time: a large drawing's text is written after every change.
class Out {
public:
    explicit Out(std::size_t hint)
        : cap_(std::max<std::size_t>(hint + hint / 8, 1 << 16)), buf_(new char[cap_]) {}

    void raw(std::string_view s) {
        reserve(s.size());
        std::memcpy(buf_.get() + len_, s.data(), s.size());
        len_ += s.size();
    }
    void num(double v) {
        if (!std::isfinite(v)) bad_ = true;
        reserve(32);
        char* p = buf_.get() + len_;
        char* end = formatFixed(p, v, 2);
        if (end) {
            len_ += static_cast<std::size_t>(end - p);
            return;
        }
        std::string rare;  // not finite, or too large for the fast path
        appendFixed(rare, v, 2);
        raw(rare);
    }
    void integer(std::int32_t v) {
        reserve(16);
        char* p = buf_.get() + len_;
        len_ += static_cast<std::size_t>(std::to_chars(p, p + 16, v).ptr - p);
    }
    void point(std::string_view key, double x, double y) {
        raw(key);
        num(x);
        raw(", ");
        num(y);
    }
    // True when a number was not finite: such a text could never be read back.
    bool bad() const { return bad_; }
    // Puts the text into `out`, reusing its memory when it is large enough.
    void take(std::string& out) const { out.assign(buf_.get(), len_); }

private:
    void reserve(std::size_t n) {
        if (len_ + n <= cap_) return;
        const std::size_t cap = std::max(cap_ * 2, len_ + n);
        std::unique_ptr<char[]> bigger(new char[cap]);
        std::memcpy(bigger.get(), buf_.get(), len_);
        buf_ = std::move(bigger);
        cap_ = cap;
    }
    std::size_t cap_;
    std::unique_ptr<char[]> buf_;
    std::size_t len_ = 0;
    bool bad_ = false;
};

void writeFigure(Out& o, Vect& v) {
    switch (v.type) {
        case VECT_LINE:
            if (v.pathFlag == PATH_EMPTY) {
                o.raw("\r\n[LINE]\r\n Empty 1");
                o.point("\r\n Final ", v.segs ? v.segs->endX : 0.0, v.segs ? v.segs->endY : 0.0);
            } else {
                o.raw("\r\n[LINE]");
                forEachMember(v.segs,
                              [&](const Seg& s) { o.point("\r\n Final ", s.endX, s.endY); });
            }
            break;
        case VECT_CIRC:
            o.point("\r\n[CIRC]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n RADIUS ");
            o.num(v.r);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            break;
        case VECT_BEZIER:
            o.raw("\r\n[BEZIER]");
            forEachMember(v.segs, [&](const Seg& s) { o.point("\r\n POINT ", s.endX, s.endY); });
            break;
        case VECT_ELLIPSE:
            o.point("\r\n[ELLIPSE]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n ARADIUS ");
            o.num(v.a);
            o.raw("\r\n BRADIUS ");
            o.num(v.b);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            o.raw("\r\n ROTATE ");
            o.num(v.rot);
            break;
        case VECT_ARC:
            o.point("\r\n[ARC]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n RADIUS ");
            o.num(v.r);
            o.raw("\r\n STARTANGLE ");
            o.num(v.a);
            o.raw("\r\n ENDANGLE ");
            o.num(v.b);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            break;
        case VECT_EARC:
            o.point("\r\n[EARC]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n ARADIUS ");
            o.num(v.a);
            o.raw("\r\n BRADIUS ");
            o.num(v.b);
            o.raw("\r\n STARTANGLE ");
            o.num(v.segs ? v.segs->startAngle : 0.0);
            o.raw("\r\n ENDANGLE ");
            o.num(v.segs ? v.segs->endAngle : 0.0);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            o.raw("\r\n ROTATE ");
            o.num(v.rot);
            break;
        default:
            // Kept as UTF-8 bytes: the reader passes them over as an unknown token.
            o.raw(" \xe6\x9c\xaa\xe8\xaf\x86\xe5\x88\xab\xe5\x9b\xbe\xe5\xbd\xa2\r\n");
            break;
    }
}

}  // namespace

bool writePvn(CDezavaduvuDoc& doc) {
    Out o(doc.text.size());
    o.raw("[FILE]");
    const Settings& s = settings();
    if (!s.baseText.empty() && !s.speedText.empty() && !s.accelText.empty() &&
        !s.decelText.empty()) {
        o.raw("\r\n BASE ");
        o.raw(s.baseText);
        o.raw("\r\n SPEED ");
        o.raw(s.speedText);
        o.raw("\r\n ACCEL ");
        o.raw(s.accelText);
        o.raw("\r\n DECEL ");
        o.raw(s.decelText);
    }
    // Groups are walked from the one after the cursor: the cursor rests on the last group read or
    // the first group imported, and both orders have to come out as they went in.
    if (doc.groups) {
        VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
        int number = 0;
        forEachMember(first, [&](VectGroup& g) {
            o.raw("\r\n[COVERAGE]\r\n NUM ");
            o.integer(number++);
            forEachMember(g.vects, [&](Vect& v) { writeFigure(o, v); });
        });
    }
    if (o.bad()) return false;
    o.take(doc.text);
    drawing().docText = doc.text;
    return true;
}

}  // namespace pv

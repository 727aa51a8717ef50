/*
 * Turns the drawing into Bin records through a BinRecordSink. binLayout gathers the format values
 * and the generator inputs into a BinLayout, and walkBinRecords walks the groups with Walk. For
 * each group, Walk writes a positioning straight, the switch-on records, each figure's pieces and
 * the switch-off records, and turns each jump into switch-off, straight, switch-on. Circles, arcs
 * and ellipses come from a CurveSplitter that reads ahead in the same group order, and a circle or
 * arc left whole gets its own record. Positions pass through the layout's signs and offsets.
 */
#include "generate/records.h"

#include <algorithm>
#include <cmath>

#include "generate/bulk_split.h"
#include "generate/split.h"

namespace pv {

// Only the exact text "false" selects the single array, and a negative record length becomes 0.
// Both switch records need a usable code location as well as a value other than "-1".
BinLayout binLayout(const BinValues& v, const BinInputs& in) {
    BinLayout l;
    l.singleArray = v[BinKey::ChangeArray] == "false";
    l.absolute = isAbsoluteMove(v[BinKey::m_FileMove]);
    l.recordLen = std::max(0, textInt(v[BinKey::m_LineLen]));
    l.outputs = outputItems(v[BinKey::m_IOChoose]);
    const bool codeUsable = l.usable(textInt(v[BinKey::m_OCNameLoc]));
    l.switchOn = v[BinKey::m_OpenASC] != "-1" && codeUsable;
    l.switchOff = v[BinKey::m_CloseASC] != "-1" && codeUsable;
    l.sx = in.coords.signs.sx;
    l.sy = in.coords.signs.sy;
    l.offsetX = in.coords.offsetX;
    l.offsetY = in.coords.offsetY;
    l.split = in.split;
    l.progress = in.progress;
    return l;
}

namespace {

// Any line not flagged PATH_CUT is a jump, written between switch-off and switch-on.
bool isJump(const Vect& v) {
    return v.type == VECT_LINE && v.pathFlag != PATH_CUT;
}

bool isKnownFigure(std::int32_t type) {
    switch (type) {
        case VECT_LINE:
        case VECT_CIRC:
        case VECT_BEZIER:
        case VECT_ELLIPSE:
        case VECT_EARC:
        case VECT_ARC:
            return true;
        default:
            return false;
    }
}

class Walk {
public:
    Walk(const BinLayout& layout, BinRecordSink& sink, FigureProgress& progress,
         VectGroup* firstGroup)
        : l_(layout),
          sink_(sink),
          progress_(progress),
          curves_(firstGroup, [&layout](const Vect& v) {
              SplitSettings ss = layout.split;
              // Bin outputs have no ellipse record: ellipses are always split.
              if (v.type == VECT_ELLIPSE || v.type == VECT_EARC) ss.ellipse = true;
              return ss;
          }) {}

    void group(VectGroup& g) {
        Vect* f0 = g.vects;
        if (!f0) return;
        Vect* cur = f0;
        const bool jumpFirst = isJump(*f0);
        if (jumpFirst) {
            // The jump itself positions the tool and counts as done.
            if (const Seg* s = f0->segs) straightAt({s->endX, s->endY});
            cur = f0->next;
        } else if (isKnownFigure(f0->type)) {
            straightAt(figureStart(*f0));
        } else {
            // An unknown first figure gives no positioning record, only the sink's report.
            sink_.unknownFigure();
        }
        switchOn();
        // A group that holds only a jump writes its positioning straight, switch-on and
        // switch-off, and nothing more.
        if (jumpFirst && (!cur || cur == f0)) {
            switchOff();
            return;
        }
        for (;;) {
            figure(*cur);
            progress_.figureDone();
            cur = cur->next;
            if (!cur || cur == f0) break;
            // A jump inside the group becomes switch-off, one straight for its first segment, then
            // switch-on; in relative mode the straight is that segment's own start-to-end offset.
            // Jumps are not passed to figureDone.
            if (isJump(*cur)) {
                switchOff();
                if (const Seg* s = cur->segs) piece({s->startX, s->startY}, {s->endX, s->endY});
                switchOn();
                cur = cur->next;
                if (!cur || cur == f0) break;
            }
        }
        switchOff();
    }

private:
    // With sx -1 and offsetX 100, an x of 30 is placed at 70.
    Point position(Point p) const { return {l_.offsetX + l_.sx * p.x, l_.offsetY + l_.sy * p.y}; }
    // The difference first, then the sign: a mirrored zero difference stays a negative zero.
    Point offset(Point from, Point to) const {
        return {l_.sx * (to.x - from.x), l_.sy * (to.y - from.y)};
    }
    // Mirroring one axis alone (sx·sy below 0) reverses the direction: a nonzero clockwise becomes
    // 0, and 0 becomes 1.
    int writtenDirection(int clockwise) const {
        if (l_.sx * l_.sy > 0) return clockwise;
        return clockwise == 0 ? 1 : 0;
    }

    void straightAt(Point p) {
        Point m = position(p);
        sink_.straight(m.x, m.y);
    }
    // A straight piece: its end's machine position, or its machine offset in relative mode.
    void piece(Point from, Point to) {
        Point m = l_.absolute ? position(to) : offset(from, to);
        sink_.straight(m.x, m.y);
    }
    void segPieces(Seg* first) {
        forEachMember(first, [&](const Seg& s) { piece({s.startX, s.startY}, {s.endX, s.endY}); });
    }
    void curvePieces(const CurveSplitter::Result& r) {
        for (const SplitPiece* p = r.begin; p != r.end; ++p) piece({p->sx, p->sy}, {p->ex, p->ey});
    }

    // A single array gets one record with no output name; otherwise there is one record per output
    // item, in the layout's order.
    void switchOn() {
        if (!l_.switchOn) return;
        if (l_.singleArray) {
            sink_.switchOn(nullptr);
        } else {
            for (const std::string& o : l_.outputs) sink_.switchOn(&o);
        }
    }
    void switchOff() {
        if (!l_.switchOff) return;
        if (l_.singleArray) {
            sink_.switchOff(nullptr);
        } else {
            for (const std::string& o : l_.outputs) sink_.switchOff(&o);
        }
    }

    void figure(Vect& v) {
        SplitSettings ss = l_.split;
        switch (v.type) {
            case VECT_LINE: {
                Seg* pieces = Plotvane_NewSeg();
                // When simplifying fails, the figure's own segments are written instead.
                if (SimplifyPolyline(pieces, &v, ss) == 0)
                    segPieces(pieces);
                else
                    segPieces(v.segs);
                Plotvane_DeleteChain(pieces);
                break;
            }
            case VECT_BEZIER: {
                Seg* pieces = Plotvane_NewSeg();
                // A Bezier that fails to flatten writes nothing.
                if (FlattenBezier(ss, &v, pieces) == 0) segPieces(pieces);
                Plotvane_DeleteChain(pieces);
                break;
            }
            case VECT_CIRC: {
                const CurveSplitter::Result pieces = curves_.take(v);
                // Status 0 writes the split pieces; otherwise the whole circle goes out as a
                // circle record.
                if (pieces.status == 0)
                    curvePieces(pieces);
                else
                    circle(v);
                break;
            }
            case VECT_ELLIPSE:
            case VECT_EARC: {
                const CurveSplitter::Result pieces = curves_.take(v);
                // Ellipses are always split by the walk's settings, and one whose split fails
                // writes nothing.
                if (pieces.status == 0) curvePieces(pieces);
                break;
            }
            case VECT_ARC: {
                const CurveSplitter::Result pieces = curves_.take(v);
                if (pieces.status == 0)
                    curvePieces(pieces);
                else
                    arc(v);
                break;
            }
            default:
                sink_.unknownFigure();
                break;
        }
    }

    void circle(const Vect& v) {
        // Offsets are measured from the leftmost point (cx - r, cy). In a single array, the
        // relative record gives the centre's offset from that point, (sx·r, 0). Otherwise two
        // points follow: one through the top or bottom and one ending at the rightmost point. For
        // centre (0, 0), r 5 and clockwise, these are (0, 5) and (5, 0).
        const Point start{v.cx - v.r, v.cy};
        if (l_.singleArray) {
            const bool cw = writtenDirection(v.clockwise) != 0;
            if (l_.absolute) {
                Point c = position({v.cx, v.cy});
                sink_.circle(cw, c.x, c.y, v.r);
            } else {
                sink_.circle(cw, l_.sx * v.r, 0.0, v.r);
            }
            return;
        }
        const Point through{v.cx, v.clockwise != 0 ? v.cy + v.r : v.cy - v.r};
        const Point end{v.cx + v.r, v.cy};
        if (l_.absolute) {
            sink_.circlePoints(position(through), position(end));
        } else {
            sink_.circlePoints(offset(start, through), offset(start, end));
        }
    }

    void arc(const Vect& v) {
        // d is the angle, in degrees, midway along the arc from a to b. Clockwise with a 30 and b
        // 300 gives w 90 and d 345. Counter-clockwise with a 30 and b 120 gives 75, and with a 300
        // and b 30 gives -15.
        double d;
        if (v.clockwise != 0) {
            double w = v.a - v.b;
            if (w <= 0) w += 360;
            d = v.b + w / 2;
        } else if (v.b - v.a > 0) {
            d = v.a + (v.b - v.a) / 2;
        } else {
            d = v.a + (v.b - v.a + 360) / 2 - 360;
        }
        const Point start = figureStart(v);
        const Point middle{v.cx + v.r * std::cos(d * DEG2RAD), v.cy + v.r * std::sin(d * DEG2RAD)};
        const Point end{v.cx + v.r * std::cos(v.b * DEG2RAD), v.cy + v.r * std::sin(v.b * DEG2RAD)};
        if (l_.absolute)
            sink_.arcPoints(position(middle), position(end));
        else
            sink_.arcPoints(offset(start, middle), offset(start, end));
    }

    const BinLayout& l_;
    BinRecordSink& sink_;
    FigureProgress& progress_;
    CurveSplitter curves_;
};

}  // namespace

// doc.groups acts as a cursor: the walk begins at the group after it and ends with the cursor's
// own group. The splitter starts there too, so its order matches the walk, and a null next ends
// the walk early.
void walkBinRecords(CDezavaduvuDoc& doc, const BinLayout& layout, BinRecordSink& sink) {
    VectGroup* cursor = doc.groups;
    if (!cursor) return;
    FigureProgress progress(layout.progress, cursor);
    Walk walk(layout, sink, progress, cursor->next);
    VectGroup* g = cursor;
    do {
        g = g->next;
        if (!g) break;
        walk.group(*g);
    } while (g != cursor);
}

}  // namespace pv

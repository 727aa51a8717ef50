/*
 * Builds a motion program text from the drawing's groups into the document's Basic text. A header
 * gives the offset and any base, speed, accel and decel texts. Each group then gets a comment
 * line, an absolute move to its first figure's start, and relative commands for each figure.
 * Drawing points become machine values as offset plus sign times coordinate, and a mirrored sign
 * pair also flips each turning direction. A curve the splitter can cut is written as straight
 * moves; otherwise it becomes a MOVECIRC or MECLIPSE command. A number that is not finite throws
 * the whole text away.
 */
#include "generate/basic.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/model.h"
#include "document/pvn.h"
#include "generate/bulk_split.h"
#include "generate/split.h"

namespace pv {

namespace {

// Used only when the inputs leave the before or after text empty.
constexpr const char* kDefaultBefore = "MOVE_OP (0, 1, 3)";
constexpr const char* kDefaultAfter = "MOVE_OP (0, 1, 0)";

// Owns a ring of split pieces for one figure and frees it whatever happens.
template <class T>
struct PieceChain {
    T* first = nullptr;
    PieceChain() {
        // The ring's head comes from the allocator that matches T: a Vect head for Vect chains, a
        // Seg head otherwise.
        if constexpr (std::is_same_v<T, Vect>) {
            first = Plotvane_NewVect();
        } else {
            first = Plotvane_NewSeg();
        }
    }
    ~PieceChain() { Plotvane_DeleteChain(first); }
    PieceChain(const PieceChain&) = delete;
    PieceChain& operator=(const PieceChain&) = delete;
};

// The settings a curve is split with. The ellipse command has no rotation: a rotated ellipse can
// only be cut.
SplitSettings curveSettings(SplitSettings st, const Vect& v) {
    // `st` is taken by value, so the caller's settings are unchanged; only ellipses and elliptic
    // arcs that are not axis-aligned get `ellipse` set.
    if ((v.type == VECT_ELLIPSE || v.type == VECT_EARC) && !ellipseAxisAligned(v.rot))
        st.ellipse = true;
    return st;
}

class BasicWriter {
public:
    // Both the lambda and in_ keep `in` by reference, so the inputs must outlive the writer.
    BasicWriter(std::string& out, const BasicInputs& in, Ui& ui, VectGroup* firstGroup)
        : out_(out),
          in_(in),
          sx_(in.coords.signs.sx),
          sy_(in.coords.signs.sy),
          mirrored_(in.coords.signs.mirrored()),
          ui_(ui),
          curves_(firstGroup, [&in](const Vect& v) { return curveSettings(in.split, v); }) {
        before_ = in.insertBefore.empty() ? kDefaultBefore : in.insertBefore;
        after_ = in.insertAfter.empty() ? kDefaultAfter : in.insertAfter;
        offsetX_ = in.coords.offsetX;
        offsetY_ = in.coords.offsetY;
    }

    // The offset goes through num, so a non-finite offset also marks the text bad. The DPOS line
    // is written only together with BASE, while each of the other three lines is written whenever
    // its own text is non-empty.
    void header() {
        const BasicInputs& s = in_;
        out_ += "'This is Basic code:\r\n";
        out_ += s.chinese ? "'坐标偏移：x:" : "'Offset: x:";
        num(offsetX_);
        out_ += " y:";
        num(offsetY_);
        out_ += "\r\n";
        if (!s.baseText.empty()) {
            out_ += "\r\n BASE (" + s.baseText + ")\r\n";
            out_ += " DPOS = 0,0\r\n";
        }
        if (!s.speedText.empty()) out_ += " SPEED = " + s.speedText + "\r\n";
        if (!s.accelText.empty()) out_ += " ACCEL = " + s.accelText + "\r\n";
        if (!s.decelText.empty()) out_ += " DECEL = " + s.decelText + "\r\n";
    }

    // `k` is 1-based when it reaches here. A group without figures gets only its comment line,
    // with no move and no after text.
    void group(VectGroup& g, int k, FigureProgress& progress) {
        out_ += "\r\n'VectGroup";
        out_ += std::to_string(k);
        Vect* first = g.vects;
        if (!first) return;
        position(*first);
        Vect* v = first;
        while (true) {
            body(*v);
            progress.figureDone();
            Vect* n = v->next;
            if (!n || n == first) break;
            // An empty line starts a new stretch: the after text closes the current one, and that
            // figure's body then writes a MOVEABS with the before text again.
            if (n->pathFlag == PATH_EMPTY) {
                out_ += after_;
                out_ += "\r\n";
            }
            v = n;
        }
        out_ += after_;
        out_ += "\r\n";
    }

    // True when a number was not finite: the program would carry it.
    bool bad() const { return bad_; }

private:
    // A new line, the tool moved to a drawing point, the before text.
    void moveAbs(Point p) {
        out_ += "\r\n MOVEABS (";
        // Worked example: offsetX 10, sx -1 and p.x 3 give 10 + (-1 * 3), printed as "7.00".
        pair(offsetX_ + sx_ * p.x, offsetY_ + sy_ * p.y);
        out_ += ")\r\n";
        out_ += before_;
        out_ += "\r\n";
    }

    void num(double v) {
        if (!std::isfinite(v)) bad_ = true;
        appendFixed2(out_, v);
    }

    void pair(double x, double y) {
        num(x);
        out_ += ", ";
        num(y);
    }

    // Machine offset of a drawing difference: the difference first, then the sign, so that a
    // mirrored zero difference prints as "-0.00".
    void offset(Point from, Point to) {
        const double dx = to.x - from.x, dy = to.y - from.y;
        // Worked example: from x 1 to x 4 with sx -1 prints "-3.00".
        pair(sx_ * dx, sy_ * dy);
    }

    void move(Point from, Point to) {
        out_ += " MOVE (";
        offset(from, to);
        out_ += ")\r\n";
    }

    int direction(int clockwise) const {
        // Mirroring maps 0 to 1 and any other value to 0, so a clockwise value of 2 comes out as
        // 0.
        if (!mirrored_) return clockwise;
        return clockwise == 0 ? 1 : 0;
    }

    // Only a message is shown: nothing is written for the figure and bad_ stays false, so the rest
    // of the text is still returned.
    void fault() { ui_.messageBox(in_.chinese ? "错误" : "fault", Buttons::Ok); }

    void position(const Vect& v) {
        switch (v.type) {
            case VECT_LINE:
                // Other lines are not positioned here; an empty line moves itself in body.
                if (v.pathFlag == PATH_CUT) moveAbs(figureStart(v));
                break;
            case VECT_CIRC:
            case VECT_BEZIER:
            case VECT_ELLIPSE:
            case VECT_EARC:
            case VECT_ARC:
                moveAbs(figureStart(v));
                break;
            default:
                fault();
                break;
        }
    }

    void curvePieces(const CurveSplitter::Result& r) {
        for (const SplitPiece* p = r.begin; p != r.end; ++p) move({p->sx, p->sy}, {p->ex, p->ey});
    }
    void segPieces(const Seg* first) {
        forEachMember(first, [&](const Seg& s) { move({s.startX, s.startY}, {s.endX, s.endY}); });
    }

    void body(Vect& v) {
        SplitSettings st = in_.split;
        switch (v.type) {
            case VECT_LINE: {
                PieceChain<Seg> pieces;
                // A result of 0 means the simplified pieces are used. On any other result, an
                // empty line jumps to the end of its first Seg, and any other line falls back to
                // its own Segs.
                if (SimplifyPolyline(pieces.first, &v, st) == 0) {
                    segPieces(pieces.first);
                } else if (v.pathFlag == PATH_EMPTY) {
                    if (v.segs) moveAbs({v.segs->endX, v.segs->endY});
                } else {
                    segPieces(v.segs);
                }
                break;
            }
            case VECT_CIRC: {
                const CurveSplitter::Result pieces = curves_.take(v);
                // A status of 0 means the splitter's pieces [begin, end) are written as relative
                // moves. Otherwise the circle is one command: end offset 0, 0 because it closes on
                // itself, and centre offset (sx * r, 0) from the start.
                if (pieces.status == 0) {
                    curvePieces(pieces);
                } else {
                    out_ += " MOVECIRC (0, 0, ";
                    num(sx_ * v.r);
                    out_ += ", 0, " + std::to_string(direction(v.clockwise)) + ")\r\n";
                }
                break;
            }
            case VECT_BEZIER: {
                PieceChain<Seg> pieces;
                // If flattening fails, nothing at all is written for this Bezier.
                if (FlattenBezier(st, &v, pieces.first) == 0) segPieces(pieces.first);
                break;
            }
            case VECT_ARC: {
                const CurveSplitter::Result pieces = curves_.take(v);
                if (pieces.status == 0) {
                    curvePieces(pieces);
                } else {
                    const Point s = figureStart(v), e = figureEnd(v);
                    out_ += " MOVECIRC (";
                    // Both the end and the centre are given relative to the arc's start, through
                    // offset, so the signs apply to each.
                    offset(s, e);
                    out_ += ", ";
                    offset(s, {v.cx, v.cy});
                    out_ += ", " + std::to_string(direction(v.clockwise)) + ")\r\n";
                }
                break;
            }
            case VECT_ELLIPSE:
            case VECT_EARC: {
                const CurveSplitter::Result pieces = curves_.take(v);
                if (pieces.status == 0) {
                    curvePieces(pieces);
                } else if (v.type == VECT_ELLIPSE) {
                    out_ += " MECLIPSE (0, 0, ";
                    // A full ellipse ends where it starts; only the centre is given relative to
                    // the start.
                    offset(figureStart(v), {v.cx, v.cy});
                    out_ += ", " + std::to_string(direction(v.clockwise)) + ", ";
                    radii(v);
                    out_ += ")\r\n";
                } else {
                    ellipticArc(v);
                }
                break;
            }
            default:
                fault();
                break;
        }
    }

    // The radii in machine order: the first lies along X, so a vertical A axis gives (b, a).
    void radii(const Vect& v) {
        // ellipseAxesSwapped decides the order, so the rotation alone picks (a, b) or (b, a).
        if (ellipseAxesSwapped(v.rot)) {
            pair(v.b, v.a);
        } else {
            pair(v.a, v.b);
        }
    }

    // An elliptic arc as ellipse commands from its start through every axis end strictly inside
    // the arc to its end, so that each command stays on one quarter of the ellipse.
    void ellipticArc(const Vect& v) {
        const double rr = v.rot * DEG2RAD;
        const double ux = std::cos(rr), uy = std::sin(rr);
        const Point c{v.cx, v.cy};
        // Axis ends by their angle on the ellipse: A+ at 0, B+ at 90, A- at 180, B- at 270.
        const Point ends[4] = {{c.x + v.a * ux, c.y + v.a * uy},
                               {c.x - v.b * uy, c.y + v.b * ux},
                               {c.x - v.a * ux, c.y - v.a * uy},
                               {c.x + v.b * uy, c.y - v.b * ux}};
        const double w = ellipticArcSweep(v);
        // Written as a negated test so that a NaN sweep is refused as well. bad_ clears the whole
        // text in GenerateBasic.
        if (!(w <= kMaxArcSweep)) {
            bad_ = true;  // refused with the drawing: no program of millions of commands
            return;
        }
        const double start = v.segs ? v.segs->startAngle : (v.rot <= 90 ? 180 : 0);
        const double dir = v.clockwise == 0 ? 1 : -1;
        std::vector<std::pair<double, Point>> inside;
        if (std::isfinite(w)) {
            for (int i = 0; i < 4; ++i) {
                // `along` is how far axis end i lies past the start in the direction of travel,
                // folded into [0, 360). Worked example: start 30 and ccw (dir 1) put B+ at 60.
                // Clockwise (dir -1) gives fmod(-60, 360) = -60, which becomes 300. A sweep above
                // 360 passes an end again, once for each further turn.
                double along = std::fmod(dir * (90.0 * i - start), 360.0);
                if (along < 0) along += 360;
                for (; along < w; along += 360) {
                    // along > 0 drops an end that lies on the start; along < w drops one that lies
                    // on the end, since both are already in points.
                    if (along > 0) inside.push_back({along, ends[i]});
                }
            }
        }
        // Sorting by distance travelled puts the axis ends in the order the tool meets them.
        std::sort(inside.begin(), inside.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        std::vector<Point> points{figureStart(v)};
        for (const auto& e : inside) points.push_back(e.second);
        points.push_back(figureEnd(v));
        const std::string d = std::to_string(direction(v.clockwise));
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            out_ += " MECLIPSE (";
            // Each command goes from one point to the next: the end and the centre are both
            // relative to the command's own start point.
            offset(points[i], points[i + 1]);
            out_ += ", ";
            offset(points[i], c);
            out_ += ", " + d + ", ";
            radii(v);
            // Every line but the last ends in ten tabs before CR LF.
            out_ += i + 2 < points.size() ? ")\t\t\t\t\t\t\t\t\t\t\r\n" : ")\r\n";
        }
    }

    std::string& out_;
    const BasicInputs& in_;
    double sx_, sy_;
    bool mirrored_;
    Ui& ui_;
    std::string before_, after_;
    double offsetX_ = 0, offsetY_ = 0;
    bool bad_ = false;
    CurveSplitter curves_;
};

}  // namespace

std::string GenerateBasic(CDezavaduvuDoc& doc, const BasicInputs& in, Ui& ui) {
    // Returns early without clearing doc.basicText when nothing is loaded.
    if (!in.loaded) return {};
    std::string& out = doc.basicText;
    out.clear();
    // From the group after the cursor round to the cursor itself.
    VectGroup* first = doc.groups && doc.groups->next ? doc.groups->next : doc.groups;
    BasicWriter writer(out, in, ui, first);
    writer.header();
    if (first) {
        int k = 0;
        FigureProgress progress(in.progress, first);
        forEachMember(first, [&](VectGroup& g) {
            // A blank line separates groups; k counts from 1 in the group comments.
            if (k > 0) out += "\r\n";
            writer.group(g, ++k, progress);
        });
    }
    if (writer.bad()) {
        // No program carries a number the controller cannot read.
        ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
        // The stored text is cleared as well, so no partial program is left on the document.
        out.clear();
        return {};
    }
    return out;
}

}  // namespace pv

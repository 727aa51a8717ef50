// Small drawings built straight from the ring functions, for the generator and interpreter tests.
#pragma once

#include <vector>

#include "base/workspace.h"
#include "cad/records.h"
#include "document/doc.h"
#include "document/model.h"

namespace pv::test {

// Appends groups and figures to a document the way the readers leave it: the group cursor on the
// last group (so walks begin with the first), each group's cursor on its first figure.
class DrawingBuilder {
public:
    explicit DrawingBuilder(CDezavaduvuDoc& doc) : doc_(doc) {}

    DrawingBuilder& group() {
        if (groups_ == 0) {
            current_ = doc_.groups;
        } else {
            VectGroup* g = Plotvane_NewVectGroup();
            Plotvane_ItemInsertAfter(current_, g);
            current_ = g;
        }
        doc_.groups = current_;
        doc_.ws.import.groupCount = ++groups_;
        return *this;
    }

    Vect* line(const std::vector<Point>& pts, int pathFlag = PATH_CUT) {
        Vect* v = figure(VECT_LINE);
        v->pathFlag = pathFlag;
        for (std::size_t i = 1; i < pts.size(); ++i) seg(v, pts[i - 1], pts[i]);
        return v;
    }
    Vect* jump(Point to) {
        Vect* v = figure(VECT_LINE);
        v->pathFlag = PATH_EMPTY;
        seg(v, to, to);
        return v;
    }
    Vect* circle(double cx, double cy, double r, int cw) {
        Vect* v = figure(VECT_CIRC);
        v->cx = cx, v->cy = cy, v->r = r, v->clockwise = cw;
        seg(v, {}, {});
        return v;
    }
    Vect* arc(double cx, double cy, double r, double a, double b, int cw) {
        Vect* v = figure(VECT_ARC);
        v->cx = cx, v->cy = cy, v->r = r, v->a = a, v->b = b, v->clockwise = cw;
        seg(v, {}, {});
        return v;
    }
    Vect* ellipse(double cx, double cy, double a, double b, double rot, int cw) {
        Vect* v = figure(VECT_ELLIPSE);
        v->cx = cx, v->cy = cy, v->a = a, v->b = b, v->rot = rot, v->clockwise = cw;
        seg(v, {}, {});
        return v;
    }
    Vect* earc(double cx, double cy, double a, double b, double rot, int cw, double start,
               double end) {
        Vect* v = figure(VECT_EARC);
        v->cx = cx, v->cy = cy, v->a = a, v->b = b, v->rot = rot, v->clockwise = cw;
        Seg* s = seg(v, {}, {});
        s->startAngle = start;
        s->endAngle = end;
        return v;
    }
    // Control points P0, P1, P2, P3 (, P4, P5, P6 ...) as a chain of Segs.
    Vect* bezier(const std::vector<Point>& pts) {
        Vect* v = figure(VECT_BEZIER);
        for (std::size_t i = 1; i < pts.size(); ++i) seg(v, pts[i - 1], pts[i]);
        return v;
    }
    Vect* raw(int type) {
        Vect* v = figure(type);
        seg(v, {}, {});
        return v;
    }

private:
    Vect* figure(int type) {
        if (groups_ == 0) group();
        Vect* v = Plotvane_NewVect();
        v->type = type;
        if (!current_->vects) {
            current_->vects = v;
        } else {
            Plotvane_ItemInsertBefore(current_->vects, v);
        }
        return v;
    }
    static Seg* seg(Vect* v, Point s, Point e) {
        Seg* g = Plotvane_NewSeg();
        g->startX = s.x, g->startY = s.y, g->endX = e.x, g->endY = e.y;
        if (!v->segs) {
            v->segs = g;
        } else {
            Plotvane_ItemInsertBefore(v->segs, g);
        }
        return g;
    }

    CDezavaduvuDoc& doc_;
    VectGroup* current_ = nullptr;
    int groups_ = 0;
};

}  // namespace pv::test

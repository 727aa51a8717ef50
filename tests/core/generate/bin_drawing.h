// Small drawings built record by record for the generator tests.
#pragma once

#include <initializer_list>
#include <utility>

#include "base/workspace.h"
#include "cad/records.h"
#include "document/doc.h"
#include "generate/binformat.h"
#include "generate/export.h"
#include "support/fakes.h"

namespace pv::test {

// Builds groups into a document the way the readers leave them: the group cursor on the last
// group (so walks begin with the first), every figure cursor on its first member.
class BinDrawing {
public:
    explicit BinDrawing(CDezavaduvuDoc& doc) : doc_(doc) {}

    BinDrawing& group() {
        if (!used_) {
            used_ = true;
        } else {
            VectGroup* g = Plotvane_NewVectGroup();
            Plotvane_ItemInsertAfter(doc_.groups, g);
            doc_.groups = g;
        }
        doc_.ws.import.groupCount++;
        return *this;
    }

    BinDrawing& line(std::initializer_list<std::pair<double, double>> pts, bool cut = true) {
        Vect* v = add(VECT_LINE);
        v->pathFlag = cut ? PATH_CUT : PATH_EMPTY;
        const std::pair<double, double>* prev = nullptr;
        for (const auto& p : pts) {
            if (prev) {
                Seg* s = Plotvane_NewSeg();
                s->startX = prev->first;
                s->startY = prev->second;
                s->endX = p.first;
                s->endY = p.second;
                appendSeg(v, s);
            }
            prev = &p;
        }
        return *this;
    }
    BinDrawing& jump(double x0, double y0, double x1, double y1) {
        return line({{x0, y0}, {x1, y1}}, false);
    }
    BinDrawing& circle(double cx, double cy, double r, int cw = 0) {
        Vect* v = add(VECT_CIRC);
        v->cx = cx;
        v->cy = cy;
        v->r = r;
        v->clockwise = cw;
        appendSeg(v, Plotvane_NewSeg());
        return *this;
    }
    BinDrawing& arc(double cx, double cy, double r, double a, double b, int cw = 0) {
        Vect* v = add(VECT_ARC);
        v->cx = cx;
        v->cy = cy;
        v->r = r;
        v->a = a;
        v->b = b;
        v->clockwise = cw;
        appendSeg(v, Plotvane_NewSeg());
        return *this;
    }
    BinDrawing& ellipse(double cx, double cy, double a, double b, double rot, int cw = 0) {
        Vect* v = add(VECT_ELLIPSE);
        v->cx = cx;
        v->cy = cy;
        v->a = a;
        v->b = b;
        v->rot = rot;
        v->clockwise = cw;
        appendSeg(v, Plotvane_NewSeg());
        return *this;
    }
    BinDrawing& earc(double cx, double cy, double a, double b, double rot, double start, double end,
                     int cw = 0) {
        ellipse(cx, cy, a, b, rot, cw);
        last_->type = VECT_EARC;
        last_->segs->startAngle = start;
        last_->segs->endAngle = end;
        return *this;
    }
    // A cubic Bezier from its four control points.
    BinDrawing& bezier(std::initializer_list<std::pair<double, double>> pts) {
        line(pts);
        last_->type = VECT_BEZIER;
        last_->pathFlag = 0;
        return *this;
    }
    BinDrawing& figure(int type) {
        add(type);
        appendSeg(last_, Plotvane_NewSeg());
        return *this;
    }

    Vect* last() const { return last_; }

private:
    Vect* add(int type) {
        if (!used_) group();
        VectGroup* g = doc_.groups;
        Vect* v = Plotvane_NewVect();
        v->type = type;
        if (!g->vects) {
            g->vects = v;
        } else {
            Plotvane_ItemInsertBefore(g->vects, v);  // before the first = at the end of the ring
        }
        last_ = v;
        return v;
    }
    static void appendSeg(Vect* v, Seg* s) {
        if (!v->segs)
            v->segs = s;
        else
            Plotvane_ItemInsertBefore(v->segs, s);
    }

    CDezavaduvuDoc& doc_;
    bool used_ = false;
    Vect* last_ = nullptr;
};

// The program state of the generators back at its start values, with "BinFormat" in `dir` and
// English messages.
inline void resetBinState(Workspace& ws, const std::string& dir) {
    ws = Workspace{};
    ws.settings.appDir = dir;
    ws.settings.chinese = false;
}

// Writes a definition file from a preset with some values changed into the folder of `ws`.
inline void saveBinFormatFile(Workspace& ws, const std::string& name, BinValues values,
                              std::initializer_list<std::pair<BinKey, const char*>> changes = {}) {
    for (const auto& c : changes) values[c.first] = c.second;
    BinValues keep = ws.binFormat.format;
    ws.binFormat.format = values;
    SaveBinFormat(ws, name);
    ws.binFormat.format = keep;
}

}  // namespace pv::test

// The strokes of a plot: the pen-down run being drawn, ended by a pen up, a pen change or a
// closed shape, kept as a polyline of its pen's group within the budget, and the groups delivered
// as the library's items.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "hpgl_detail.h"

namespace cad::hpgl {

void HpglReader::setPen(int pen) {
    if (pen == pen_) return;
    flush();
    pen_ = pen;
    if (penDown_) startRun();
}

// Ends the pen-down run: a run of two or more distinct points becomes an item of the pen's group.
void HpglReader::flush(bool close) {
    if (close && run_.size() >= 3 && !(run_.front() == run_.back()) && !truncated_)
        run_.push_back(run_.front());
    if (truncated_) {
        ++cut_;
        truncated_ = false;
    }
    if (run_.size() >= 2) {
        points_ += run_.size();
        budget_.take(1, run_.size() - 1);
        auto [it, fresh] = groupOfPen_.try_emplace(pen_, groups_.size());
        if (fresh) groups_.push_back(PenGroup{pen_, {}});
        groups_[it->second].items.push_back(std::move(run_));
    }
    run_.clear();
}

// Adds a point to the run when its cost fits; otherwise the run is cut short there.
void HpglReader::push(const Pt& p) {
    std::size_t n = run_.size() + 1;
    if (points_ + n > kMaxPoints || budget_.left() < kItemCost + (n - 1) * kSegCost) {
        if (n >= 2) truncated_ = true;
        if (n <= 2) full_ = true;
        return;
    }
    run_.push_back(p);
}

void HpglReader::startRun() {
    run_.clear();
    push(cur_);
}

void HpglReader::moveTo(const Pt& p) {
    // A point that overflowed or lies beyond any plot cannot be drawn: it is passed over (the
    // stroke goes on from the last good point) and counted.
    if (!(std::fabs(p.x) <= kMaxPlu && std::fabs(p.y) <= kMaxPlu)) {
        ++bad_;
        return;
    }
    if (newSubpolygon_) {
        // After PM1 the next point begins the next sub-polygon; no edge leads to it.
        newSubpolygon_ = false;
        flush(true);
        cur_ = p;
        if (penDown_) startRun();
        return;
    }
    if (penDown_) {
        if (run_.empty()) push(cur_);
        if (run_.empty() || !(run_.back() == p)) push(p);
    } else if (!(p == cur_) || !run_.empty()) {
        // Inside polygon mode a pen-up move starts the next sub-polygon, which closes this one.
        flush(polygonMode_);
    }
    cur_ = p;
}

// A closed shape drawn on its own: it interrupts the current run and leaves the pen where it was.
void HpglReader::addShape(const std::vector<Pt>& pts) {
    flush(polygonMode_);
    for (const Pt& p : pts) {
        if (!(std::fabs(p.x) <= kMaxPlu && std::fabs(p.y) <= kMaxPlu)) {
            ++bad_;
            run_.clear();
            truncated_ = false;
            break;
        }
        if (run_.empty() || !(run_.back() == p)) push(p);
    }
    flush();
    if (penDown_) startRun();
}

VectGroup* HpglReader::deliver() {
    VectGroup* first = nullptr;
    for (const PenGroup& pg : groups_) {
        if (pg.items.empty()) continue;
        VectGroup* g = Plotvane_NewVectGroup();
        for (const std::vector<Pt>& pts : pg.items) {
            Vect* v = Plotvane_NewVect();
            v->type = VECT_LINE;
            double minX = pts[0].x, maxX = minX, minY = pts[0].y, maxY = minY;
            for (std::size_t i = 1; i < pts.size(); ++i) {
                Seg* s = Plotvane_NewSeg();
                s->startX = pts[i - 1].x * kOutScale;
                s->startY = pts[i - 1].y * kOutScale;
                s->endX = pts[i].x * kOutScale;
                s->endY = pts[i].y * kOutScale;
                if (v->segs)
                    Plotvane_ItemInsertBefore(v->segs, s);
                else
                    v->segs = s;
                minX = std::min(minX, pts[i].x);
                maxX = std::max(maxX, pts[i].x);
                minY = std::min(minY, pts[i].y);
                maxY = std::max(maxY, pts[i].y);
            }
            v->a = minX * kOutScale;
            v->b = minY * kOutScale;
            v->cx = maxX * kOutScale;
            v->cy = maxY * kOutScale;
            if (g->vects)
                Plotvane_ItemInsertBefore(g->vects, v);
            else
                g->vects = v;
        }
        if (first)
            Plotvane_ItemInsertBefore(first, g);
        else
            first = g;
    }
    return first;
}

}  // namespace cad::hpgl

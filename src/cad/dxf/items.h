// Builds the library's items (polylines, Bezier chains, circles, arcs and ellipses) into one
// group per layer, in the layout the program reads (see docs/import-conventions.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../read_limits.h"
#include "cad/records.h"
#include "geom.h"

namespace cad::dxf {

class ItemSink {
public:
    explicit ItemSink(std::size_t maxSegs) : maxSegs_(maxSegs) {}
    // The memory the items may cost (limits.h); unlimited until set.
    void setBudget(std::size_t bytes) { budget_ = CostBudget(bytes); }
    ~ItemSink();
    ItemSink(const ItemSink&) = delete;
    ItemSink& operator=(const ItemSink&) = delete;

    // False once the item budget is spent; nothing more is taken then.
    bool open() const { return segs_ < maxSegs_ && budget_.segsLeft() > 0; }
    std::size_t items() const { return items_; }
    // Items left out or cut short for the budget, and items passed over for a coordinate that is
    // not a number or lies beyond kMaxCoordinate.
    long long cut() const { return cut_; }
    long long bad() const { return bad_; }

    // A straight run through `n` >= 2 points.
    void polyline(int group, const P2* pts, std::size_t n);
    // Cubic Bezier chain: 3k+1 control points.
    void bezier(int group, const P2* pts, std::size_t n);
    // The curve c + cos t·u + sin t·v for t from t0 over `sweep` radians (signed; a sweep of a
    // whole turn or more is the closed curve). Becomes a circle, a circular arc, an ellipse or an
    // elliptic arc, whatever shape a map has given it.
    void conic(int group, P2 c, P2 u, P2 v, double t0, double sweep);

    // Hands over the groups in order of first use (the first one is returned) and their group
    // ids in `order`. Null when no item was made.
    VectGroup* release(std::vector<int>& order);

private:
    Vect* newItem(int group, std::int32_t type);
    Vect* points(int group, std::int32_t type, const P2* pts, std::size_t n, std::size_t step);
    bool charge(std::size_t& segs, std::size_t step);
    Seg* addSeg(Vect* v, Seg* last);
    void circleItem(int group, P2 c, double r, double startDeg, double sweepDeg, bool full);

    std::vector<VectGroup*> groups_;  // by group id; null until the first item
    std::vector<Vect*> lastItem_;
    std::vector<int> order_;
    std::size_t maxSegs_;
    std::size_t segs_ = 0;
    std::size_t items_ = 0;
    CostBudget budget_{SIZE_MAX};
    long long cut_ = 0;
    long long bad_ = 0;
};

}  // namespace cad::dxf

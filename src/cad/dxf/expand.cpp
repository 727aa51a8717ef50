// The model space expanded into the library's items: each entity emitted through the item sink
// under the transformation of the inserts it lies in, the inserts' blocks expanded copy by copy
// within the bounds on work and memory.
#include <algorithm>
#include <cmath>
#include <vector>

#include "reader_detail.h"

namespace cad::dxf {

// Fails at once when not one tag was read. Otherwise it expands the model space at the identity
// transform, reports what was cut or out of range, and releases the items with group names in the
// order the sink returns. When nothing was drawn, the first matching case below picks the error.
VectGroup* Reader::build() {
    if (tagCount_ == 0) {
        report_.error = tags_.broken() ? "not a DXF file (no group code at line 1)"
                                       : "the file holds no DXF data";
        return nullptr;
    }

    // active_ marks the blocks being expanded right now, so an insert of one of them is refused.
    // In blockCost_, -1 means the cost is not yet known.
    active_.assign(blocks_.size(), 0);
    blockCost_.assign(blocks_.size(), -1);
    // The entities read are given back before the drawing is built, and the items' charges are
    // what they cost once built (read_limits.h): the whole budget is theirs.
    sink_.setBudget(itemBudget(tags_.size()));
    // Layer -1 means there is no insert to inherit from, so each entity keeps its own layer.
    expand(model_, Xform{}, -1, 0);
    expand(tailModel_, Xform{}, -1, 0);
    // The total cut joins three counts: copies and entities expansion could not make, entities
    // read but never stored, and what the sink refused.
    long long cut = addCost(addCost(cut_, notStored_), sink_.cut());
    if (cut > 0) report_.skip("entities beyond the size limit", cut);
    if (sink_.bad() > 0) report_.skip("entities with numbers out of range", sink_.bad());

    std::vector<int> order;
    VectGroup* first = sink_.release(order);
    report_.groupNames.clear();
    // Layer names are kept raw and decoded only here, for the groups the sink actually made.
    for (int id : order) report_.groupNames.push_back(decoder_.decode(layerRaw_[id]));
    if (!first) {
        if (!sawSection_ && modelRead_ == 0)
            report_.error = "not a DXF file (no SECTION at line 1)";
        else if (tags_.broken())
            report_.error = "the file is damaged at " + (bytesGone_ ? brokenAt_ : tags_.where()) +
                            " before any drawing entity";
        else if (!sawEof_ && modelRead_ == 0)
            report_.error = "the file is cut off before any drawing entity";
        else if (modelRead_ == 0)
            report_.error = "the file holds no drawing entities";
        else
            report_.error = "the file holds no entity that can be drawn";
    }
    return first;
}

void Reader::expand(const std::vector<Entity>& body, const Xform& x, int inheritLayer, int depth) {
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Entity& e = body[i];
        // Once there is no room, the rest of the body is counted by cost and not drawn. An insert
        // therefore adds all of its copies to the count, not just 1.
        if (!room()) {
            for (; i < body.size(); ++i) cut_ = addCost(cut_, entityCost(body[i]));
            return;
        }
        ++visits_;
        // Entities on layer "0" inside a block take the layer of the insert.
        int layer = (e.layer == 0 && inheritLayer >= 0) ? inheritLayer : e.layer;
        emit(e, x, layer, depth);
    }
}

void Reader::emit(const Entity& e, const Xform& x, int layer, int depth) {
    switch (e.kind) {
        case Kind::Line: {
            P2 pts[2] = {x.flat(e.a), x.flat(e.b)};
            sink_.polyline(layer, pts, 2);
            break;
        }
        case Kind::LwPolyline:
        case Kind::Polyline2d:
        case Kind::Polyline3d:
            emitPolyline(e, x, layer);
            break;
        case Kind::Circle:
        case Kind::Arc: {
            // Written as !(r > 0) so that a NaN radius is refused as well.
            if (!(e.r > 0)) {
                report_.skip(e.kind == Kind::Circle ? "CIRCLE radius <= 0" : "ARC radius <= 0");
                break;
            }
            Xform m = x * dxf::objectSystem(e.normal);
            double t0 = 0, sweep = 2 * dxf::kPi;
            if (e.kind == Kind::Arc) {
                // Example: s0 = 350 and s1 = 10 give fmod(-340, 360) = -340, plus 360 = 20
                // degrees. Equal angles give 0, which becomes 360, a full circle.
                double d = std::fmod(e.s1 - e.s0, 360.0);
                if (d <= 0) d += 360;
                t0 = e.s0 * dxf::kPi / 180;
                sweep = d * dxf::kPi / 180;
            }
            sink_.conic(layer, m.flat(e.a), m.flatVector({e.r, 0, 0}), m.flatVector({0, e.r, 0}),
                        t0, sweep);
            break;
        }
        case Kind::Ellipse: {
            // A zero normal falls back to +z. The minor axis is the unit normal crossed with the
            // major axis, scaled by the ratio. No object system is applied, because the centre and
            // axis are used as given.
            double len = dxf::length(e.normal);
            V3 n = len > 0 ? e.normal * (1 / len) : V3{0, 0, 1};
            V3 minor = dxf::cross(n, e.b) * e.r;
            double d = std::fmod(e.s1 - e.s0, 2 * dxf::kPi);
            if (d <= 1e-12) d += 2 * dxf::kPi;
            sink_.conic(layer, x.flat(e.a), x.flatVector(e.b), x.flatVector(minor), e.s0, d);
            break;
        }
        case Kind::Spline: {
            // The Bezier form is built once per spline and cached; inserts reuse it for every
            // copy.
            const std::vector<V3>& c = bezierOf(e.ref);
            if (c.empty()) {
                report_.skip("SPLINE without a curve");
                break;
            }
            std::vector<P2> pts(c.size());
            for (std::size_t i = 0; i < c.size(); ++i) pts[i] = x.flat(c[i]);
            sink_.bezier(layer, pts.data(), pts.size());
            break;
        }
        case Kind::Insert:
            emitInsert(e, x, layer, depth);
            break;
        case Kind::Skipped:
            report_.skip(skipNames_[e.ref]);
            break;
    }
}

void Reader::emitPolyline(const Entity& e, const Xform& x, int layer) {
    std::size_t n = e.count;
    const std::vector<double>& pool = e.tailVerts ? tailPool_ : pool_;
    // Vertices that would run past the end of their pool are not drawn at all.
    if (n == 0 || static_cast<std::size_t>(e.off) + 3 * n > pool.size()) return;
    const double* v = pool.data() + e.off;
    std::vector<P2> run;
    run.reserve(n + 1);
    if (e.kind == Kind::Polyline3d) {
        for (std::size_t i = 0; i < n; ++i)
            run.push_back(x.flat({v[3 * i], v[3 * i + 1], v[3 * i + 2]}));
        // A closed 3-D polyline is closed only when it has at least 3 vertices.
        if (e.closed && n > 2) run.push_back(run.front());
        sink_.polyline(layer, run.data(), run.size());
        return;
    }
    Xform m = x * dxf::objectSystem(e.normal);
    double z = e.elevation;
    // Closed: n pieces, the last wrapping back to vertex 0. Open: n - 1 pieces. A lone open vertex
    // gives 0 pieces, and its one-point run is never emitted.
    std::size_t last = e.closed && n > 1 ? n : n - 1;  // number of pieces
    run.push_back(m.flat({v[0], v[1], z}));
    for (std::size_t i = 0; i < last; ++i) {
        std::size_t j = (i + 1) % n;
        double x1 = v[3 * i], y1 = v[3 * i + 1], bulge = v[3 * i + 2];
        double x2 = v[3 * j], y2 = v[3 * j + 1];
        double dx = x2 - x1, dy = y2 - y1;
        if (!std::isfinite(bulge) || std::fabs(bulge) < 1e-10 || (dx == 0 && dy == 0)) {
            run.push_back(m.flat({x2, y2, z}));
            continue;
        }
        // Arc piece: centre on the left of the chord for a positive (counter-clockwise) bulge.
        double k = (1 - bulge * bulge) / (4 * bulge);
        double cx = x1 + dx / 2 - dy * k, cy = y1 + dy / 2 + dx * k;
        double r = std::hypot(x1 - cx, y1 - cy);
        double start = std::atan2(y1 - cy, x1 - cx);
        double sweep = 4 * std::atan(bulge);
        // The straight run gathered so far is flushed before the arc. The run then restarts at the
        // arc's end point, so the next straight pieces join it.
        if (run.size() >= 2) sink_.polyline(layer, run.data(), run.size());
        sink_.conic(layer, m.flat({cx, cy, z}), m.flatVector({r, 0, 0}), m.flatVector({0, r, 0}),
                    start, sweep);
        run.clear();
        run.push_back(m.flat({x2, y2, z}));
    }
    if (run.size() >= 2) sink_.polyline(layer, run.data(), run.size());
}

// An INSERT: the block's entities expanded once for every copy of its array.
void Reader::emitInsert(const Entity& e, const Xform& x, int layer, int depth) {
    int id = blockOf(e);
    if (id < 0) {
        report_.skip("INSERT of a missing block");
        return;
    }
    // active_ catches a block that inserts itself, directly or through others. kMaxNesting bounds
    // the depth of the chain.
    if (active_[id] || depth >= kMaxNesting) {
        report_.skip("INSERT nested too deep");
        return;
    }
    if (e.b.x == 0 || e.b.y == 0 || !std::isfinite(e.b.x) || !std::isfinite(e.b.y)) {
        report_.skip("INSERT with zero scale");
        return;
    }
    const Block& blk = blocks_[id];
    // The copy offset goes between the rotation and the scale. Array spacing is therefore rotated
    // with the insert but not scaled.
    Xform head = x * dxf::objectSystem(e.normal) * Xform::translate(e.a) *
                 Xform::rotateZ(finiteOr(e.r, 0) * dxf::kPi / 180);
    Xform tail = Xform::scale(e.b.x, e.b.y, std::isfinite(e.b.z) ? e.b.z : 1) *
                 Xform::translate(blk.base * -1.0);
    int cols = std::max(1, e.cols), rows = std::max(1, e.rows);
    // The copies that fit the work left are made, the others only counted; when not even one
    // fits, the first is made as far as it goes (its own inserts are counted the same way).
    long long cell = addCost(1, blockCost(id));
    long long cells = static_cast<long long>(cols) * rows;
    long long left = std::max(0LL, maxVisits_ - visits_);
    long long fit = std::min(cells, std::max(left > 0 ? 1LL : 0LL, left / cell));
    active_[id] = 1;
    long long done = 0;
    for (int row = 0; row < rows && done < fit && room(); ++row) {
        for (int col = 0; col < cols && done < fit && room(); ++col, ++done) {
            ++visits_;
            V3 offset{col * finiteOr(e.colSpacing, 0), row * finiteOr(e.rowSpacing, 0), 0};
            expand(blk.body, head * Xform::translate(offset) * tail, layer, depth + 1);
        }
    }
    active_[id] = 0;
    // This also counts copies stopped early by room(), since done can end below fit.
    cut_ = addCost(cut_, mulCost(cells - done, cell));
}

const std::vector<V3>& Reader::bezierOf(int spline) {
    // The caches grow lazily to the number of splines read, and each is filled on first use.
    if (bezierDone_.size() < splines_.size()) {
        bezierDone_.resize(splines_.size(), false);
        bezierCache_.resize(splines_.size());
    }
    if (!bezierDone_[spline]) {
        bezierDone_[spline] = true;
        dxf::splineToBezier(splines_[spline], tolerance_, bezierCache_[spline]);
    }
    return bezierCache_[spline];
}

int Reader::blockOf(const Entity& e) const {
    int id = e.ref;
    // A ref of -2 or below stands for lateNames_[-2 - ref]; for example -2 is index 0. The name is
    // looked up now, so a block defined after its insert is found. An unknown name gives -1.
    if (id <= -2) {
        auto it = blockIds_.find(lateNames_[-2 - id]);
        id = it == blockIds_.end() ? -1 : it->second;
    }
    return id;
}

// Entities and copies that expanding one entity visits, saturating at kCostCap. A block that
// inserts itself counts nothing for the inner insert, which is refused when met.
long long Reader::entityCost(const Entity& e) {
    if (e.kind != Kind::Insert) return 1;
    int id = blockOf(e);
    if (id < 0) return 1;
    long long cells = static_cast<long long>(std::max(1, e.cols)) * std::max(1, e.rows);
    // Example: a 2×2 array of a block costing 3 gives 1 + 4 × (1 + 3) = 17.
    return addCost(1, mulCost(cells, addCost(1, blockCost(id))));
}

long long Reader::blockCost(int id) {
    long long& c = blockCost_[id];
    // -2 means the cost of this block is being summed right now, so a cycle adds 0 instead of
    // recursing forever.
    if (c == -2) return 0;
    if (c >= 0) return c;
    // The mark is set before the entities are walked; the sum then replaces it, and later calls
    // return the memo.
    c = -2;
    long long sum = 0;
    for (const Entity& e : blocks_[id].body) sum = addCost(sum, entityCost(e));
    blockCost_[id] = sum;
    return sum;
}

}  // namespace cad::dxf

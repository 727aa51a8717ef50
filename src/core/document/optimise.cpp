#include "document/optimise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "base/settings.h"
#include "document/import.h"
#include "document/model.h"
#include "document/pvn.h"
#include "base/drawing_state.h"

namespace pv {

namespace {

constexpr int kNeighbours = 8;        // near neighbours tried per end point
constexpr int kMaxReversal = 50'000;  // longest run a 2-opt move turns round
constexpr int kMaxShift = 50'000;     // farthest an Or-opt move carries a chain
constexpr int kSamplesPerCurve = 8;   // points per cubic or per quarter turn for containment

double dist(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool isJump(const Vect& v) {
    return v.type == VECT_LINE && v.pathFlag == PATH_EMPTY;
}

bool apart(Point p, Point q) {
    return std::fabs(p.x - q.x) > 0.001 || std::fabs(p.y - q.y) > 0.001;
}

struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void add(Point p) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    bool holds(const Box& b) const { return x0 <= b.x0 && b.x1 <= x1 && y0 <= b.y0 && b.y1 <= y1; }
    double area() const { return (x1 - x0) * (y1 - y0); }
};

// One figure of a group as the tour sees it.
struct Node {
    Vect* v = nullptr;
    Point start, end;
    bool reversible = false;     // open polyline or curve: may run backwards
    bool closed = false;         // ends where it starts
    std::vector<Point> entries;  // closed polyline or curve: the vertices it may start at
    std::vector<Point> outline;  // closed contour: polygon for the inside test
    Box box;
    int parent = -1;  // smallest closed contour holding the figure
};

// Where a node is entered and left under its orientation: `o` is 0/1 (forwards/backwards) for
// an open figure, the entry vertex for a closed one.
Point entryOf(const Node& n, int o) {
    if (!n.entries.empty()) return n.entries[o];
    return o ? n.end : n.start;
}
Point exitOf(const Node& n, int o) {
    if (!n.entries.empty()) return n.entries[o];
    return o ? n.start : n.end;
}

std::vector<Point> segPoints(const Vect& v) {
    std::vector<Point> pts;
    if (!v.segs) return pts;
    pts.push_back({v.segs->startX, v.segs->startY});
    forEachMember(v.segs, [&](const Seg& s) { pts.push_back({s.endX, s.endY}); });
    return pts;
}

Point cubicAt(const Point* p, double t) {
    const double s = 1 - t, b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    return {b0 * p[0].x + b1 * p[1].x + b2 * p[2].x + b3 * p[3].x,
            b0 * p[0].y + b1 * p[1].y + b2 * p[2].y + b3 * p[3].y};
}

void describe(Node& n) {
    const Vect& v = *n.v;
    n.start = figureStart(v);
    n.end = figureEnd(v);
    switch (v.type) {
        case VECT_LINE:
        case VECT_BEZIER: {
            const std::vector<Point> pts = segPoints(v);
            for (Point p : pts) n.box.add(p);
            n.closed = pts.size() > 2 && !apart(pts.front(), pts.back());
            if (!n.closed) {
                n.reversible = true;
                break;
            }
            const std::size_t step = v.type == VECT_LINE ? 1 : 3;
            if (v.type == VECT_BEZIER && (pts.size() - 1) % 3 != 0) {
                n.closed = false;  // not a chain of cubics: left as it is
                break;
            }
            for (std::size_t i = 0; i + 1 < pts.size(); i += step) n.entries.push_back(pts[i]);
            if (v.type == VECT_LINE) {
                n.outline.assign(pts.begin(), pts.end() - 1);
            } else {
                for (std::size_t i = 0; i + 3 < pts.size(); i += 3)
                    for (int k = 0; k < kSamplesPerCurve; ++k)
                        n.outline.push_back(cubicAt(&pts[i], double(k) / kSamplesPerCurve));
            }
            break;
        }
        case VECT_CIRC:
        case VECT_ELLIPSE: {
            n.closed = true;
            const bool circ = v.type == VECT_CIRC;
            const int count = 4 * kSamplesPerCurve * 4;
            for (int k = 0; k < count; ++k) {
                const double t = 360.0 * k / count;
                const Point p = circ ? ellipsePoint(v.cx, v.cy, v.r, v.r, 0, t)
                                     : ellipsePoint(v.cx, v.cy, v.a, v.b, v.rot, t);
                n.outline.push_back(p);
                n.box.add(p);
            }
            break;
        }
        default:
            n.box.add(n.start);
            n.box.add(n.end);
            break;
    }
}

bool insidePolygon(const std::vector<Point>& poly, Point p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// A uniform grid of points over a box, for near-point searches.
class Grid {
public:
    struct Entry {
        Point p;
        int node, o;
    };

    Grid(const std::vector<Entry>& entries) {
        Box b;
        for (const Entry& e : entries) b.add(e.p);
        if (entries.empty()) b = Box{0, 0, 1, 1};
        x0_ = b.x0, y0_ = b.y0;
        const double w = std::max(b.x1 - b.x0, 1e-9), h = std::max(b.y1 - b.y0, 1e-9);
        const double cells = std::max<double>(1, entries.size() / 2.0);
        cell_ = std::max(std::sqrt(w * h / cells), std::max(w, h) / 4096);
        nx_ = std::min<int>(4096, static_cast<int>(w / cell_) + 1);
        ny_ = std::min<int>(4096, static_cast<int>(h / cell_) + 1);
        cells_.assign(static_cast<std::size_t>(nx_) * ny_, {});
        for (const Entry& e : entries) cells_[index(cellX(e.p.x), cellY(e.p.y))].push_back(e);
    }

    // The entries nearest `p`, as accepted by `ok`, nearest first (at most `k`); ties go to the
    // smaller node, then the smaller orientation, so the answer never depends on storage order.
    template <class Ok>
    void nearest(Point p, int k, Ok&& ok, std::vector<std::pair<double, Entry>>& out) {
        out.clear();
        const int cx = cellX(p.x), cy = cellY(p.y);
        for (int ring = 0;; ++ring) {
            if (ring > 0 && static_cast<int>(out.size()) >= k &&
                out.back().first <= (ring - 1) * cell_)
                break;
            if (cx - ring < 0 && cy - ring < 0 && cx + ring >= nx_ && cy + ring >= ny_) break;
            for (int y = cy - ring; y <= cy + ring; ++y) {
                if (y < 0 || y >= ny_) continue;
                const bool edgeRow = y == cy - ring || y == cy + ring;
                for (int x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                    if (x >= 0 && x < nx_) visit(cells_[index(x, y)], p, k, ok, out);
                    if (ring == 0) break;
                }
            }
        }
    }

    // Drops the entries of `node` from the cell of `p` (a node taken for good).
    template <class Dead>
    void prune(Point p, Dead&& dead) {
        auto& c = cells_[index(cellX(p.x), cellY(p.y))];
        c.erase(std::remove_if(c.begin(), c.end(), [&](const Entry& e) { return dead(e.node); }),
                c.end());
    }

private:
    template <class Ok>
    static void visit(const std::vector<Entry>& cell, Point p, int k, Ok& ok,
                      std::vector<std::pair<double, Entry>>& out) {
        for (const Entry& e : cell) {
            if (!ok(e)) continue;
            const double d = dist(p, e.p);
            auto before = [](const std::pair<double, Entry>& a, const std::pair<double, Entry>& b) {
                if (a.first != b.first) return a.first < b.first;
                if (a.second.node != b.second.node) return a.second.node < b.second.node;
                return a.second.o < b.second.o;
            };
            std::pair<double, Entry> item{d, e};
            if (static_cast<int>(out.size()) >= k && !before(item, out.back())) continue;
            out.insert(std::upper_bound(out.begin(), out.end(), item, before), item);
            if (static_cast<int>(out.size()) > k) out.pop_back();
        }
    }
    int cellX(double x) const {
        const double c = (x - x0_) / cell_;
        return c <= 0 ? 0 : c >= nx_ - 1 ? nx_ - 1 : static_cast<int>(c);
    }
    int cellY(double y) const {
        const double c = (y - y0_) / cell_;
        return c <= 0 ? 0 : c >= ny_ - 1 ? ny_ - 1 : static_cast<int>(c);
    }
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * nx_ + x; }

    double x0_ = 0, y0_ = 0, cell_ = 1;
    int nx_ = 1, ny_ = 1;
    std::vector<std::vector<Entry>> cells_;
};

// Every orientation of every node as a grid entry.
std::vector<Grid::Entry> entriesOf(const std::vector<Node>& nodes) {
    std::vector<Grid::Entry> out;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        const Node& n = nodes[i];
        if (!n.entries.empty()) {
            for (int o = 0; o < static_cast<int>(n.entries.size()); ++o)
                out.push_back({n.entries[o], i, o});
        } else {
            out.push_back({n.start, i, 0});
            if (n.reversible) out.push_back({n.end, i, 1});
        }
    }
    return out;
}

// The smallest closed contour holding each figure: by box, then by the figure's first point
// (and its box centre) inside the contour's outline. Contours are registered in the grid cells
// their boxes cover; a contour covering very many cells is tried for every figure.
void findParents(std::vector<Node>& nodes) {
    std::vector<int> contours;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (nodes[i].closed && nodes[i].outline.size() >= 3 && nodes[i].box.area() > 0)
            contours.push_back(i);
    if (contours.empty()) return;
    Box all;
    for (const Node& n : nodes) {
        all.add({n.box.x0, n.box.y0});
        all.add({n.box.x1, n.box.y1});
    }
    const int side = std::clamp(static_cast<int>(std::sqrt(double(contours.size()))), 1, 512);
    const double w = std::max(all.x1 - all.x0, 1e-9) / side,
                 h = std::max(all.y1 - all.y0, 1e-9) / side;
    auto cx = [&](double x) { return std::clamp(static_cast<int>((x - all.x0) / w), 0, side - 1); };
    auto cy = [&](double y) { return std::clamp(static_cast<int>((y - all.y0) / h), 0, side - 1); };
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(side) * side);
    std::vector<int> wide;
    for (int c : contours) {
        const Box& b = nodes[c].box;
        const int xa = cx(b.x0), xb = cx(b.x1), ya = cy(b.y0), yb = cy(b.y1);
        if (static_cast<long long>(xb - xa + 1) * (yb - ya + 1) > 64) {
            wide.push_back(c);
            continue;
        }
        for (int y = ya; y <= yb; ++y)
            for (int x = xa; x <= xb; ++x)
                cells[static_cast<std::size_t>(y) * side + x].push_back(c);
    }
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        Node& n = nodes[i];
        const Point probe = n.start;
        const Point mid{(n.box.x0 + n.box.x1) / 2, (n.box.y0 + n.box.y1) / 2};
        double best = std::numeric_limits<double>::infinity();
        auto consider = [&](int c) {
            if (c == i) return;
            const Node& o = nodes[c];
            const double area = o.box.area();
            if (area >= best || !o.box.holds(n.box) || area <= n.box.area()) return;
            if (!insidePolygon(o.outline, probe) || !insidePolygon(o.outline, mid)) return;
            best = area;
            n.parent = c;
        };
        for (int c : cells[static_cast<std::size_t>(cy(probe.y)) * side + cx(probe.x)]) consider(c);
        for (int c : wide) consider(c);
    }
}

// The tour: nodes in order, each with its orientation.
struct Tour {
    std::vector<int> order, orient, pos;
    Point origin;

    double link(const std::vector<Node>& nodes, int k) const {  // travel into position k
        const Point from = k == 0 ? origin : exitOf(nodes[order[k - 1]], orient[k - 1]);
        return dist(from, entryOf(nodes[order[k]], orient[k]));
    }
};

// Nearest neighbour from `origin`; a contour becomes eligible once everything inside it is done.
Tour nearestTour(const std::vector<Node>& nodes, Point origin) {
    const int n = static_cast<int>(nodes.size());
    std::vector<int> pendingInside(n, 0);
    for (const Node& x : nodes)
        if (x.parent >= 0) ++pendingInside[x.parent];
    std::vector<std::uint8_t> taken(n, 0);
    const std::vector<Grid::Entry> entries = entriesOf(nodes);
    Grid grid(entries);
    Tour t;
    t.origin = origin;
    Point at = origin;
    std::vector<std::pair<double, Grid::Entry>> found;
    for (int step = 0; step < n; ++step) {
        grid.nearest(
            at, 1,
            [&](const Grid::Entry& e) { return !taken[e.node] && pendingInside[e.node] == 0; },
            found);
        if (found.empty()) break;  // cannot happen: the innermost figure is always eligible
        const Grid::Entry e = found.front().second;
        taken[e.node] = 1;
        t.order.push_back(e.node);
        t.orient.push_back(e.o);
        at = exitOf(nodes[e.node], e.o);
        if (nodes[e.node].parent >= 0) --pendingInside[nodes[e.node].parent];
        // Every end of the node leaves the grid, so later searches do not walk over it again.
        const Node& chosen = nodes[e.node];
        auto dead = [&](int node) { return taken[node] != 0; };
        if (!chosen.entries.empty()) {
            for (Point p : chosen.entries) grid.prune(p, dead);
        } else {
            grid.prune(chosen.start, dead);
            if (chosen.reversible) grid.prune(chosen.end, dead);
        }
    }
    t.pos.assign(n, -1);
    for (int k = 0; k < static_cast<int>(t.order.size()); ++k) t.pos[t.order[k]] = k;
    return t;
}

double cost(const std::vector<Node>& nodes, const Tour& t) {
    double total = 0;
    for (int k = 0; k < static_cast<int>(t.order.size()); ++k) total += t.link(nodes, k);
    return total;
}

bool insideFirst(const std::vector<Node>& nodes, const Tour& t) {
    std::vector<int> pos(nodes.size());
    for (int k = 0; k < static_cast<int>(t.order.size()); ++k) pos[t.order[k]] = k;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (nodes[i].parent >= 0 && pos[nodes[i].parent] < pos[i]) return false;
    return true;
}

class Improver {
public:
    Improver(const std::vector<Node>& nodes, Tour& t) : nodes_(nodes), t_(t) {
        const int n = static_cast<int>(nodes.size());
        children_.assign(n, {});
        for (int i = 0; i < n; ++i)
            if (nodes[i].parent >= 0) {
                children_[nodes[i].parent].push_back(i);
                nested_ = true;
            }
        // Near neighbours of every end point, found once: any orientation of any other node.
        const std::vector<Grid::Entry> entries = entriesOf(nodes);
        Grid grid(entries);
        near_.assign(entries.size(), {});
        firstEntry_.assign(n + 1, 0);
        std::vector<std::pair<double, Grid::Entry>> found;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int self = entries[i].node;
            grid.nearest(
                entries[i].p, kNeighbours, [&](const Grid::Entry& e) { return e.node != self; },
                found);
            for (const auto& f : found) near_[i].push_back(f.second.node);
            firstEntry_[self + 1] = static_cast<int>(i + 1);
        }
        for (int i = 1; i <= n; ++i) firstEntry_[i] = std::max(firstEntry_[i], firstEntry_[i - 1]);
    }

    void run(int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            bool better = false;
            for (int k = 1; k < size(); ++k) better |= twoOpt(k);
            for (int k = 0; k < size(); ++k) better |= orOpt(k);
            better |= chooseEntries();
            if (!better) break;
        }
    }

private:
    int size() const { return static_cast<int>(t_.order.size()); }
    const Node& at(int k) const { return nodes_[t_.order[k]]; }
    Point exitAt(int k) const { return k < 0 ? t_.origin : exitOf(at(k), t_.orient[k]); }
    Point entryAt(int k) const { return entryOf(at(k), t_.orient[k]); }
    bool flippable(int k) const { return at(k).reversible || at(k).closed; }

    // Candidate nodes near any end of node `node`.
    template <class F>
    void forNear(int node, F&& f) const {
        for (int e = firstEntry_[node]; e < firstEntry_[node + 1]; ++e)
            for (int other : near_[e]) f(other);
    }

    // A run [i, j] may be turned round when every node in it may be run backwards and no node in
    // it has its holding contour in it too.
    bool reversible(int i, int j) const {
        for (int k = i; k <= j; ++k) {
            if (!flippable(k)) return false;
            if (nested_) {
                const int p = at(k).parent;
                if (p >= 0 && t_.pos[p] >= i && t_.pos[p] <= j) return false;
            }
        }
        return true;
    }

    void reverse(int i, int j) {
        std::reverse(t_.order.begin() + i, t_.order.begin() + j + 1);
        std::reverse(t_.orient.begin() + i, t_.orient.begin() + j + 1);
        for (int k = i; k <= j; ++k) {
            if (at(k).entries.empty()) t_.orient[k] ^= 1;
            t_.pos[t_.order[k]] = k;
        }
    }

    // 2-opt on the link into position k: turn round a run that brings a near node next to k-1,
    // or next to k.
    bool twoOpt(int k) {
        const double old = dist(exitAt(k - 1), entryAt(k));
        if (old <= 0) return false;
        bool done = false;
        forNear(t_.order[k - 1], [&](int b) {
            if (done) return;
            const int j = t_.pos[b];
            if (j >= k && j - k < kMaxReversal) done = tryReverse(k, j);
        });
        forNear(t_.order[k], [&](int b) {
            if (done) return;
            const int q = t_.pos[b];
            if (q < k - 1 && k - 1 - q < kMaxReversal) done = tryReverse(q, k - 1);
        });
        return done;
    }

    bool tryReverse(int i, int j) {
        const Point before = exitAt(i - 1);
        const bool last = j + 1 >= size();
        const double old = dist(before, entryAt(i)) + (last ? 0 : dist(exitAt(j), entryAt(j + 1)));
        // After the turn, the run is entered at j's old exit and left at i's old entry.
        const double now = dist(before, exitAt(j)) + (last ? 0 : dist(entryAt(i), entryAt(j + 1)));
        if (!(now < old - 1e-9)) return false;
        if (!reversible(i, j)) return false;
        reverse(i, j);
        return true;
    }

    // Or-opt: carries the chain of 1 to 3 nodes starting at k to a place next to a near node,
    // either way round.
    bool orOpt(int k) {
        for (int len = 1; len <= 3 && k + len <= size(); ++len) {
            const int e = k + len - 1;
            const bool last = e + 1 >= size();
            const double gain = dist(exitAt(k - 1), entryAt(k)) +
                                (last ? 0 : dist(exitAt(e), entryAt(e + 1))) -
                                (last ? 0 : dist(exitAt(k - 1), entryAt(e + 1)));
            if (gain <= 1e-9) continue;
            bool done = false;
            forNear(t_.order[k], [&](int b) {
                if (done) return;
                const int p = t_.pos[b];
                if (p >= k - 1 && p <= e) return;
                // Between p and p+1, forwards (k first) or backwards (e first).
                if (std::abs(p - k) > kMaxShift) return;
                const Point from = exitAt(p);
                const bool end = p + 1 >= size();
                const Point to = end ? Point{} : entryAt(p + 1);
                const double opened = end ? 0 : dist(from, to);
                const double fwd = dist(from, entryAt(k)) + (end ? 0 : dist(exitAt(e), to));
                double back = std::numeric_limits<double>::infinity();
                if (reversible(k, e)) {
                    // Run backwards the chain is entered at e's exit and left at k's entry.
                    back = dist(from, exitAt(e)) + (end ? 0 : dist(entryAt(k), to));
                }
                const bool backwards = back < fwd;
                const double cost = std::min(fwd, back) - opened;
                if (!(cost < gain - 1e-9)) return;
                if (!move(k, e, p, backwards)) return;
                done = true;
            });
            if (done) return true;
        }
        return false;
    }

    // Moves [k, e] to after position p (outside it), turned round when `backwards`; false (and
    // nothing changed) when the move would put a figure after its holding contour.
    bool move(int k, int e, int p, bool backwards) {
        std::vector<int> chainOrder(t_.order.begin() + k, t_.order.begin() + e + 1);
        std::vector<int> chainOrient(t_.orient.begin() + k, t_.orient.begin() + e + 1);
        if (backwards) {
            std::reverse(chainOrder.begin(), chainOrder.end());
            std::reverse(chainOrient.begin(), chainOrient.end());
            for (std::size_t c = 0; c < chainOrder.size(); ++c)
                if (nodes_[chainOrder[c]].entries.empty()) chainOrient[c] ^= 1;
        }
        const int len = e - k + 1;
        // Where the chain lands, counted after taking it out.
        const int dest = p < k ? p + 1 : p + 1 - len;
        if (nested_ && !moveKeepsInsideFirst(chainOrder, k, e, dest)) return false;
        t_.order.erase(t_.order.begin() + k, t_.order.begin() + e + 1);
        t_.orient.erase(t_.orient.begin() + k, t_.orient.begin() + e + 1);
        t_.order.insert(t_.order.begin() + dest, chainOrder.begin(), chainOrder.end());
        t_.orient.insert(t_.orient.begin() + dest, chainOrient.begin(), chainOrient.end());
        const int lo = std::min(k, dest), hi = std::max(e, dest + len - 1);
        for (int q = lo; q <= hi; ++q) t_.pos[t_.order[q]] = q;
        return true;
    }

    bool moveKeepsInsideFirst(const std::vector<int>& chain, int k, int e, int dest) const {
        const int len = e - k + 1;
        // The position a node not in the chain has after the move.
        auto after = [&](int q) {
            if (q > e) q -= len;
            return q >= dest ? q + len : q;
        };
        for (std::size_t c = 0; c < chain.size(); ++c) {
            const int node = chain[c];
            const int mine = dest + static_cast<int>(c);
            const int p = nodes_[node].parent;
            if (p >= 0) {
                const int pp = t_.pos[p];
                auto it = std::find(chain.begin(), chain.end(), p);
                const int parentAt = it != chain.end() ? dest + int(it - chain.begin()) : after(pp);
                if (parentAt < mine) return false;
            }
            for (int child : children_[node]) {
                auto it = std::find(chain.begin(), chain.end(), child);
                const int childAt =
                    it != chain.end() ? dest + int(it - chain.begin()) : after(t_.pos[child]);
                if (childAt > mine) return false;
            }
        }
        return true;
    }

    // A closed polyline starts at the vertex that makes the way in and out shortest.
    bool chooseEntries() {
        bool better = false;
        for (int k = 0; k < size(); ++k) {
            const Node& n = at(k);
            if (n.entries.size() < 2) continue;
            const Point from = exitAt(k - 1);
            const bool last = k + 1 >= size();
            const Point to = last ? Point{} : entryAt(k + 1);
            auto cost = [&](int o) {
                return dist(from, n.entries[o]) + (last ? 0 : dist(n.entries[o], to));
            };
            int best = t_.orient[k];
            double bestCost = cost(best);
            for (int o = 0; o < static_cast<int>(n.entries.size()); ++o) {
                const double c = cost(o);
                if (c < bestCost - 1e-9) best = o, bestCost = c;
            }
            if (best != t_.orient[k]) {
                t_.orient[k] = best;
                better = true;
            }
        }
        return better;
    }

    const std::vector<Node>& nodes_;
    Tour& t_;
    std::vector<std::vector<int>> children_;
    std::vector<std::vector<int>> near_;  // by grid entry
    std::vector<int> firstEntry_;         // node -> its first grid entry
    bool nested_ = false;
};

// Runs a polyline or curve backwards: its points in reverse order (a cubic chain stays one).
void reverseFigure(Vect& v) {
    std::vector<Point> pts = segPoints(v);
    std::reverse(pts.begin(), pts.end());
    Seg* s = v.segs;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i, s = s->next) {
        s->startX = pts[i].x, s->startY = pts[i].y;
        s->endX = pts[i + 1].x, s->endY = pts[i + 1].y;
    }
}

// A closed polyline or curve starts at its vertex `o` (every third point for a cubic chain).
void rotateFigure(Vect& v, int o) {
    if (o <= 0) return;
    const int step = v.type == VECT_BEZIER ? 3 : 1;
    std::vector<Point> pts = segPoints(v);
    pts.pop_back();  // the closing point is the first again
    std::rotate(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(o) * step, pts.end());
    pts.push_back(pts.front());
    Seg* s = v.segs;
    const std::int32_t number = s->number;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i, s = s->next) {
        s->startX = pts[i].x, s->startY = pts[i].y;
        s->endX = pts[i + 1].x, s->endY = pts[i + 1].y;
        s->number = 0;
    }
    v.segs->number = number;
}

void shiftFigure(Vect& v, double dx, double dy) {
    switch (v.type) {
        case VECT_LINE:
        case VECT_BEZIER:
            forEachMember(v.segs, [&](Seg& s) {
                s.startX += dx, s.startY += dy;
                s.endX += dx, s.endY += dy;
            });
            break;
        case VECT_CIRC:
        case VECT_ARC:
        case VECT_ELLIPSE:
        case VECT_EARC:
            v.cx += dx, v.cy += dy;
            break;
        default:
            break;
    }
}

// Reorders one group; returns where the tool is after it.
Point optimiseGroup(VectGroup& g, Point origin, const OptimiseOptions& options) {
    std::vector<Vect*> figures, jumps, others;
    forEachMember(g.vects, [&](Vect& v) {
        if (isJump(v))
            jumps.push_back(&v);
        else if (v.type == VECT_LINE || v.type == VECT_BEZIER || v.type == VECT_CIRC ||
                 v.type == VECT_ARC || v.type == VECT_ELLIPSE || v.type == VECT_EARC)
            figures.push_back(&v);
        else
            others.push_back(&v);  // unidentified: kept, after the rest, in their order
    });
    if (figures.empty()) return origin;
    std::vector<Node> nodes(figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i) {
        nodes[i].v = figures[i];
        describe(nodes[i]);
    }
    findParents(nodes);
    Tour tour = nearestTour(nodes, origin);
    Improver(nodes, tour).run(options.passes);
    // The order the group had is kept when it already cuts inside first and travels less.
    Tour given;
    given.origin = origin;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        given.order.push_back(i);
        given.orient.push_back(0);
    }
    if (insideFirst(nodes, given) && cost(nodes, given) <= cost(nodes, tour)) tour = given;

    // Rebuild the ring in the new order, without the old jumps.
    std::vector<Vect*> ring;
    for (std::size_t k = 0; k < tour.order.size(); ++k) {
        const Node& n = nodes[tour.order[k]];
        if (!n.entries.empty())
            rotateFigure(*n.v, tour.orient[k]);
        else if (tour.orient[k])
            reverseFigure(*n.v);
        ring.push_back(n.v);
    }
    ring.insert(ring.end(), others.begin(), others.end());
    for (Vect* j : jumps) {
        j->next = j->prev = j;
        Plotvane_DeleteChain(j);
    }
    for (std::size_t k = 0; k < ring.size(); ++k) {
        ring[k]->next = ring[(k + 1) % ring.size()];
        ring[k]->prev = ring[(k + ring.size() - 1) % ring.size()];
    }
    g.vects = ring.front();
    // The path-order dialog lists a layer's figures by these numbers.
    if (g.number != 0) {
        std::int32_t running = 0;
        for (std::size_t k = 0; k < tour.order.size(); ++k) ring[k]->segs->number = ++running;
    }
    const Node& lastNode = nodes[tour.order.back()];
    return exitOf(lastNode, tour.orient.back());
}

}  // namespace

double travelLength(CDezavaduvuDoc& doc) {
    double total = 0;
    if (!doc.groups) return total;
    Point prev{0, 0};
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    forEachMember(first, [&](VectGroup& g) {
        forEachMember(g.vects, [&](Vect& v) {
            if (isJump(v)) {
                if (!v.segs) return;
                const Point to{v.segs->endX, v.segs->endY};
                total += dist(prev, to);
                prev = to;
                return;
            }
            switch (v.type) {
                case VECT_LINE:
                case VECT_BEZIER:
                case VECT_CIRC:
                case VECT_ARC:
                case VECT_ELLIPSE:
                case VECT_EARC:
                    if ((v.type == VECT_LINE || v.type == VECT_BEZIER) && !v.segs) return;
                    total += dist(prev, figureStart(v));
                    prev = figureEnd(v);
                    break;
                default:
                    break;
            }
        });
    });
    return total;
}

OptimiseResult optimiseOrder(CDezavaduvuDoc& doc, const OptimiseOptions& options) {
    OptimiseResult result;
    result.before = result.after = travelLength(doc);
    if (!doc.groups) return result;
    bool any = false;
    forEachMember(doc.groups, [&](VectGroup& g) { any = any || g.vects != nullptr; });
    if (!any) return result;

    Point at{0, 0};
    VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    forEachMember(first, [&](VectGroup& g) {
        if (g.vects) at = optimiseGroup(g, at, options);
    });
    jumpToEveryStart(doc);
    const std::string previousDocText = doc.ws.drawing.docText;
    if (!writePvn(doc)) {
        doc.ws.drawing.docText = previousDocText;  // cannot happen: every number was written before
        return result;
    }
    // The import's groups hold the same drawing before centring; a later import or path order
    // starts from them, so they take the new order too.
    DrawingState& dr = doc.ws.drawing;
    if (dr.sourceKind != "pvn" && doc.ws.import.groupCount > 0) {
        Plotvane_DeleteChain(doc.importGroups);
        doc.importGroups = Plotvane_NewVectGroup();
        Plotvane_CopyChain(doc.groups, doc.importGroups);
        forEachMember(doc.importGroups, [&](VectGroup& g) {
            forEachMember(g.vects, [&](Vect& v) { shiftFigure(v, dr.zeroX, dr.zeroY); });
        });
    }
    result.after = travelLength(doc);
    result.changed = true;
    return result;
}

std::string optimiseStatusText(const OptimiseResult& r, bool chinese) {
    char buf[160];
    std::snprintf(buf, sizeof buf, say(chinese, "空行程 %.2f → %.2f", "Travel %.2f → %.2f"), r.before,
                  r.after);
    return buf;
}

void optimiseCommand(CDezavaduvuDoc& doc, Ui& ui) {
    const OptimiseResult r = optimiseOrder(doc);
    if (!r.changed) return;
    ui.setStatus(0, optimiseStatusText(r, ui.chinese()));
    ui.requestRepaint();
}

}  // namespace pv

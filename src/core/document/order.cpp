#include "document/order.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pv {

// Kept out of line so that every distance, the points' and the boxes' lower bounds alike, is
// computed by the same instructions: the tree's pruning relies on that (see searchTree).
[[gnu::noinline]] double orderDistance(double x, double y, double sx, double sy) {
    const double dx = sx - x;
    const double dy = sy - y;
    return std::sqrt(dx * dx + dy * dy);
}

bool orderNearer(double d, int i, double best, int bestIndex) {
    if (bestIndex < 0) return true;
    const bool dn = std::isnan(d), bn = std::isnan(best);
    if (dn || bn) return dn && bn ? i > bestIndex : bn;
    if (d < best) return true;
    return d == best && i > bestIndex;
}

bool orderFarther(double d, int i, double best, int bestIndex) {
    if (bestIndex < 0) return true;
    const bool dn = std::isnan(d), bn = std::isnan(best);
    if (dn || bn) return dn && bn ? i > bestIndex : bn;
    if (d > best) return true;
    return d == best && i > bestIndex;
}

namespace {
constexpr int kLeafSize = 16;
}

NearestOrder::NearestOrder(std::vector<OrderCandidate> candidates)
    : cands_(std::move(candidates)),
      taken_(cands_.size(), 0),
      eligible_(cands_.size(), 0),
      pos_(cands_.size(), -1) {
    const int n = size();
    points_.reserve(cands_.size());
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(cands_[i].sx) && std::isfinite(cands_[i].sy)) {
            points_.push_back({cands_[i].sx, cands_[i].sy, i, false});
        } else {
            odd_.push_back(i);
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!heldBack(i)) {
            eligible_[i] = 1;
            ++eligibleCount_;
        }
    }
    for (TreePoint& p : points_) p.eligible = eligible_[p.index] != 0;
    if (!points_.empty()) {
        nodes_.reserve(points_.size() / 2 + 2);
        parent_.reserve(points_.size() / 2 + 2);
        leafOf_.assign(points_.size(), -1);
        build(0, static_cast<int>(points_.size()), -1);
        for (int k = 0; k < static_cast<int>(points_.size()); ++k) pos_[points_[k].index] = k;
    }
}

bool NearestOrder::heldBack(int i) const {
    const int p = pred(i);
    return !taken_[p] && cands_[i].sx == cands_[p].ex && cands_[i].sy == cands_[p].ey;
}

int NearestOrder::build(int lo, int hi, int parent) {
    const int id = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{});
    parent_.push_back(parent);
    Node node{};
    node.lo = lo;
    node.hi = hi;
    node.minX = node.minY = INFINITY;
    node.maxX = node.maxY = -INFINITY;
    for (int k = lo; k < hi; ++k) {
        const TreePoint& p = points_[k];
        node.minX = std::min(node.minX, p.x);
        node.maxX = std::max(node.maxX, p.x);
        node.minY = std::min(node.minY, p.y);
        node.maxY = std::max(node.maxY, p.y);
    }
    if (hi - lo > kLeafSize) {
        const bool byX = node.maxX - node.minX >= node.maxY - node.minY;
        const int mid = lo + (hi - lo) / 2;
        std::nth_element(
            points_.begin() + lo, points_.begin() + mid, points_.begin() + hi,
            [byX](const TreePoint& p, const TreePoint& q) { return byX ? p.x < q.x : p.y < q.y; });
        node.left = build(lo, mid, id);
        node.right = build(mid, hi, id);
        node.maxIndex = std::max(nodes_[node.left].maxIndex, nodes_[node.right].maxIndex);
    } else {
        node.maxIndex = leafMax(node);
        for (int k = lo; k < hi; ++k) leafOf_[k] = id;
    }
    nodes_[id] = node;
    return id;
}

int NearestOrder::leafMax(const Node& leaf) const {
    int m = -1;
    for (int k = leaf.lo; k < leaf.hi; ++k) {
        const TreePoint& p = points_[k];
        if (p.eligible && p.index > m) m = p.index;
    }
    return m;
}

void NearestOrder::setEligible(int i, bool on) {
    if ((eligible_[i] != 0) == on) return;
    eligible_[i] = on ? 1 : 0;
    const int delta = on ? 1 : -1;
    eligibleCount_ += delta;
    const int p = pos_[i];
    if (p < 0) return;
    points_[p].eligible = on;
    // The leaf's largest candidate, then up the path while a node's changes.
    int id = leafOf_[p];
    const int m = leafMax(nodes_[id]);
    if (m == nodes_[id].maxIndex) return;
    nodes_[id].maxIndex = m;
    while ((id = parent_[id]) >= 0) {
        Node& node = nodes_[id];
        const int up = std::max(nodes_[node.left].maxIndex, nodes_[node.right].maxIndex);
        if (up == node.maxIndex) return;
        node.maxIndex = up;
    }
}

void NearestOrder::take(int i) {
    if (taken_[i]) return;
    taken_[i] = 1;
    ++takenCount_;
    setEligible(i, false);
    const int s = succ(i);
    if (!taken_[s] && !heldBack(s)) setEligible(s, true);
}

int NearestOrder::scan(double x, double y, bool farthest, bool useSkip) const {
    int bestIndex = -1;
    double best = 0;
    for (int i = 0; i < size(); ++i) {
        if (taken_[i] || (useSkip && !eligible_[i])) continue;
        const double d = orderDistance(x, y, cands_[i].sx, cands_[i].sy);
        if (farthest ? orderFarther(d, i, best, bestIndex) : orderNearer(d, i, best, bestIndex)) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

// Nearest eligible start point in the tree. A box is passed over when the distance to its nearest
// point is larger than the best so far, or equal to it while the box holds no candidate later
// than the best: every rounding step of orderDistance is monotone, so no point inside can then
// come out nearer, or equal and later, and ties stay with the later candidate exactly as in a walk
// over all of them. Of two children at the same distance the one holding the later candidate is
// searched first, so a crowd of equal distances settles at once.
int NearestOrder::searchTree(double x, double y, double& bestOut) const {
    int bestIndex = -1;
    double best = 0;  // kept local: the points cannot then alias it
    bestOut = 0;
    if (nodes_.empty() || nodes_[0].maxIndex < 0) return -1;
    auto bound = [&](const Node& n) {
        return orderDistance(x, y, std::clamp(x, n.minX, n.maxX), std::clamp(y, n.minY, n.maxY));
    };
    struct Item {
        int id;
        double bound;
    };
    Item stack[128];
    int top = 0;
    stack[top++] = {0, bound(nodes_[0])};
    while (top > 0) {
        const Item it = stack[--top];
        const Node& node = nodes_[it.id];
        if (node.maxIndex < 0) continue;
        if (bestIndex >= 0 && (it.bound > best || (it.bound == best && node.maxIndex <= bestIndex)))
            continue;
        if (node.left < 0) {
            for (int k = node.lo; k < node.hi; ++k) {
                const TreePoint& p = points_[k];
                if (!p.eligible) continue;
                const int i = p.index;
                const double d = orderDistance(x, y, p.x, p.y);
                if (orderNearer(d, i, best, bestIndex)) {
                    best = d;
                    bestIndex = i;
                }
            }
            continue;
        }
        const Item l{node.left, bound(nodes_[node.left])};
        const Item r{node.right, bound(nodes_[node.right])};
        // The nearer child goes on top, so it is searched first; at equal distance the one with
        // the later candidate.
        const bool leftFirst =
            l.bound < r.bound ||
            (l.bound == r.bound && nodes_[node.left].maxIndex >= nodes_[node.right].maxIndex);
        if (leftFirst) {
            stack[top++] = r;
            stack[top++] = l;
        } else {
            stack[top++] = l;
            stack[top++] = r;
        }
    }
    bestOut = best;
    return bestIndex;
}

int NearestOrder::choose(double x, double y, bool farthest) const {
    if (takenCount_ == size()) return -1;
    if (eligibleCount_ == 0) return scan(x, y, farthest, false);
    if (farthest || !std::isfinite(x) || !std::isfinite(y)) return scan(x, y, farthest, true);
    double best = 0;
    int bestIndex = searchTree(x, y, best);
    for (int i : odd_) {
        if (!eligible_[i]) continue;
        const double d = orderDistance(x, y, cands_[i].sx, cands_[i].sy);
        if (orderNearer(d, i, best, bestIndex)) {
            best = d;
            bestIndex = i;
        }
    }
    return bestIndex;
}

}  // namespace pv

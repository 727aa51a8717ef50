// Nearest-neighbour order of a layer's figures.
//
// Each figure is a candidate with a start and an end point. A pass chooses one candidate not yet
// taken, measured from the end of the figure placed last:
//   - a candidate whose start equals exactly the end of the candidate before it in the ring
//     (the first one's predecessor is the last) is skipped while that one is not yet taken, so
//     touching figures follow each other;
//   - the very first pass of a drawing takes the farthest candidate, every later pass the nearest;
//     equal distances go to the candidate later in the ring;
//   - when every candidate left is skipped (only a closed chain of touching figures, untouched,
//     can do that) the pass chooses among all of them without the skip.
// The distance is sqrt(dx*dx + dy*dy) in double, compared as computed. The nearest search uses a
// k-d tree over the start points; it returns the same choice as walking all candidates would.
// Each tree node knows the largest eligible candidate below it, so a box that can at best tie
// with the choice so far is passed over unless it holds a later candidate: many figures at the
// same distance (one common start point, an integer grid) cost no more than distinct ones.
#pragma once

#include <cstdint>
#include <vector>

namespace pv {

struct OrderCandidate {
    double sx = 0, sy = 0;  // start point
    double ex = 0, ey = 0;  // end point
};

// The distance as the order compares it.
double orderDistance(double x, double y, double sx, double sy);

// True when distance `d` of candidate `i` beats the best so far (`best` of candidate `bestIndex`,
// -1 for none). NaN distances rank behind every number; equal ranks go to the later candidate.
bool orderNearer(double d, int i, double best, int bestIndex);
bool orderFarther(double d, int i, double best, int bestIndex);

class NearestOrder {
public:
    explicit NearestOrder(std::vector<OrderCandidate> candidates);

    int size() const { return static_cast<int>(cands_.size()); }
    const OrderCandidate& candidate(int i) const { return cands_[i]; }

    // The candidate a pass from (x, y) chooses (0-based ring index), or -1 when all are taken.
    int choose(double x, double y, bool farthest) const;
    // Marks candidate `i` taken; its successor is no longer held back by it.
    void take(int i);
    bool taken(int i) const { return taken_[i] != 0; }

private:
    struct Node {
        double minX, maxX, minY, maxY;  // box of every point below, alive or not
        int lo, hi;                     // range of points_
        int left = -1, right = -1;      // children; -1 for a leaf
        int maxIndex = -1;              // largest eligible candidate below, -1 for none
    };

    int pred(int i) const { return i == 0 ? size() - 1 : i - 1; }
    int succ(int i) const { return i + 1 == size() ? 0 : i + 1; }
    bool heldBack(int i) const;
    int build(int lo, int hi, int parent);
    int leafMax(const Node& leaf) const;
    void setEligible(int i, bool on);
    int scan(double x, double y, bool farthest, bool useSkip) const;
    // Sets `best` to the chosen candidate's distance.
    int searchTree(double x, double y, double& best) const;

    std::vector<OrderCandidate> cands_;
    std::vector<std::uint8_t> taken_;
    std::vector<std::uint8_t> eligible_;  // not taken and not held back
    int takenCount_ = 0;
    int eligibleCount_ = 0;

    struct TreePoint {
        double x, y;    // start point
        int index;      // candidate
        bool eligible;  // copy of eligible_[index], kept beside the point for the search
    };
    std::vector<TreePoint> points_;  // candidates with finite start points, in tree order
    std::vector<int> pos_;           // candidate -> index in points_, -1 when not in the tree
    std::vector<Node> nodes_;
    std::vector<int> parent_;  // node -> its parent, -1 for the root
    std::vector<int> leafOf_;  // index in points_ -> the leaf holding it
    std::vector<int> odd_;     // candidates with a non-finite start point, searched one by one
};

}  // namespace pv

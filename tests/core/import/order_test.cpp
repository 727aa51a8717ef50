// The indexed nearest-neighbour order against the plain rule walked over every candidate.
#include "document/order.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace pv {
namespace {

// The rule as stated: walk the ring from its first candidate, skip taken ones and those whose
// start is exactly the end of their untaken predecessor (the first one's is the last); farthest
// (>= from 0) or nearest (<= from infinity), so equal distances go to the later candidate. When
// the skip leaves nothing, the same walk without it.
class PlainOrder {
public:
    explicit PlainOrder(std::vector<OrderCandidate> c) : c_(std::move(c)), taken_(c_.size()) {}

    int choose(double x, double y, bool farthest) const {
        int r = walk(x, y, farthest, true);
        return r >= 0 ? r : walk(x, y, farthest, false);
    }
    void take(int i) { taken_[i] = true; }

private:
    int walk(double x, double y, bool farthest, bool skip) const {
        const int n = static_cast<int>(c_.size());
        int chosen = -1;
        double best = farthest ? 0 : std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            if (taken_[i]) continue;
            const int p = i == 0 ? n - 1 : i - 1;
            if (skip && !taken_[p] && c_[i].sx == c_[p].ex && c_[i].sy == c_[p].ey) continue;
            const double dx = c_[i].sx - x, dy = c_[i].sy - y;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (farthest ? d >= best : d <= best) {
                best = d;
                chosen = i;
            }
        }
        return chosen;
    }

    std::vector<OrderCandidate> c_;
    std::vector<bool> taken_;
};

// Runs both orders from (x, y) through every pass; the first pass takes the farthest when asked.
void expectSameOrder(const std::vector<OrderCandidate>& cands, double x, double y,
                     bool farthestFirst, const std::string& what) {
    NearestOrder fast(cands);
    PlainOrder plain(cands);
    for (size_t pass = 0; pass < cands.size(); ++pass) {
        const bool far = farthestFirst && pass == 0;
        const int want = plain.choose(x, y, far);
        const int got = fast.choose(x, y, far);
        ASSERT_EQ(got, want) << what << ", pass " << pass;
        ASSERT_GE(want, 0);
        x = cands[want].ex;
        y = cands[want].ey;
        fast.take(want);
        plain.take(want);
    }
    EXPECT_EQ(fast.choose(x, y, false), -1) << what;
}

enum class Shape { Grid, Fine, Chains, Loops, Duplicates, Spread, OnePoint, UnitSteps };

std::vector<OrderCandidate> randomDrawing(std::mt19937_64& rng, Shape shape, int n) {
    std::uniform_int_distribution<int> small(-6, 6);
    std::uniform_int_distribution<int> coin(0, 3);
    std::uniform_real_distribution<double> wide(-1e4, 1e4);
    auto point = [&](double& x, double& y) {
        switch (shape) {
            case Shape::Fine:  // multiples of 0.1: distances that round alike from different sums
                x = small(rng) * 0.1;
                y = small(rng) * 0.1;
                break;
            case Shape::Spread:
                x = wide(rng);
                y = wide(rng);
                break;
            default:
                x = small(rng);
                y = small(rng);
                break;
        }
    };
    std::vector<OrderCandidate> c(n);
    if (shape == Shape::OnePoint || shape == Shape::UnitSteps) {
        // Ties everywhere: one common start (ends on a tiny grid), or unit steps between the
        // points of a 3 x 3 grid.
        std::uniform_int_distribution<int> cell(-1, 1), dir(0, 3);
        for (auto& f : c) {
            if (shape == Shape::OnePoint) {
                f = {0, 0, static_cast<double>(cell(rng)), static_cast<double>(cell(rng))};
            } else {
                f.sx = cell(rng);
                f.sy = cell(rng);
                const int d = dir(rng);
                f.ex = f.sx + (d == 0 ? 1 : d == 1 ? -1 : 0);
                f.ey = f.sy + (d == 2 ? 1 : d == 3 ? -1 : 0);
            }
        }
        return c;
    }
    for (int i = 0; i < n; ++i) {
        point(c[i].sx, c[i].sy);
        point(c[i].ex, c[i].ey);
        const bool touch = i > 0 && ((shape == Shape::Chains && coin(rng) != 0) ||
                                     (shape == Shape::Loops) || coin(rng) == 0);
        if (touch) {
            c[i].sx = c[i - 1].ex;
            c[i].sy = c[i - 1].ey;
        }
        if (shape == Shape::Duplicates && i > 0 && coin(rng) == 0) c[i] = c[i - 1];
        if (coin(rng) == 0) {  // closed figure: ends where it starts
            c[i].ex = c[i].sx;
            c[i].ey = c[i].sy;
        }
    }
    if (shape == Shape::Loops && n > 1) {  // close the ring: the first starts at the last's end
        c[0].sx = c[n - 1].ex;
        c[0].sy = c[n - 1].ey;
    }
    return c;
}

TEST(NearestOrder, MatchesThePlainRuleOnRandomDrawings) {
    std::mt19937_64 rng(20240611);
    const Shape shapes[] = {Shape::Grid,       Shape::Fine,   Shape::Chains,   Shape::Loops,
                            Shape::Duplicates, Shape::Spread, Shape::OnePoint, Shape::UnitSteps};
    std::uniform_int_distribution<int> count(1, 70);
    std::uniform_int_distribution<int> start(-8, 8);
    for (int round = 0; round < 700; ++round) {
        for (Shape shape : shapes) {
            const int n = count(rng);
            const auto cands = randomDrawing(rng, shape, n);
            expectSameOrder(cands, start(rng), start(rng), round % 3 == 0,
                            "shape " + std::to_string(static_cast<int>(shape)) + " round " +
                                std::to_string(round));
            if (HasFatalFailure()) return;
        }
    }
    // Larger drawings, where the tree is several levels deep.
    for (int round = 0; round < 2; ++round) {
        for (Shape shape : shapes) {
            const auto cands = randomDrawing(rng, shape, 2000);
            expectSameOrder(cands, 0, 0, round == 0, "large");
            if (HasFatalFailure()) return;
        }
    }
}

// Drawings that once made every pass visit every figure (ties went to the later figure, so equal
// boxes were never passed over). Each must order in a moment; the ctest time-out catches a hang.
TEST(NearestOrder, CrowdsOfEqualDistancesOrderQuickly) {
    struct Row {
        const char* name;
        std::vector<OrderCandidate> cands;
        std::vector<int> firstChoices;  // the first passes of the rule, from (0, 0)
    };
    std::vector<Row> rows;
    {
        // A block of one line (0,0)-(1,1) inserted as a 250 x 250 array with spacing 0: from the
        // start the farthest is the last, then every start is sqrt(2) away and the later wins.
        std::vector<OrderCandidate> c(250 * 250, OrderCandidate{0, 0, 1, 1});
        const int n = static_cast<int>(c.size());
        rows.push_back({"one point", std::move(c), {n - 1, n - 2, n - 3}});
    }
    {
        // Unit squares of a 300 x 300 grid, every corner shared by four figures.
        std::vector<OrderCandidate> c;
        for (int i = 0; i < 300; ++i)
            for (int j = 0; j < 300; ++j) c.push_back({double(i), double(j), i + 1.0, j + 0.0});
        rows.push_back({"unit grid", std::move(c), {}});
    }
    for (const Row& row : rows) {
        NearestOrder order(row.cands);
        double x = 0, y = 0;
        std::vector<int> got;
        for (int pass = 0; pass < order.size(); ++pass) {
            const int i = order.choose(x, y, pass == 0);
            ASSERT_GE(i, 0) << row.name;
            if (got.size() < row.firstChoices.size()) got.push_back(i);
            x = row.cands[i].ex;
            y = row.cands[i].ey;
            order.take(i);
        }
        EXPECT_EQ(order.choose(x, y, false), -1) << row.name;
        if (!row.firstChoices.empty()) {
            EXPECT_EQ(got, row.firstChoices) << row.name;
        }
    }
}

TEST(NearestOrder, ClosedChainOfTouchingFiguresStillChoosesOne) {
    // A rectangle of four lines: every start is the previous one's end, the first's being the
    // last's. Nothing would be free under the skip, so the pass takes the nearest of all.
    const std::vector<OrderCandidate> rect = {
        {0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}};
    NearestOrder order(rect);
    std::vector<int> got;
    double x = 0.5, y = 10.2;
    for (int i = order.choose(x, y, false); i >= 0; i = order.choose(x, y, false)) {
        got.push_back(i);
        order.take(i);
        x = rect[i].ex;
        y = rect[i].ey;
    }
    EXPECT_EQ(got, (std::vector<int>{3, 0, 1, 2}));
}

TEST(NearestOrder, OddPointsAndDistancesBeyondRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A start that is not a number ranks behind every real distance; huge coordinates give an
    // infinite distance that still ranks before it.
    const std::vector<OrderCandidate> c = {
        {nan, 0, 1, 1}, {1e300, 1e300, 5, 5}, {3, 4, 7, 7}, {inf, 0, 9, 9}};
    NearestOrder order(c);
    EXPECT_EQ(order.choose(0, 0, false), 2);
    order.take(2);
    EXPECT_EQ(order.choose(7, 7, false), 3);  // inf and 1e300 tie at infinity: the later one
    order.take(3);
    EXPECT_EQ(order.choose(9, 9, false), 1);
    order.take(1);
    EXPECT_EQ(order.choose(5, 5, false), 0);
    order.take(0);
    EXPECT_EQ(order.choose(nan, 0, false), -1);

    NearestOrder far(c);
    EXPECT_EQ(far.choose(0, 0, true), 3);
    // From a point that is not a number every distance is NaN: the later candidate wins.
    EXPECT_EQ(far.choose(nan, nan, false), 3);
}

}  // namespace
}  // namespace pv

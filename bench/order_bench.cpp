// Timing of the nearest-neighbour order on drawings full of equal distances.
//
//   build/bench/order_bench [--quick]
//
// Each drawing is ordered whole (first pass farthest, then nearest), as the DXF import orders a
// layer, at 100,000 and at 1,000,000 figures; the figure to watch is the time per figure at the
// larger size over that at the smaller (it stays near 1 when the order scales as n log n).
//   - one point: every figure is a line from (0,0) to (1,1), so every distance ties;
//   - unit grid: lines of length 1 from the points of an integer grid, each start shared by
//     several figures, so most passes see ties at distance 0 or 1;
//   - random: distinct points, for comparison.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "document/order.h"

namespace {

struct Timer {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    }
    double cpuSeconds() const { return static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC; }
};

using Cands = std::vector<pv::OrderCandidate>;

Cands onePoint(int n) {
    return Cands(static_cast<std::size_t>(n), pv::OrderCandidate{0, 0, 1, 1});
}

Cands unitGrid(int n) {
    // About four figures per grid point, each a unit step in one of four directions.
    const int side = static_cast<int>(std::sqrt(n / 4.0)) + 1;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, side - 1), dir(0, 3);
    Cands c(static_cast<std::size_t>(n));
    for (auto& f : c) {
        f.sx = cell(rng);
        f.sy = cell(rng);
        const int d = dir(rng);
        f.ex = f.sx + (d == 0 ? 1 : d == 1 ? -1 : 0);
        f.ey = f.sy + (d == 2 ? 1 : d == 3 ? -1 : 0);
    }
    return c;
}

Cands spread(int n) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1000, 1000);
    Cands c(static_cast<std::size_t>(n));
    for (auto& f : c) f = {u(rng), u(rng), u(rng), u(rng)};
    return c;
}

// Orders the whole drawing; returns seconds (wall, processor) and a check value of the order.
double orderAll(const Cands& cands, double& cpu, long long& check) {
    Timer t;
    pv::NearestOrder order(cands);
    double x = 0, y = 0;
    check = 0;
    for (int pass = 0; pass < order.size(); ++pass) {
        const int i = order.choose(x, y, pass == 0);
        if (i < 0) break;
        check = check * 31 + i;
        x = cands[i].ex;
        y = cands[i].ey;
        order.take(i);
    }
    cpu = t.cpuSeconds();
    return t.seconds();
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int small = quick ? 10000 : 100000;
    const int large = small * 10;
    struct Shape {
        const char* name;
        Cands (*make)(int);
    } shapes[] = {{"one point", onePoint}, {"unit grid", unitGrid}, {"random", spread}};
    std::printf("%-10s %10s %12s %12s %14s\n", "drawing", "figures", "wall s", "cpu s",
                "us per figure");
    for (const Shape& s : shapes) {
        double perFigure[2] = {0, 0};
        int k = 0;
        for (int n : {small, large}) {
            const Cands c = s.make(n);
            double best = 1e30, wallOfBest = 0;  // best processor time, and its wall time
            long long check = 0;
            for (int run = 0; run < (n == small ? 3 : 2); ++run) {
                double cpu = 0;
                const double wall = orderAll(c, cpu, check);
                if (cpu < best) {
                    best = cpu;
                    wallOfBest = wall;
                }
            }
            perFigure[k++] = best / n * 1e6;
            std::printf("%-10s %10d %12.3f %12.3f %14.3f\n", s.name, n, wallOfBest, best,
                        best / n * 1e6);
        }
        std::printf("%-10s ratio per figure (large / small): %.2f\n", s.name,
                    perFigure[1] / perFigure[0]);
    }
    return 0;
}

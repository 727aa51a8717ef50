// Limits every reader keeps, so that no file, however small or hostile, can make the program
// take unbounded time or memory, or carry a number that is not a number into a drawing.
//
// Memory: a drawing may cost the program at most max(10 x the file, 64 MiB) above what it takes
// without a drawing, from the reading of the bytes to the finished drawing text. A reader charges
// kItemCost bytes per item (its jump included) and kSegCost bytes per Seg before it makes an
// item; what does not fit is left out and reported with its count. The charges are what an item
// and a Seg cost at the peak of `plotvane-cli convert`, measured: the records of the item and of
// its jump (96 + 80 bytes each), the order's share, and the item's and its points' text (held
// once). Ordinary drawings (100,000 plain lines in a 3.4 MB file, or the 24 MB benchmark
// drawing) stay whole within them. The window keeps the imported figures beside the drawing and
// the text twice, so there a drawing takes up to about twice as much.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace cad {

inline constexpr std::size_t kItemCost = 380;
inline constexpr std::size_t kSegCost = 150;
inline constexpr std::size_t kMinBound = std::size_t{64} << 20;

// Largest magnitude of a delivered coordinate, radius or box value (drawing units for DXF,
// points for Illustrator files; HPGL has its own bound in plotter units). Far enough from the
// largest double that centring, scaling and summing a drawing cannot overflow.
inline constexpr double kMaxCoordinate = 1e9;

inline bool sane(double v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

// The bytes of program memory the items of a file of `fileBytes` may cost: the whole bound, so
// that an ordinary drawing, however compact its file, is never cut.
inline std::size_t itemBudget(std::size_t fileBytes) {
    return std::max(fileBytes > SIZE_MAX / 10 ? SIZE_MAX : fileBytes * 10, kMinBound);
}

// Counts the cost of the items a reader makes against its budget.
class CostBudget {
public:
    explicit CostBudget(std::size_t bytes) : left_(bytes) {}
    // True (and the cost taken) when an item of `segs` Segs fits.
    bool take(std::size_t items, std::size_t segs) {
        std::size_t cost = items * kItemCost + segs * kSegCost;
        if (segs > left_ / kSegCost || cost > left_) return false;
        left_ -= cost;
        return true;
    }
    // Segs an item could still have (0 when not even the item fits).
    std::size_t segsLeft() const { return left_ < kItemCost ? 0 : (left_ - kItemCost) / kSegCost; }
    void spend(std::size_t bytes) { left_ -= std::min(left_, bytes); }
    std::size_t left() const { return left_; }

private:
    std::size_t left_;
};

}  // namespace cad

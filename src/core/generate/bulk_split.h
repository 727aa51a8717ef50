// Curves split ahead of a generator's walk, on two threads. The generators walk a drawing figure
// by figure and write each curve's pieces as they go; a drawing full of ellipses spends most of
// that time splitting. `CurveSplitter` walks the same figures ahead of its caller, splits the
// next window of curves on the calling thread and a worker together, and hands the pieces out
// in the walk's order: the same pieces, the same answers, as the split of each figure in turn.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "cad/records.h"
#include "generate/split.h"

namespace pv::tasks {
class Pool;
}

namespace pv {

// Whether a figure is split by `SplitCurve`: circles, arcs, ellipses and elliptic arcs.
bool isCurve(const Vect& figure);

class CurveSplitter {
public:
    // The settings a figure is split with (called on the constructing thread).
    using SettingsOf = std::function<SplitSettings(const Vect&)>;

    // The walk starts at `firstGroup` and follows `next` round the groups until it is back there
    // (or meets a null), each group's figures from its `vects` likewise. `workers`: threads
    // besides the caller's (0: split everything on the caller's thread).
    CurveSplitter(VectGroup* firstGroup, SettingsOf settingsOf, int workers = defaultWorkers());
    ~CurveSplitter();
    CurveSplitter(const CurveSplitter&) = delete;
    CurveSplitter& operator=(const CurveSplitter&) = delete;

    struct Result {
        int status = -1;  // as SplitCurve answers: 0 split, -1 left whole
        const SplitPiece* begin = nullptr;
        const SplitPiece* end = nullptr;
    };
    // The split of `figure`, the walk's next curve. Valid until the next call. A figure asked for
    // out of the walk's order is split there and then, so the answer is always right.
    Result take(const Vect& figure);

    // One worker where the machine has a second processor.
    static int defaultWorkers();

private:
    struct Item {
        const Vect* figure = nullptr;
        SplitSettings settings;
        int status = -1;
        std::vector<SplitPiece> pieces;
    };
    void fill();
    const Vect* nextCurve();
    void splitWindow(std::size_t count, bool parallel);

    SettingsOf settingsOf_;
    int workers_;
    std::unique_ptr<tasks::Pool> pool_;  // started at the first window split in parallel
    // The walk ahead.
    VectGroup* firstGroup_;
    VectGroup* group_;
    Vect* figure_;  // next figure to look at; null: the group's figures are done
    bool walkDone_ = false;
    bool lost_ = false;  // the caller's order differs from the walk: split each figure as asked
    // The window: `count_` items split, `next_` of them handed out.
    std::vector<Item> items_;
    std::size_t count_ = 0, next_ = 0;
    Item single_;
};

}  // namespace pv

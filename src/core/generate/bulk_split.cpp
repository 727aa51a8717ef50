#include "generate/bulk_split.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/model.h"
#include "platform/tasks/tasks.h"

namespace pv {

namespace {

// A window holds at most this many curves, and stops taking more once their pieces are
// estimated at `kWindowPieces` (about 32 MB): a drawing of a million curves is never held split
// at once.
constexpr std::size_t kWindowFigures = 256;
constexpr double kWindowPieces = 1 << 20;
// Below this many estimated pieces a window is split on the caller's thread alone: waking the
// worker would cost more than it saves.
constexpr double kParallelPieces = 2048;
// A piece vector grown past this is given back after its window.
constexpr std::size_t kKeptCapacity = 1 << 16;

// A rough count of the pieces a curve is split into, for sizing windows. 1 for a curve that
// stays whole.
double estimatedPieces(const Vect& v, const SplitSettings& st) {
    const double p = st.precision == 0.0f ? 0.01 : st.precision;
    switch (v.type) {
        case VECT_CIRC:
            return st.circle && 2 * st.precision <= v.r ? 181 : 1;
        case VECT_ARC: {
            if (!st.circle || !(2 * st.precision <= v.r)) return 1;
            const double w = std::fabs(v.b - v.a) + 360;
            const double half = std::acos(1 - p / v.r);
            const double n = w * DEG2RAD / (2 * half) + 1;
            return std::isfinite(n) ? std::clamp(n, 1.0, 1e6) : 1e6;
        }
        case VECT_ELLIPSE:
        case VECT_EARC: {
            if (!st.ellipse || !(st.precision < v.b) || !(v.a > 0)) return 1;
            // Chords of sagitta p on the sharpest bend (radius lo²/hi) all round.
            const double lo = std::min(v.a, v.b), hi = std::max(v.a, v.b);
            double n = 2 * std::numbers::pi * hi * std::sqrt(hi) / (lo * std::sqrt(8 * p)) + 2;
            if (v.type == VECT_EARC) {
                const double w = ellipticArcSweep(v);
                if (w > 360) n *= w / 360;
            }
            return std::isfinite(n) ? std::clamp(n, 1.0, 1e9) : 1e9;
        }
        default:
            return 1;
    }
}

}  // namespace

bool isCurve(const Vect& v) {
    switch (v.type) {
        case VECT_CIRC:
        case VECT_ARC:
        case VECT_ELLIPSE:
        case VECT_EARC:
            return true;
        default:
            return false;
    }
}

int CurveSplitter::defaultWorkers() {
    return tasks::processors() >= 2 ? 1 : 0;
}

CurveSplitter::CurveSplitter(VectGroup* firstGroup, SettingsOf settingsOf, int workers)
    : settingsOf_(std::move(settingsOf)),
      workers_(std::max(0, workers)),
      firstGroup_(firstGroup),
      group_(firstGroup),
      figure_(firstGroup ? firstGroup->vects : nullptr),
      walkDone_(!firstGroup),
      items_(kWindowFigures) {}

CurveSplitter::~CurveSplitter() = default;

const Vect* CurveSplitter::nextCurve() {
    while (!walkDone_) {
        if (Vect* v = figure_) {
            Vect* n = v->next;
            figure_ = n && n != group_->vects ? n : nullptr;
            if (isCurve(*v)) return v;
            continue;
        }
        VectGroup* n = group_->next;
        if (!n || n == firstGroup_) {
            walkDone_ = true;
            break;
        }
        group_ = n;
        figure_ = n->vects;
    }
    return nullptr;
}

void CurveSplitter::fill() {
    count_ = next_ = 0;
    double pieces = 0;
    while (count_ < kWindowFigures && pieces < kWindowPieces) {
        const Vect* v = nextCurve();
        if (!v) break;
        Item& it = items_[count_++];
        it.figure = v;
        it.settings = settingsOf_(*v);
        pieces += estimatedPieces(*v, it.settings);
    }
    splitWindow(count_, workers_ > 0 && count_ > 1 && pieces >= kParallelPieces);
}

void CurveSplitter::splitWindow(std::size_t count, bool parallel) {
    auto one = [this](std::size_t i) {
        Item& it = items_[i];
        if (it.pieces.capacity() > kKeptCapacity) std::vector<SplitPiece>().swap(it.pieces);
        it.pieces.clear();
        it.status = SplitCurve(*it.figure, it.settings, it.pieces);
    };
    if (!parallel) {
        for (std::size_t i = 0; i < count; ++i) one(i);
        return;
    }
    // The window's items are taken one by one by the workers and this thread. A worker the
    // system would not give leaves its share to the others.
    if (!pool_) pool_ = std::make_unique<tasks::Pool>(static_cast<unsigned>(workers_));
    pool_->forEach(count, one);
}

CurveSplitter::Result CurveSplitter::take(const Vect& figure) {
    Item* it = &single_;
    if (!lost_) {
        if (next_ == count_) fill();
        if (next_ < count_ && items_[next_].figure == &figure) {
            it = &items_[next_++];
        } else {
            lost_ = true;
        }
    }
    if (it == &single_) {
        single_.pieces.clear();
        single_.settings = settingsOf_(figure);
        single_.status = SplitCurve(figure, single_.settings, single_.pieces);
    }
    const SplitPiece* data = it->pieces.data();
    return {it->status, data, data + it->pieces.size()};
}

}  // namespace pv

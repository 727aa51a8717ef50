#include "generate/split.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "document/model.h"

namespace pv {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kTwoPi = 2 * std::numbers::pi;

// Most pieces an arc is cut into, and most samples on half an ellipse: beyond these the figure
// is left to the controller's own command rather than flooding the program.
constexpr int kMaxArcPieces = 1000000;
constexpr double kMaxHalfSamples = 1e9;

struct P2 {
    double x = 0, y = 0;
};

// A deviation that cannot be measured (a zero-length chord) counts as exceeding any precision:
// accepting it would replace a figure that leaves and returns by a piece of no length.
inline float deviation(const P2& a, const P2& b, const P2& p) {
    const float d = ChordDeviation(a.x, a.y, b.x, b.y, p.x, p.y);
    return std::isnan(d) ? kInf : d;
}

// A zero precision means 0.01, decided at the moment of use.
void usePrecision(SplitSettings& st) {
    if (st.precision == 0.0f) st.precision = 0.01f;
}

// Builds a ring of pieces: the first piece fills the caller's item, each further one is a new
// item inserted after the previous.
template <class T>
class PieceRing {
public:
    explicit PieceRing(T* first) : first_(first) {}

    T* next() {
        if (!last_) return last_ = first_;
        T* item = make();
        Plotvane_ItemInsertAfter(last_, item);
        return last_ = item;
    }

private:
    static T* make() {
        if constexpr (std::is_same_v<T, Vect>) {
            return Plotvane_NewVect();
        } else {
            return Plotvane_NewSeg();
        }
    }

    T* first_;
    T* last_ = nullptr;
};

void putVect(PieceRing<Vect>& ring, P2 s, P2 e) {
    Vect* v = ring.next();
    v->type = VECT_LINE;
    v->pathFlag = PATH_CUT;
    v->a = s.x;
    v->b = s.y;
    v->cx = e.x;
    v->cy = e.y;
}

void putSeg(PieceRing<Seg>& ring, P2 s, P2 e) {
    Seg* g = ring.next();
    g->startX = s.x;
    g->startY = s.y;
    g->endX = e.x;
    g->endY = e.y;
}

P2 circlePoint(double cx, double cy, double r, double deg) {
    return {cx + r * std::cos(deg * DEG2RAD), cy + r * std::sin(deg * DEG2RAD)};
}

// ---- ellipse sampling -------------------------------------------------------------------------

// The samples of a whole ellipse in its own frame (centre at the origin, A axis along x), in
// running order k = 0 .. 2N-1; k = 2N is sample 0 again. Which end sample 0 sits on and which half
// comes first depend on the direction and on rot <= 90.
class EllipseRing {
public:
    EllipseRing(double a, double b, std::int64_t half, bool ccw, bool rotLow)
        : a_(a),
          aa_(a * a),
          bb_(b * b),
          n_(half),
          g_(2 * a / static_cast<double>(half)),
          ccw_(ccw),
          low_(rotLow) {}

    std::int64_t size() const { return 2 * n_; }

    P2 at(std::int64_t k) const {
        if (k == 0 || k == 2 * n_) return {low_ ? -a_ : a_, 0};
        const double kg = static_cast<double>(k) * g_;
        const bool first = k < n_;
        double x;
        if (low_) {
            x = first ? -a_ + kg : 3 * a_ - kg;
        } else {
            x = first ? a_ - kg : kg - 3 * a_;
        }
        // Counter-clockwise from the minus end runs under the axis first; every other start or
        // direction mirrors that.
        const bool below = first == (ccw_ == low_);
        const double y = yOf(x);
        return {x, below ? -y : y};
    }

private:
    // Rounding can make the radicand slightly negative at the axis ends.
    double yOf(double x) const { return std::sqrt(std::max(0.0, bb_ * (1 - x * x / aa_))); }

    double a_, aa_, bb_;
    std::int64_t n_;
    double g_;
    bool ccw_, low_;
};

// Greedy chords over samples 0 .. last (`last` closes the run: sample 0 again for a whole
// ellipse, the arc's end for an arc). From a start S, a candidate end E is accepted while every
// chord S->E' up to it keeps the samples between within p, and it is the last such one; a
// candidate is always accepted when it closes the run. When the very first candidate (two samples
// on) already deviates too much, the piece ends at the sample right after S.
//
// The samples lie on a convex curve, so the largest deviation from a chord is found by climbing
// to its single peak, and it grows as the chord extends; the end is then found by a galloping
// search instead of trying every candidate in turn.
// The deviation of points from one chord, as `deviation` measures it, with the chord's part of
// the arithmetic done once: the same 32-bit operations in the same order, so the same results.
// A sample with its 32-bit copy, which every deviation measures with.
struct Sample {
    P2 p;
    float fx = 0, fy = 0;
};

class Chord {
public:
    Chord(const Sample& a, const Sample& b) : ax_(a.fx), ay_(a.fy) {
        dx_ = b.fx - ax_;
        dy_ = b.fy - ay_;
        len_ = std::sqrt(dx_ * dx_ + dy_ * dy_);
    }
    float operator()(const Sample& p) const {
        const float d = std::fabs(dy_ * (p.fx - ax_) - dx_ * (p.fy - ay_)) / len_;
        return std::isnan(d) ? kInf : d;
    }

private:
    float ax_, ay_, dx_ = 0, dy_ = 0, len_ = 0;
};

// Samples computed for the current run, by running number: the search asks for the same samples
// again and again (each candidate's climb to its peak, the checks near p), and a sample of an
// ellipse costs a division and a square root. A key holds the run's stamp and the number, so no
// slot needs clearing between runs.
class SampleCache {
public:
    SampleCache() {
        static thread_local std::uint64_t runs = 0;
        stamp_ = ++runs << 34;
        slots_ = storage().data();
    }
    template <class Sampler>
    Sample get(const Sampler& at, std::int64_t k) {
        const std::uint64_t key = stamp_ | static_cast<std::uint64_t>(k);
        Slot& slot = slots_[static_cast<std::size_t>(k) & (kSlots - 1)];
        if (slot.key != key || k >= (std::int64_t{1} << 34)) {
            slot.key = key;
            const P2 q = at(k);
            slot.s = {q, static_cast<float>(q.x), static_cast<float>(q.y)};
        }
        return slot.s;
    }

    template <class Sampler>
    void touch(const Sampler& at, std::int64_t k) {
        const std::uint64_t key = stamp_ | static_cast<std::uint64_t>(k);
        Slot& slot = slots_[static_cast<std::size_t>(k) & (kSlots - 1)];
        if (slot.key != key) {
            slot.key = key;
            const P2 q = at(k);
            slot.s = {q, static_cast<float>(q.x), static_cast<float>(q.y)};
        }
    }

private:
    static constexpr std::size_t kSlots = 8192;
    struct Slot {
        std::uint64_t key = 0;
        Sample s;
    };
    static std::vector<Slot>& storage() {
        static thread_local std::vector<Slot> slots(kSlots);
        return slots;
    }
    std::uint64_t stamp_;
    Slot* slots_;
};

// Samples either side of a guessed peak whose deviations are measured at once.
constexpr std::int64_t kWindow = 3;

template <class Sampler, class Emit>
void greedyChords(const Sampler& sample, std::int64_t last, float p, Emit emit) {
    SampleCache cache;
    auto at = [&](std::int64_t k) { return cache.get(sample, k); };
    std::int64_t s = 0;
    std::int64_t prevLen = 2, prevLen2 = 2;
    std::int64_t peak = 1;
    double share = 0.5;

    auto maxDeviation = [&](std::int64_t e) -> float {
        const Chord deviation(at(s), at(e));
        if (e - s <= 8) {
            float t = 0;
            for (std::int64_t j = s + 1; j < e; ++j) {
                const float d = deviation(at(j));
                if (d > t) {
                    t = d;
                    peak = j;
                }
            }
            return t;
        }
        // The peak sits at about the same share of the run from chord to chord.
        const auto guess = s + static_cast<std::int64_t>(share * static_cast<double>(e - s) + 0.5);
        std::int64_t j = std::clamp(guess, s + 1, e - 1);
        // The climb and the look past it stay within a few samples of the guess: their deviations
        // are measured together, ahead of the decisions that read them.
        const std::int64_t base = j - kWindow;
        const std::int64_t lo = std::max(s + 1, base), hi = std::min(e - 1, j + kWindow);
        float window[2 * kWindow + 1];
        for (std::int64_t c = lo; c <= hi; ++c) window[c - base] = deviation(at(c));
        auto dev = [&](std::int64_t c) {
            return c >= lo && c <= hi ? window[c - base] : deviation(at(c));
        };
        float d = dev(j);
        if (d == kInf) return d;
        while (j + 1 < e) {
            const float up = dev(j + 1);
            if (!(up >= d)) break;
            ++j;
            d = up;
        }
        while (j - 1 > s) {
            const float down = dev(j - 1);
            if (!(down > d)) break;
            --j;
            d = down;
        }
        // Rounding ripples near the peak can stop the climb a little early; where that could
        // decide the comparison with p, look a few samples further on both sides. (The climb has
        // just found both neighbours no higher, so the look starts two samples away.)
        std::int64_t best = j;
        const bool close = std::fabs(d - p) <= 0.01f * p;
        for (std::int64_t k = 2; close && k <= 3; ++k) {
            for (std::int64_t c : {j - k, j + k}) {
                if (c <= s || c >= e) continue;
                const float dc = dev(c);
                if (dc > d) {
                    d = dc;
                    best = c;
                }
            }
        }
        peak = best;
        share = static_cast<double>(best - s) / static_cast<double>(e - s);
        return d;
    };
    auto exceeds = [&](std::int64_t e) { return maxDeviation(e) > p; };
    // The direction from S to sample c lies within a right angle of the direction to S + 1.
    auto turnedAtMostRightAngle = [&](std::int64_t s0, std::int64_t c) {
        const P2 a = at(s0).p, n = at(s0 + 1).p, b = at(c).p;
        return (b.x - a.x) * (n.x - a.x) + (b.y - a.y) * (n.y - a.y) >= 0;
    };

    while (true) {
        if (s + 1 >= last) {
            emit(at(s).p, at(last).p);
            return;
        }
        std::int64_t e;
        if (exceeds(s + 2)) {
            e = s + 1;
        } else {
            // First exceeding candidate in (lo, hi], lo known not to exceed.
            std::int64_t lo = s + 2, hi = -1;
            // Piece lengths change smoothly along the curve: extrapolate from the last two.
            const std::int64_t guess =
                std::min(last, s + std::max<std::int64_t>(2 * prevLen - prevLen2, 2));
            if (guess > lo && exceeds(guess)) {
                hi = guess;
                for (std::int64_t step = 1;; step *= 2) {
                    const std::int64_t c = hi - step;
                    if (c <= lo) break;
                    if (!exceeds(c)) {
                        lo = c;
                        break;
                    }
                    hi = c;
                }
            } else {
                if (guess > lo) lo = guess;
                for (std::int64_t step = 1; lo < last; step *= 2) {
                    const std::int64_t c = std::min(last, lo + step);
                    if (exceeds(c)) {
                        hi = c;
                        break;
                    }
                    lo = c;
                }
            }
            if (hi < 0) {
                e = last;
            } else {
                while (hi - lo > 1) {
                    const std::int64_t mid = lo + (hi - lo) / 2;
                    (exceeds(mid) ? hi : lo) = mid;
                }
                e = hi - 1;
            }
            // The search holds only while the deviation grows with the candidate, which is sure
            // as long as the chord has turned at most a right angle from S's first neighbour.
            // Past that (round a sharp end of a thin ellipse) a far chord can pass close to the
            // end again: then every candidate is tried in turn, the first too far one decides.
            if (!turnedAtMostRightAngle(s, e == last ? last : e + 1)) {
                e = last;
                for (std::int64_t c = s + 3; c <= last; ++c) {
                    if (exceeds(c)) {
                        e = c - 1;
                        break;
                    }
                }
            }
        }
        emit(at(s).p, at(e).p);
        if (e == last) return;
        if (e + 1 == last) {
            emit(at(e).p, at(last).p);
            return;
        }
        prevLen2 = prevLen;
        prevLen = e - s;
        s = e;
    }
}

double wrapTwoPi(double x) {
    double r = std::fmod(x, kTwoPi);
    if (r < 0) r += kTwoPi;
    if (r >= kTwoPi) r -= kTwoPi;
    return r;
}

}  // namespace

float ChordDeviation(double ax, double ay, double bx, double by, double px, double py) {
    const float fax = static_cast<float>(ax), fay = static_cast<float>(ay);
    const float fbx = static_cast<float>(bx), fby = static_cast<float>(by);
    const float fpx = static_cast<float>(px), fpy = static_cast<float>(py);
    const float dx = fbx - fax, dy = fby - fay;
    return std::fabs(dy * (fpx - fax) - dx * (fpy - fay)) / std::sqrt(dx * dx + dy * dy);
}

bool ellipseAxisAligned(double rotDeg) {
    const double k = std::nearbyint(rotDeg / 90);
    return std::fabs(rotDeg - k * 90) <= 1e-9;
}

bool ellipseAxesSwapped(double rotDeg) {
    if (!ellipseAxisAligned(rotDeg)) return false;
    return std::fmod(std::fabs(std::nearbyint(rotDeg / 90)), 2.0) == 1.0;
}

double ellipticArcSweep(const Vect& v) {
    if (!v.segs) return 360;
    double w = v.clockwise == 0 ? v.segs->endAngle - v.segs->startAngle
                                : v.segs->startAngle - v.segs->endAngle;
    if (!std::isfinite(w)) return std::numeric_limits<double>::quiet_NaN();
    if (w <= 0) {
        w = std::fmod(w, 360.0);
        while (w <= 0) w += 360;
    }
    return w;
}

namespace {

// The curve splits write each piece through `put(start, end)`: into a ring of records on the
// caller's thread, or into plain memory on a worker (the record pool serves one thread only).
template <class Put>
int circleTo(const Vect* figure, SplitSettings& st, Put&& put) {
    if (!figure || figure->type != VECT_CIRC || !st.circle) return -1;
    if (2 * st.precision > figure->r) return -1;
    usePrecision(st);
    const double p = st.precision;
    const double r = figure->r;
    auto sag = [r](int i) { return r - r * std::cos((180 / i) * DEG2RAD); };
    // Beyond 180 pieces the integer half-angle is 0, so no later count can satisfy the search.
    int n = 0;
    for (int i = 3; i <= 180; ++i) {
        if (sag(i) > p && sag(i + 1) <= p) {
            n = i + 1;
            break;
        }
    }
    if (n == 0) return -1;
    const double sigma = 360.0 / n;
    for (int j = 0; j < n; ++j) {
        double t1, t2;
        if (figure->clockwise == 0) {
            t1 = 180 + sigma * j;
            t2 = 180 + sigma * (j + 1);
        } else {
            t1 = 180 - sigma * j;
            t2 = 180 - sigma * (j + 1);
        }
        put(circlePoint(figure->cx, figure->cy, figure->r, t1),
            circlePoint(figure->cx, figure->cy, figure->r, t2));
    }
    return 0;
}

template <class Put>
int arcTo(const Vect* figure, SplitSettings& st, Put&& put) {
    if (!figure || figure->type != VECT_ARC || !st.circle) return -1;
    if (2 * st.precision > figure->r) return -1;
    usePrecision(st);
    const double p = st.precision;
    const double r = figure->r;
    double w = figure->clockwise == 0 ? figure->b - figure->a : figure->a - figure->b;
    if (!std::isfinite(w)) return -1;
    if (w <= 0) {
        // Whole turns are added until the sweep is positive (one turn is not always enough).
        w = std::fmod(w, 360.0);
        while (w <= 0) w += 360;
    }
    int n = 0;
    for (int f = 1; f <= kMaxArcPieces; ++f) {
        if (r - r * std::cos((w / f) * 0.5 * DEG2RAD) <= p) {
            n = f;
            break;
        }
    }
    if (n == 0) return -1;
    const double sigma = w / n;
    const double dir = figure->clockwise == 0 ? 1 : -1;
    for (int i = 0; i < n; ++i) {
        put(circlePoint(figure->cx, figure->cy, r, figure->a + dir * (sigma * i)),
            circlePoint(figure->cx, figure->cy, r, figure->a + dir * (sigma * (i + 1))));
    }
    return 0;
}

template <class Put>
int ellipseTo(const Vect* figure, SplitSettings& st, Put&& put) {
    if (!figure) return -1;
    if (figure->type != VECT_ELLIPSE && figure->type != VECT_EARC) return -1;
    if (!st.ellipse || st.precision >= figure->b) return -1;
    usePrecision(st);
    const float p = st.precision;
    const double a = figure->a, b = figure->b;
    const double t = 2 * a / static_cast<double>(p);
    if (!(a > 0) || !(t > 0) || !(t <= 2 * kMaxHalfSamples)) return -1;
    const auto q = static_cast<std::int64_t>(t);
    const std::int64_t count = t - static_cast<double>(q) > 0 ? 2 * q + 2 : 2 * q;
    const std::int64_t half = count / 2;
    if (half < 1) return -1;

    // Every value of `clockwise` but 0 runs clockwise, as the start point and the written
    // direction take it.
    const bool ccw = figure->clockwise == 0;
    const bool rotLow = figure->rot <= 90;
    const EllipseRing ellipse(a, b, half, ccw, rotLow);
    const std::int64_t m = ellipse.size();

    const double rr = figure->rot * DEG2RAD;
    const double cr = std::cos(rr), sr = std::sin(rr);
    auto place = [&](P2 o) {
        return P2{figure->cx + cr * o.x - sr * o.y, figure->cy + sr * o.x + cr * o.y};
    };

    const bool arc = figure->type == VECT_EARC && figure->segs;
    if (!arc) {
        auto at = [&](std::int64_t k) { return ellipse.at(k); };
        greedyChords(at, m, p, [&](P2 i, P2 j) { put(place(i), place(j)); });
        return 0;
    }

    // An elliptic arc: its exact start and end, and between them the samples of the whole
    // ellipse that lie strictly inside the arc, in running order.
    const double w = ellipticArcSweep(*figure);
    if (!(w <= kMaxArcSweep)) return -1;
    const double dir = ccw ? 1 : -1;
    const double ts = figure->segs->startAngle * DEG2RAD, te = figure->segs->endAngle * DEG2RAD;
    const P2 start{a * std::cos(ts), b * std::sin(ts)};
    const P2 end{a * std::cos(te), b * std::sin(te)};

    auto angleOf = [&](P2 o) { return std::atan2(o.y / b, o.x / a); };
    const double theta0 = angleOf(ellipse.at(0));
    // Angle of a sample along the run from sample 0, continued over whole turns.
    auto along = [&](std::int64_t k) {
        const std::int64_t turns = k / m, r = k % m;
        const double within = r == 0 ? 0 : wrapTwoPi(dir * (angleOf(ellipse.at(r)) - theta0));
        return within + kTwoPi * static_cast<double>(turns);
    };
    const double from = wrapTwoPi(dir * (ts - theta0));
    double sweep = w * DEG2RAD;
    // The end point's own angle decides where the arc stops, unless the sweep is a whole turn.
    const double endAlong = wrapTwoPi(dir * (te - ts));
    if (std::fabs(endAlong - sweep) < 1e-6) sweep = endAlong;
    const double to = from + sweep;

    auto firstAbove = [&](double limit, bool inclusive, std::int64_t lo, std::int64_t hi) {
        // Smallest k in [lo, hi] whose angle passes `limit`; the angles grow with k.
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            const double v = along(mid);
            if (inclusive ? v >= limit : v > limit) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    const std::int64_t turns = static_cast<std::int64_t>(to / kTwoPi) + 1;
    const std::int64_t kFirst = firstAbove(from, false, 0, m);
    const std::int64_t kEnd = firstAbove(to, true, kFirst, m * (turns + 1));
    const std::int64_t inside = std::max<std::int64_t>(0, kEnd - kFirst);
    const std::int64_t last = inside + 1;

    auto at = [&](std::int64_t i) {
        if (i <= 0) return start;
        if (i >= last) return end;
        return ellipse.at((kFirst + i - 1) % m);
    };
    greedyChords(at, last, p, [&](P2 i, P2 j) { put(place(i), place(j)); });
    return 0;
}

}  // namespace

int SplitCircle(Vect* pieces, const Vect* figure, SplitSettings& st) {
    if (!pieces) return -1;
    PieceRing<Vect> ring(pieces);
    return circleTo(figure, st, [&](P2 s, P2 e) { putVect(ring, s, e); });
}

int SplitArc(Vect* pieces, const Vect* figure, SplitSettings& st) {
    if (!pieces) return -1;
    PieceRing<Vect> ring(pieces);
    return arcTo(figure, st, [&](P2 s, P2 e) { putVect(ring, s, e); });
}

int SplitEllipse(const Vect* figure, SplitSettings& st, Vect* pieces) {
    if (!pieces) return -1;
    PieceRing<Vect> ring(pieces);
    return ellipseTo(figure, st, [&](P2 s, P2 e) { putVect(ring, s, e); });
}

int SplitCurve(const Vect& figure, SplitSettings& st, std::vector<SplitPiece>& pieces) {
    auto put = [&](P2 s, P2 e) { pieces.push_back({s.x, s.y, e.x, e.y}); };
    switch (figure.type) {
        case VECT_CIRC:
            return circleTo(&figure, st, put);
        case VECT_ARC:
            return arcTo(&figure, st, put);
        case VECT_ELLIPSE:
        case VECT_EARC:
            return ellipseTo(&figure, st, put);
        default:
            return -1;
    }
}

namespace {

struct Piece {
    P2 s, e;
};

// Thins a chain of straight pieces: consecutive pieces are merged while the end points they pass
// stay within p of the merged chord.
void simplifyPieces(const std::vector<Piece>& segs, float p, PieceRing<Seg>& out) {
    const std::size_t n = segs.size();
    if (n == 0) return;
    if (n == 1) {
        putSeg(out, segs[0].s, segs[0].e);
        return;
    }
    std::size_t i = 0;
    while (true) {
        const Piece& a = segs[i];
        if (i + 1 == n) {
            putSeg(out, a.s, a.e);
            return;
        }
        if (deviation(a.s, segs[i + 1].e, a.e) >= p) {
            putSeg(out, a.s, a.e);
            ++i;
            continue;
        }
        std::size_t cand = i + 1;
        float worst = 0;
        while (cand + 1 < n) {
            const std::size_t e = cand + 1;
            for (std::size_t j = i; j < e; ++j) {
                const float d = deviation(a.s, segs[e].e, segs[j].e);
                if (d > worst) worst = d;
            }
            if (worst > p) break;
            cand = e;
        }
        putSeg(out, a.s, segs[cand].e);
        if (cand + 1 == n) return;
        i = cand + 1;
    }
}

std::vector<Piece> ringPieces(const Seg* first) {
    std::vector<Piece> out;
    forEachMember(first, [&](const Seg& g) {
        out.push_back({{g.startX, g.startY}, {g.endX, g.endY}});
    });
    return out;
}

}  // namespace

int SimplifyPolyline(Seg* pieces, Vect* figure, SplitSettings& st) {
    if (!figure || !pieces || figure->type != VECT_LINE || figure->pathFlag != PATH_CUT) return -1;
    if (!figure->segs) return -1;
    usePrecision(st);
    PieceRing<Seg> out(pieces);
    simplifyPieces(ringPieces(figure->segs), st.precision, out);
    return 0;
}

int FlattenBezier(SplitSettings& st, Vect* figure, Seg* pieces) {
    if (!figure || !pieces || figure->type != VECT_BEZIER || !figure->segs) return -1;
    usePrecision(st);
    const std::vector<Piece> segs = ringPieces(figure->segs);
    std::vector<Piece> work;
    if (segs.size() % 3 != 0) {
        P2 prev = segs.front().s;
        for (const Piece& g : segs) {
            work.push_back({prev, g.e});
            prev = g.e;
        }
    } else {
        for (std::size_t i = 0; i < segs.size(); i += 3) {
            const P2 p0 = segs[i].s, p1 = segs[i].e, p2 = segs[i + 1].e, p3 = segs[i + 2].e;
            const double legs = std::fabs(p3.x - p2.x) + std::fabs(p1.x - p0.x) +
                                std::fabs(p3.y - p2.y) + std::fabs(p1.y - p0.y);
            const int c = legs >= 50 ? 50 : legs >= 8 ? static_cast<int>(legs) : 8;
            const float x0 = static_cast<float>(p0.x), y0 = static_cast<float>(p0.y);
            const float x1 = static_cast<float>(p1.x), y1 = static_cast<float>(p1.y);
            const float x2 = static_cast<float>(p2.x), y2 = static_cast<float>(p2.y);
            const float x3 = static_cast<float>(p3.x), y3 = static_cast<float>(p3.y);
            auto eval = [](float q0, float q1, float q2, float q3, float t) {
                return q0 + 3.0f * (q1 - q0) * t + 3.0f * (q2 - 2.0f * q1 + q0) * (t * t) +
                       (q3 - q0 + 3.0f * (q1 - q2)) * (t * t * t);
            };
            P2 prev{};
            for (int j = 0; j < c; ++j) {
                const float t = static_cast<float>(j) / static_cast<float>(c - 1);
                const P2 cur{eval(x0, x1, x2, x3, t), eval(y0, y1, y2, y3, t)};
                if (j > 0) work.push_back({prev, cur});
                prev = cur;
            }
        }
    }
    PieceRing<Seg> out(pieces);
    simplifyPieces(work, st.precision, out);
    return 0;
}

}  // namespace pv

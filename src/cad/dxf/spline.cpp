#include "spline.h"

#include <algorithm>
#include <cmath>

namespace cad::dxf {

namespace {

// A control point in homogeneous form (w·x, w·y, w·z, w).
struct H {
    double x = 0, y = 0, z = 0, w = 1;
};
H lerp(const H& a, const H& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
            a.w + (b.w - a.w) * t};
}
V3 cart(const H& h) {
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

constexpr int kMaxDegree = 11;
constexpr int kMaxDepth = 10;
constexpr int kMaxPieces = 200000;  // per spline, so that no input makes the reader crawl

std::vector<double> clampedUniform(int count, int p) {
    std::vector<double> t;
    int spans = count - p;
    for (int i = 0; i <= p; ++i) t.push_back(0);
    for (int i = 1; i < spans; ++i) t.push_back(static_cast<double>(i) / spans);
    for (int i = 0; i <= p; ++i) t.push_back(1);
    return t;
}

void appendCubic(std::vector<V3>& out, V3 c0, V3 c1, V3 c2, V3 c3) {
    if (out.empty()) out.push_back(c0);
    out.push_back(c1);
    out.push_back(c2);
    out.push_back(c3);
}

// Value of the spline's polar form at (u[0] … u[p-1]) on span k: de Boor's scheme with a
// different parameter on each level, that is, the knots u inserted one after the other.
H blossom(const std::vector<H>& P, const std::vector<double>& t, int p, int k, const double* u) {
    H d[kMaxDegree + 1];
    for (int j = 0; j <= p; ++j) d[j] = P[k - p + j];
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            int i = k - p + j;
            double den = t[i + p + 1 - r] - t[i];
            double alpha = den > 0 ? (u[r - 1] - t[i]) / den : 0.0;
            d[j] = lerp(d[j - 1], d[j], alpha);
        }
    }
    return d[p];
}

struct Approximator {
    double tolerance;
    std::vector<V3>& out;
    int pieces = 0;

    static H eval(const std::vector<H>& b, double t) {
        std::vector<H> d(b);
        for (std::size_t r = 1; r < d.size(); ++r)
            for (std::size_t j = 0; j + r < d.size(); ++j) d[j] = lerp(d[j], d[j + 1], t);
        return d[0];
    }

    void split(const std::vector<H>& b, std::vector<H>& left, std::vector<H>& right) {
        std::size_t n = b.size();
        std::vector<H> d(b);
        left.resize(n);
        right.resize(n);
        left[0] = d[0];
        right[n - 1] = d[n - 1];
        for (std::size_t r = 1; r < n; ++r) {
            for (std::size_t j = 0; j + r < n; ++j) d[j] = lerp(d[j], d[j + 1], 0.5);
            left[r] = d[0];
            right[n - 1 - r] = d[n - 1 - r];
        }
    }

    // A Bezier of any degree, rational or not, as cubics that stay within the tolerance.
    void run(const std::vector<H>& b, int depth) {
        int p = static_cast<int>(b.size()) - 1;
        V3 p0 = cart(b[0]), p3 = cart(b[p]);
        V3 d0 = (cart(b[1]) - p0) * (p * b[1].w / b[0].w);
        V3 d1 = (p3 - cart(b[p - 1])) * (p * b[p - 1].w / b[p].w);
        V3 c1 = p0 + d0 * (1.0 / 3), c2 = p3 - d1 * (1.0 / 3);
        if (depth < kMaxDepth && pieces < kMaxPieces) {
            double err = 0;
            for (int i = 1; i < 8; ++i) {
                double t = i / 8.0, s = 1 - t;
                V3 c = p0 * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) +
                       p3 * (t * t * t);
                err = std::max(err, length(c - cart(eval(b, t))));
            }
            if (!(err <= tolerance)) {
                std::vector<H> l, r;
                split(b, l, r);
                run(l, depth + 1);
                run(r, depth + 1);
                return;
            }
        }
        ++pieces;
        if (!out.empty()) p0 = out.back();
        appendCubic(out, p0, c1, c2, p3);
    }
};

// Direction of the curve at an end of the fit points, as CAD programs estimate it when the file
// gives none: the five-point rule over the chords, with the chords beyond the ends extrapolated
// linearly (d[-1], d[0] before the start, d[n], d[n+1] after the end, d[i] = q[i] - q[i-1]).
// `atStart` picks the end.
V3 estimateTangent(const std::vector<V3>& q, bool atStart) {
    std::size_t n = q.size();  // at least 2
    if (n < 3) return q[1] - q[0];
    auto d = [&](long i) -> V3 {  // i from -1 to n + 1
        auto inner = [&](long k) { return q[k] - q[k - 1]; };
        long last = static_cast<long>(n) - 1;
        if (i >= 1 && i <= last) return inner(i);
        V3 d0 = inner(1) * 2 - inner(2);
        if (i == 0) return d0;
        if (i == -1) return d0 * 2 - inner(1);
        V3 dn = inner(last) * 2 - inner(last - 1);
        if (i == last + 1) return dn;
        return dn * 2 - inner(last);  // last + 2
    };
    long k = atStart ? 0 : static_cast<long>(n) - 1;
    double v1 = length(cross(d(k - 1), d(k)));
    double v2 = length(cross(d(k + 1), d(k + 2)));
    double alpha = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
    return d(k) * (1 - alpha) + d(k + 1) * alpha;
}

// Cubic curve through the fit points (chord-length parameter, second derivative continuous),
// with the end tangents of the file or, where it gives none, estimated ones; the derivative at
// an end is the unit tangent (per unit of chord length).
bool interpolate(const SplineData& s, std::vector<V3>& out) {
    std::vector<V3> q;
    for (const V3& p : s.fit) {
        if (!finite(p)) return false;
        if (q.empty() || length(p - q.back()) > 1e-12) q.push_back(p);
    }
    if (s.closed && q.size() > 2 && length(q.front() - q.back()) > 1e-12) q.push_back(q.front());
    if (q.size() < 2) return false;
    std::size_t n = q.size() - 1;
    std::vector<double> h(n);
    for (std::size_t i = 0; i < n; ++i) h[i] = length(q[i + 1] - q[i]);
    auto unit = [](V3 v) {
        double l = length(v);
        return l > 0 && std::isfinite(l) ? v * (1.0 / l) : V3{};
    };
    bool given0 = s.hasStartTangent && length(s.startTangent) > 0 && finite(s.startTangent);
    bool given1 = s.hasEndTangent && length(s.endTangent) > 0 && finite(s.endTangent);
    V3 start = unit(given0 ? s.startTangent : estimateTangent(q, true));
    V3 end = unit(given1 ? s.endTangent : estimateTangent(q, false));
    // A direction that cannot be had (all points on one spot) leaves that end free.
    bool t0 = length(start) > 0, t1 = length(end) > 0;
    // Tridiagonal system for the derivatives D_i: sub[i]·D[i-1] + diag[i]·D[i] + sup[i]·D[i+1]
    // = rhs[i].
    std::vector<double> sub(n + 1), diag(n + 1), sup(n + 1);
    std::vector<V3> rhs(n + 1);
    if (t0) {
        diag[0] = 1;
        rhs[0] = start;
    } else {
        diag[0] = 2, sup[0] = 1;
        rhs[0] = (q[1] - q[0]) * (3 / h[0]);
    }
    for (std::size_t i = 1; i < n; ++i) {
        sub[i] = h[i];
        diag[i] = 2 * (h[i - 1] + h[i]);
        sup[i] = h[i - 1];
        rhs[i] =
            (q[i] - q[i - 1]) * (3 * h[i] / h[i - 1]) + (q[i + 1] - q[i]) * (3 * h[i - 1] / h[i]);
    }
    if (t1) {
        diag[n] = 1;
        rhs[n] = end;
    } else {
        sub[n] = 1, diag[n] = 2;
        rhs[n] = (q[n] - q[n - 1]) * (3 / h[n - 1]);
    }
    for (std::size_t i = 1; i <= n; ++i) {
        double m = sub[i] / diag[i - 1];
        diag[i] -= m * sup[i - 1];
        rhs[i] = rhs[i] - rhs[i - 1] * m;
    }
    std::vector<V3> d(n + 1);
    d[n] = rhs[n] * (1 / diag[n]);
    for (std::size_t i = n; i-- > 0;) d[i] = (rhs[i] - d[i + 1] * sup[i]) * (1 / diag[i]);
    out.clear();
    for (std::size_t i = 0; i < n; ++i)
        appendCubic(out, q[i], q[i] + d[i] * (h[i] / 3), q[i + 1] - d[i + 1] * (h[i] / 3),
                    q[i + 1]);
    for (const V3& p : out)
        if (!finite(p)) return false;
    return true;
}

}  // namespace

bool splineToBezier(const SplineData& s, double tolerance, std::vector<V3>& out) {
    out.clear();
    int count = static_cast<int>(s.control.size());
    if (count < 2) return interpolate(s, out);
    for (const V3& p : s.control)
        if (!finite(p)) return false;
    int p = s.degree;
    if (p < 1 || p > kMaxDegree) return false;
    std::vector<double> t = s.knots;
    bool knotsOk = static_cast<int>(t.size()) == count + p + 1;
    for (std::size_t i = 0; knotsOk && i < t.size(); ++i)
        if (!std::isfinite(t[i]) || (i > 0 && t[i] < t[i - 1])) knotsOk = false;
    if (count <= p) {
        p = count - 1;
        knotsOk = false;
    }
    if (!knotsOk) t = clampedUniform(count, p);

    bool rational = static_cast<int>(s.weights.size()) == count;
    for (std::size_t i = 0; rational && i < s.weights.size(); ++i)
        if (!(s.weights[i] > 0) || !std::isfinite(s.weights[i])) rational = false;
    if (rational)
        rational = std::any_of(s.weights.begin(), s.weights.end(),
                               [&](double w) { return w != s.weights[0]; });
    std::vector<H> P(count);
    for (int i = 0; i < count; ++i) {
        double w = rational ? s.weights[i] : 1.0;
        P[i] = {s.control[i].x * w, s.control[i].y * w, s.control[i].z * w, w};
    }

    Approximator approx{tolerance > 1e-9 ? tolerance : 1e-9, out};
    double u[kMaxDegree];
    std::vector<H> bez(p + 1);
    for (int k = p; k < count; ++k) {
        double a = t[k], b = t[k + 1];
        if (!(a < b)) continue;
        for (int j = 0; j <= p; ++j) {
            for (int i = 0; i < p; ++i) u[i] = i < p - j ? a : b;
            bez[j] = blossom(P, t, p, k, u);
        }
        if (!rational && p <= 3) {
            V3 c0 = cart(bez[0]), c3 = cart(bez[p]);
            if (!out.empty()) c0 = out.back();
            if (p == 1) {
                appendCubic(out, c0, c0 + (c3 - c0) * (1.0 / 3), c0 + (c3 - c0) * (2.0 / 3), c3);
            } else if (p == 2) {
                V3 m = cart(bez[1]);
                appendCubic(out, c0, c0 + (m - c0) * (2.0 / 3), c3 + (m - c3) * (2.0 / 3), c3);
            } else {
                appendCubic(out, c0, cart(bez[1]), cart(bez[2]), c3);
            }
        } else {
            approx.run(bez, 0);
        }
    }
    if (out.size() < 4) {
        out.clear();
        return false;
    }
    for (const V3& q : out)
        if (!finite(q)) {
            out.clear();
            return false;
        }
    return true;
}

}  // namespace cad::dxf

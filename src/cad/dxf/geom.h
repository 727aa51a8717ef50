// Small geometry of the DXF reader: 3-D points, affine maps, object coordinate systems.
#pragma once

#include <cmath>

namespace cad::dxf {

// The program's degree-to-radian factor: its own conversion back uses the same constant, so the
// degree values it reads from our angles are the ones we meant.
inline constexpr double kLibPi = 3.1415926;
inline constexpr double kDegToLib = kLibPi / 180.0;
inline constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(V3 a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
inline bool finite(V3 a) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

struct P2 {
    double x = 0, y = 0;
};

// Affine map of 3-D space; points come out projected on the drawing plane (x, y).
struct Xform {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    V3 point(V3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
    }
    V3 vector(V3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    P2 flat(V3 p) const {
        V3 q = point(p);
        return {q.x, q.y};
    }
    P2 flatVector(V3 v) const {
        V3 q = vector(v);
        return {q.x, q.y};
    }
    // this ∘ o: first o, then this.
    Xform operator*(const Xform& o) const {
        Xform r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                double s = j == 3 ? m[i][3] : 0.0;
                for (int k = 0; k < 3; ++k) s += m[i][k] * o.m[k][j];
                r.m[i][j] = s;
            }
        }
        return r;
    }
    static Xform translate(V3 t) {
        Xform r;
        r.m[0][3] = t.x;
        r.m[1][3] = t.y;
        r.m[2][3] = t.z;
        return r;
    }
    static Xform scale(double sx, double sy, double sz) {
        Xform r;
        r.m[0][0] = sx;
        r.m[1][1] = sy;
        r.m[2][2] = sz;
        return r;
    }
    static Xform rotateZ(double radians) {
        Xform r;
        double c = std::cos(radians), s = std::sin(radians);
        r.m[0][0] = c;
        r.m[0][1] = -s;
        r.m[1][0] = s;
        r.m[1][1] = c;
        return r;
    }
};

// The object coordinate system of an entity with extrusion direction `n` (the "arbitrary axis"
// rule of the format): maps object coordinates to world coordinates. (0, 0, 1) is the identity,
// (0, 0, -1) mirrors x.
inline Xform objectSystem(V3 n) {
    double len = length(n);
    if (!(len > 1e-12) || !finite(n)) return Xform{};
    n = n * (1.0 / len);
    if (std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && n.z > 0) return Xform{};
    V3 ax = (std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64) ? cross(V3{0, 1, 0}, n)
                                                                     : cross(V3{0, 0, 1}, n);
    ax = ax * (1.0 / length(ax));
    V3 ay = cross(n, ax);
    ay = ay * (1.0 / length(ay));
    Xform r;
    r.m[0][0] = ax.x, r.m[1][0] = ax.y, r.m[2][0] = ax.z;
    r.m[0][1] = ay.x, r.m[1][1] = ay.y, r.m[2][1] = ay.z;
    r.m[0][2] = n.x, r.m[1][2] = n.y, r.m[2][2] = n.z;
    return r;
}

}  // namespace cad::dxf

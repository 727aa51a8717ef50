// Curve splitting shared by every generator: circles, arcs and ellipses into straight pieces,
// polylines and curves thinned within the precision. Each answers 0 with the pieces in the ring
// whose first (empty) item the caller provides, or -1 when the figure stays unsplit. The caller
// frees the ring with Plotvane_DeleteChain.
#pragma once

#include <vector>

#include "cad/records.h"

namespace pv {

struct SplitSettings {
    float precision = 0.01f;  // p; 0 is replaced by 0.01 at the moment of use
    bool circle = false;      // split circles and circular arcs
    bool ellipse = false;     // split ellipses and elliptic arcs
};

// Vect pieces: type VECT_LINE, pathFlag PATH_CUT, start in (a, b), end in (cx, cy).
int SplitCircle(Vect* pieces, const Vect* figure, SplitSettings& settings);
int SplitArc(Vect* pieces, const Vect* figure, SplitSettings& settings);
int SplitEllipse(const Vect* figure, SplitSettings& settings, Vect* pieces);
// A straight piece in plain memory: start (sx, sy), end (ex, ey).
struct SplitPiece {
    double sx = 0, sy = 0, ex = 0, ey = 0;
};
// Any of the three above by the figure's type (circle, arc, ellipse or elliptic arc), its pieces
// appended to `pieces` instead of a ring: the same pieces and the same answer. Takes nothing from
// the record pool, so it may run on any thread.
int SplitCurve(const Vect& figure, SplitSettings& settings, std::vector<SplitPiece>& pieces);

// Seg pieces: start in (startX, startY), end in (endX, endY).
int SimplifyPolyline(Seg* pieces, Vect* figure, SplitSettings& settings);
int FlattenBezier(SplitSettings& settings, Vect* figure, Seg* pieces);

// Distance of (px, py) from the infinite line through A and B, in 32-bit floats. A zero-length
// chord gives NaN or infinity.
float ChordDeviation(double ax, double ay, double bx, double by, double px, double py);

// True when `rotDeg` is a whole multiple of 90 degrees (within 1e-9): only such ellipses can be
// written with the controller's ellipse command, which has no rotation.
bool ellipseAxisAligned(double rotDeg);
// True when an axis-aligned ellipse has its A axis vertical (rot = 90 or 270 modulo 360), so that
// the ellipse command takes the radii as (b, a).
bool ellipseAxesSwapped(double rotDeg);

// Sweep of an elliptic arc in degrees along its direction: clockwise 0 runs from startAngle up to
// endAngle, any other value down; a sweep at or below 0 gets whole turns added. NaN when the
// angles are not finite.
double ellipticArcSweep(const Vect& earc);

// Largest sweep (degrees) of an elliptic arc that is cut or written: ten thousand turns. A drawing
// text may hold any angles; one that asks for more turns is refused rather than written as
// millions of pieces.
inline constexpr double kMaxArcSweep = 360.0 * 10000;

}  // namespace pv

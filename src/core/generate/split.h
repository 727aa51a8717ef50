// Curve splitting shared by every generator: circles, arcs and ellipses into straight pieces,
// polylines and curves thinned within the precision. Each answers 0 with the pieces in the ring
// whose first (empty) item the caller provides, or -1 when the figure stays unsplit. The caller
// frees the ring with Plotvane_DeleteChain.
#pragma once

#include "cad/records.h"

namespace pv {

struct SplitSettings {
    float precision = 0.01f;  // p; 0 is replaced by 0.01 at the moment of use
    bool circle = false;      // split circles and circular arcs
    bool ellipse = false;     // split ellipses and elliptic arcs
};

// The settings in force (segPrecision, splitCircle, splitEllipse).
SplitSettings currentSplitSettings();

// Vect pieces: type VECT_LINE, pathFlag PATH_CUT, start in (a, b), end in (cx, cy).
int SplitCircle(Vect* pieces, const Vect* figure, SplitSettings& settings);
int SplitArc(Vect* pieces, const Vect* figure, SplitSettings& settings);
int SplitEllipse(const Vect* figure, SplitSettings& settings, Vect* pieces);
// Seg pieces: start in (startX, startY), end in (endX, endY).
int SimplifyPolyline(Seg* pieces, Vect* figure, SplitSettings& settings);
int FlattenBezier(SplitSettings& settings, Vect* figure, Seg* pieces);

}  // namespace pv

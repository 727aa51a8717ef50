// "Optimise order": reorders the figures of every group so that the tool travels less.
//
// The import's nearest-neighbour order stays the default; this runs on demand (a menu command,
// `plotvane-cli convert --optimise`) on the drawing as it is. Within each group:
//   - inside first, always: a figure lying inside a closed contour comes before that contour
//     (holes and engravings before the outline that frees the part), nested to any depth;
//   - open polylines and curves may be run backwards; closed polylines may start at any vertex,
//     chosen nearest to where the tool comes from; arcs, circles and ellipses keep their own
//     start and direction;
//   - the tour is built by nearest neighbour under those rules and improved by 2-opt and Or-opt
//     moves over near neighbours, for a fixed number of passes, so that one drawing always gives
//     the same bytes.
// Jumps are rebuilt, figures renumbered in their new order (the path-order dialog lists them so),
// and the drawing text is written again. Groups keep their order; each group starts where the
// one before it ended.
#pragma once

#include "document/doc.h"
#include "base/ports.h"

namespace pv {

// Length of the tool's travel (moves without work) through the drawing as the programs walk it:
// from (0, 0) to every figure's start, through the groups from groups.next.
double travelLength(CDezavaduvuDoc& doc);

struct OptimiseOptions {
    int passes = 6;  // improvement passes at most (each stops early when nothing improves)
};

struct OptimiseResult {
    double before = 0, after = 0;  // travel lengths
    bool changed = false;          // false when there was nothing to reorder
};

// Reorders the figures of every group of doc.groups as above and rewrites the drawing text.
// When the drawing came from an import (not a pvn file), the import's groups follow, so that a
// later import or path order keeps the new order. A drawing whose text cannot be written (a
// number out of range) is left as it was.
OptimiseResult optimiseOrder(CDezavaduvuDoc& doc, const OptimiseOptions& options = {});

// The menu command: optimises the drawing, shows the travel before and after in the status bar's
// first pane and asks for a repaint. Nothing happens on an empty drawing.
void optimiseCommand(CDezavaduvuDoc& doc, Ui& ui);

// The status text of a result, in the language in force.
std::string optimiseStatusText(const OptimiseResult& result, bool chinese);

}  // namespace pv

// The drawing's state and the import's state, parts of the program state (base/workspace.h).
#pragma once

#include <string>

namespace pv {

struct Extents {
    double minX = 9999999, maxX = -9999999, minY = 9999999, maxY = -9999999;

    void reset() { *this = Extents{}; }
    void extend(double x1, double x2, double y1, double y2) {
        if (x1 > maxX) maxX = x1;
        if (x2 > maxX) maxX = x2;
        if (x1 < minX) minX = x1;
        if (x2 < minX) minX = x2;
        if (y1 > maxY) maxY = y1;
        if (y2 > maxY) maxY = y2;
        if (y1 < minY) minY = y1;
        if (y2 < minY) minY = y2;
    }
};

struct DrawingState {
    Extents extents;
    std::string docText;     // the current drawing as pvn text
    std::string savedText;   // the pvn text as last opened or saved
    std::string sourceKind;  // "pvn", "dxf", "PLT", "ai", "svg" or empty
    std::string sourcePath;  // full path of the last imported or opened file
    double zeroX = 0, zeroY = 0;

    void reset() { *this = DrawingState{}; }
    bool modified() const { return docText != savedText; }
};

struct ImportState {
    int groupCount = 0;     // groups loaded; 0 when nothing is loaded
    int groupNumber = 0;    // last DXF group number given
    int orderPasses = 0;    // completed nearest-neighbour picks
    double orderX = 0, orderY = 0;  // DXF: end of the last figure placed
    double placeX = 0, placeY = 0;  // DXF: start of the figure being placed; PLT/AI: last end
    int figureCount = 0;    // figures placed in the current group
    int importFilter = 0;   // filter last chosen in the import dialog (0..4)

    void reset() { *this = ImportState{}; }
};

}  // namespace pv

// Replays the records of a Bin image (32-bit floats laid out by a Bin format) into the path the
// machine would follow: straight moves, circles given by their centre or by three points, and
// three-point arcs, each marked with the state of the outputs. Used to check that the data
// describes the drawing.
#pragma once

#include <string>
#include <vector>

namespace controller {

// What the replay needs to know of a layout. Positions are indexes inside a record; -1 means the
// field is absent.
struct BinTraceLayout {
    bool singleArray = true;  // records one after another; else one array per record field
    int headerLen = 0;
    int recordLen = 0;     // values per record (single array) or number of arrays
    int arrayLen = 0;      // length of each array (multi-array)
    int recordCount = -1;  // records to replay; -1: all a single-array image holds
    // Relative coordinates: every record after the first is an offset from the tool position
    // (the first one places the tool absolutely).
    bool absolute = true;

    int codeLoc = 0;
    int lineXLoc = -1, lineYLoc = -1;
    int pointXLoc = -1, pointYLoc = -1;                    // through, middle and end points
    int centreXLoc = -1, centreYLoc = -1, radiusLoc = -1;  // circles by their centre
    int outputStateLoc = -1;  // 1 on, 0 off; decides when switching on and off share a code

    int lineCode = 0, cwCode = 0, ccwCode = 0, middleCode = 0, arcEndCode = 0;
    int openCode = 0, closeCode = 0;
};

struct TracePoint {
    double x = 0, y = 0;
};

struct TraceMove {
    enum class Kind { Line, Arc, Circle };
    Kind kind = Kind::Line;
    TracePoint from, to;  // a circle ends where it starts
    TracePoint centre;    // arcs and circles
    bool ccw = true;      // arcs and circles: counter-clockwise
    bool toolOn = false;  // outputs switched on during the move
};

struct BinTrace {
    std::vector<TraceMove> moves;
    std::vector<std::string> faults;  // records that could not be replayed, with the reason
    TracePoint start;                 // where the first record put the tool
};

BinTrace traceBin(const std::vector<float>& data, const BinTraceLayout& layout);

// Points along a move, the first at its start, none further apart than `step` along it.
std::vector<TracePoint> sampleMove(const TraceMove& move, double step);

}  // namespace controller

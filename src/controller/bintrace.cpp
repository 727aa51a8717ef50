/*
 * Replays Bin data, given as a float array, as a path. traceBin reads a code from each record and
 * turns line, middle-point, arc-end, circle and output records into TraceMoves that carry the tool
 * state, collecting a fault per bad record. sampleMove turns one move into points at a chosen
 * step. The layout places fields either as back-to-back records after a header (singleArray) or as
 * one array of arrayLen per field. Between records the trace carries the tool position, whether it
 * has been placed, whether the tool is on and a pending middle point.
 */
#include "controller/bintrace.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace controller {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Centre of the circle through three points; nothing when they are (nearly) on one line.
std::optional<TracePoint> circleCentre(TracePoint a, TracePoint b, TracePoint c) {
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12) return std::nullopt;
    const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    return TracePoint{(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                      (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
}

// The sign of the cross product of ab and bc: positive means a counter-clockwise turn when y
// points up.
bool turnsLeft(TracePoint a, TracePoint b, TracePoint c) {
    return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) > 0;
}

}  // namespace

BinTrace traceBin(const std::vector<float>& data, const BinTraceLayout& l) {
    BinTrace trace;
    // A negative record count means the count is derived from the data size. For example,
    // singleArray with 105 floats, headerLen 4 and recordLen 5 gives (105-4-1)/5 = 20 records; any
    // other layout gives 0.
    long long count = l.recordCount;
    if (count < 0) {
        count = l.singleArray && l.recordLen > 0
                    ? (static_cast<long long>(data.size()) - l.headerLen - 1) / l.recordLen
                    : 0;
    }
    TracePoint pos;
    bool placed = false;
    bool toolOn = false;
    std::optional<TracePoint> middle;

    for (long long k = 0; k < count; ++k) {
        // In the singleArray layout the index is header + recordLen*k + p, and in the other layout
        // it is header + p*arrayLen + k. For example, header 4, arrayLen 100, field 2 and record 7
        // give 211. A field outside 0..recordLen-1, or an index outside the data, yields false.
        auto value = [&](int p, double& out) {
            if (p < 0 || p >= l.recordLen) return false;
            long long i = l.singleArray ? l.headerLen + static_cast<long long>(l.recordLen) * k + p
                                        : l.headerLen + static_cast<long long>(p) * l.arrayLen + k;
            if (i < 0 || i >= static_cast<long long>(data.size())) return false;
            out = data[static_cast<std::size_t>(i)];
            return true;
        };
        auto fault = [&](const std::string& why) {
            trace.faults.push_back("record " + std::to_string(k) + ": " + why);
        };
        // A point field pair: absolute, or an offset from the tool once it has been placed.
        auto point = [&](int xLoc, int yLoc, TracePoint& out) {
            double x = 0, y = 0;
            if (!value(xLoc, x) || !value(yLoc, y)) return false;
            // In the relative layout the first point is still taken as absolute, because there is
            // no position to offset it from yet.
            out = (l.absolute || !placed) ? TracePoint{x, y} : TracePoint{pos.x + x, pos.y + y};
            return true;
        };
        double codeValue = 0;
        // A record whose code lies outside the data stops the trace; later records are not read.
        if (!value(l.codeLoc, codeValue)) {
            fault("outside the image");
            break;
        }
        // The float code is truncated toward zero before it is compared with the layout's codes.
        const int code = static_cast<int>(codeValue);

        if (code == l.lineCode) {
            TracePoint to;
            if (!point(l.lineXLoc, l.lineYLoc, to)) {
                fault("straight move without coordinates");
                continue;
            }
            // The first line record only places the tool and sets trace.start; a move is recorded
            // only once the tool has a position.
            if (placed)
                trace.moves.push_back({TraceMove::Kind::Line, pos, to, {}, true, toolOn});
            else
                trace.start = to;
            pos = to;
            placed = true;
        } else if (code == l.middleCode) {
            TracePoint m;
            if (!point(l.pointXLoc, l.pointYLoc, m))
                fault("middle point without coordinates");
            else
                middle = m;
        } else if (middle && (code == l.arcEndCode || code == l.cwCode || code == l.ccwCode)) {
            // Three points: an arc to the end point, or the whole circle through them.
            TracePoint end;
            if (!point(l.pointXLoc, l.pointYLoc, end)) {
                fault("end point without coordinates");
                middle.reset();
                continue;
            }
            std::optional<TracePoint> c = circleCentre(pos, *middle, end);
            if (!c) {
                fault("three points on one line");
            } else if (code == l.arcEndCode) {
                trace.moves.push_back(
                    {TraceMove::Kind::Arc, pos, end, *c, turnsLeft(pos, *middle, end), toolOn});
                pos = end;
            } else {
                trace.moves.push_back(
                    {TraceMove::Kind::Circle, pos, pos, *c, turnsLeft(pos, *middle, end), toolOn});
            }
            // The middle point is consumed whether an arc was made or the points were found to be
            // on one line.
            middle.reset();
        } else if (code == l.cwCode || code == l.ccwCode) {
            TracePoint c;
            if (!point(l.centreXLoc, l.centreYLoc, c)) {
                fault("circle without centre");
                continue;
            }
            // When cw and ccw share one code, the direction cannot be told, so the move is
            // skipped.
            if (l.cwCode == l.ccwCode) {
                fault("circle direction cannot be told");
                continue;
            }
            double r = 0;
            // The radius is checked only when its field exists, with a tolerance of 1e-3*(1+|r|);
            // for r = 10 that is 0.011.
            if (value(l.radiusLoc, r) &&
                std::fabs(std::hypot(pos.x - c.x, pos.y - c.y) - r) > 1e-3 * (1 + std::fabs(r)))
                fault("radius does not match the tool position");
            trace.moves.push_back(
                {TraceMove::Kind::Circle, pos, pos, c, code == l.ccwCode, toolOn});
        } else if (code == l.openCode || code == l.closeCode) {
            double state = 0;
            // Separate open and close codes set the tool state by the code alone; a shared code
            // takes the state from its own field, where any nonzero value means on.
            if (l.openCode != l.closeCode)
                toolOn = code == l.openCode;
            else if (value(l.outputStateLoc, state))
                toolOn = state != 0;
            else
                fault("output state unknown");
        } else {
            fault("unknown code " + std::to_string(code));
        }
    }
    return trace;
}

std::vector<TracePoint> sampleMove(const TraceMove& m, double step) {
    std::vector<TracePoint> out;
    // A step that is zero or negative is replaced by 0.01.
    if (step <= 0) step = 0.01;
    if (m.kind == TraceMove::Kind::Line) {
        const double len = std::hypot(m.to.x - m.from.x, m.to.y - m.from.y);
        // There is at least one segment, giving n+1 points with both ends included. For example,
        // length 1 and step 0.3 give ceil(3.33) = 4 segments and 5 points at t = 0, 0.25, … 1.
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int i = 0; i <= n; ++i) {
            const double t = static_cast<double>(i) / n;
            out.push_back({m.from.x + (m.to.x - m.from.x) * t, m.from.y + (m.to.y - m.from.y) * t});
        }
        return out;
    }
    // The radius and start angle come from the from-point; for an arc, the to-point only fixes the
    // end angle.
    const double r = std::hypot(m.from.x - m.centre.x, m.from.y - m.centre.y);
    const double a0 = std::atan2(m.from.y - m.centre.y, m.from.x - m.centre.x);
    double sweep;
    if (m.kind == TraceMove::Kind::Circle) {
        sweep = 2 * kPi;
    } else {
        const double a1 = std::atan2(m.to.y - m.centre.y, m.to.x - m.centre.x);
        // The sweep is brought into (0, 2π], so equal start and end angles give a full turn. For
        // example, ccw with a0 = 0 and a1 = -π/2 gives -π/2 + 2π = 3π/2.
        sweep = m.ccw ? a1 - a0 : a0 - a1;
        while (sweep <= 0) sweep += 2 * kPi;
    }
    const int n = std::max(1, static_cast<int>(std::ceil(r * sweep / step)));
    for (int i = 0; i <= n; ++i) {
        // The angle grows for ccw moves and shrinks for cw moves, and the last point lands at a0 ±
        // sweep.
        const double a = a0 + (m.ccw ? 1 : -1) * sweep * i / n;
        out.push_back({m.centre.x + r * std::cos(a), m.centre.y + r * std::sin(a)});
    }
    return out;
}

}  // namespace controller

// File readers of the CAD library: DXF, HPGL/PLT and Adobe Illustrator drawings.
//
// A reader turns a file's bytes into a ring of VectGroups (one per layer, pen, Illustrator or SVG
// layer)
// holding the file's items in the library layout (see docs/import-conventions.md):
//   - every item is a Vect of code 2001 (polyline), 2003 (circle), 2004 (cubic Bezier chain) or
//     2005 (circular or elliptic arc, or full ellipse);
//   - `a`,`b` hold the lower-left and `cx`,`cy` the upper-right corner of the item's box, `rot` its
//     rotation in radians; the Segs hold the points and, for 2005, `startAngle` (start, radians)
//     and `endAngle` (signed sweep, radians).
// A group's `vects` cursor rests on its first item, an item's `segs` cursor on its first Seg, and
// the returned group is the first layer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cad/records.h"

namespace cad {

// Hears now and then how far a reader has come, and may ask it to stop.
class ReadProgress {
public:
    virtual ~ReadProgress() = default;
    // `done` of `total` (bytes or items) read so far; false asks the reader to stop.
    virtual bool reached(std::size_t done, std::size_t total) = 0;
};

// What a reader passed over, for the one report the program gives the user.
struct ImportReport {
    static constexpr std::size_t kMaxKinds = 20;  // kinds listed; the rest are only counted

    struct Skipped {
        std::string kind;  // e.g. "TEXT", "HATCH", "LB"
        std::int64_t count = 0;
    };
    std::vector<Skipped> skipped;   // the first kMaxKinds kinds, in order of first meeting
    std::int64_t otherSkipped = 0;  // items of the kinds beyond those
    // Why nothing could be read, naming the file when the file is known (empty when something
    // was read).
    std::string error;
    std::vector<std::string> groupNames;  // name of each delivered group (layer), in ring order

    // Set by the caller to hear how far the reading has come (null: nobody listens).
    ReadProgress* progress = nullptr;
    // The listener asked to stop: what was read is incomplete and is dropped.
    bool stopped = false;

    void skip(std::string_view kind, std::int64_t n = 1);
    bool anySkipped() const { return !skipped.empty() || otherSkipped > 0; }
    // Readers call this every so often (every thousand items or so, which costs nothing
    // measurable); false once the reading should stop, and from then on.
    bool going(std::size_t done, std::size_t total) {
        if (progress && !stopped && !progress->reached(done, total)) stopped = true;
        return !stopped;
    }
};

struct ReadOptions {
    double scale = 1016;      // the program passes 1016
    int flag = 1;             // the program passes 1
    double tolerance = 1e-6;  // greatest allowed distance when a curve is approximated
    // Called at most once, by a reader that is done with the bytes before it builds the items;
    // the bytes may be freed then. (The DXF reader calls it.)
    std::function<void()> bytesDone;
};

// Each returns the first group of the ring, or null when the bytes yield no item.
VectGroup* readDxf(std::string_view bytes, const ReadOptions& options, ImportReport& report);
namespace detail {
// Size from which the DXF reader reads the second half of the model space on a second thread
// (the result is the same as one pass gives); tests lower or raise it.
extern std::size_t dxfTwoThreadBytes;
// Reads done that way (checked by tests: a file that does not allow it is read in one pass).
extern std::atomic<long long> dxfTwoThreadReads;
}  // namespace detail
VectGroup* readHpgl(std::string_view bytes, const ReadOptions& options, ImportReport& report);
VectGroup* readAi(std::string_view bytes, const ReadOptions& options, ImportReport& report);
// SVG: millimetres, y up; see the reader for what each element becomes.
VectGroup* readSvg(std::string_view bytes, const ReadOptions& options, ImportReport& report);

}  // namespace cad

// Reads the file at `path`; the reader is chosen by the file's content and extension.
// Returns null when the file cannot be read or yields nothing.
VectGroup* Plotvane_ImportVectGraph(const char* path, double scale, int flag, double tolerance);
// The same, also telling what was skipped and why nothing was read.
VectGroup* Plotvane_ImportVectGraphEx(const char* path, double scale, int flag, double tolerance,
                                      cad::ImportReport* report);

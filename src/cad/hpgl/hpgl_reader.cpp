// HP-GL and HP-GL/2 plot files (cutter and plot-driver output) read into polyline items.
//
// Every pen-down run becomes one 2001 item; a pen up, a pen change or a closed shape (circle,
// rectangle, wedge, polygon-mode outline) ends it. One group per pen, in the order the pens first
// draw. Coordinates are delivered as plotter units x 25.4: the program divides by its plot unit
// (1016 plotter units per inch by default), which turns them into millimetres.
//
// The bytes are read by a small state machine: PCL and PJL wrappers around the HP-GL/2 part are
// skipped by their own grammar (so binary raster data cannot be mistaken for commands), and the
// HP-GL part is split into two-letter mnemonics with numeric parameters.
#include <string_view>

#include "hpgl_detail.h"

namespace cad {

namespace hpgl {

// The first commands decide whether the bytes are a plot file at all.
void HpglReader::judge() {
    refused_ = known_ == 0 || unknown_ > known_;
}

void HpglReader::run() {
    bool decided = false;
    for (std::size_t tick = 0; pos_ < in_.size();) {
        if ((++tick & 4095) == 0 && !report_.going(pos_, in_.size())) return;
        if (!decided && judged()) {
            decided = true;
            judge();
            if (refused_) return;
        }
        unsigned char c = in_[pos_];
        if (c == kEsc) {
            skipEscape();
        } else if (pcl_) {
            skipPcl();
        } else if (isLetter(c)) {
            command();
        } else {
            ++pos_;
        }
    }
    flush(polygonMode_);
    if (!judged()) judge();
    if (refused_) return;
    for (const auto& [name, count] : skipped_) report_.skip(name, count);
    if (cut_ > 0) report_.skip("strokes beyond the size limit", cut_);
    if (bad_ > 0) report_.skip("points with numbers out of range", bad_);
}

}  // namespace hpgl

VectGroup* readHpgl(std::string_view bytes, const ReadOptions& options, ImportReport& report) {
    hpgl::HpglReader reader(bytes, options, report);
    reader.run();
    if (report.stopped) return nullptr;
    if (reader.refused()) {
        report.error = "not an HPGL file (no plotter command at the start)";
        return nullptr;
    }
    VectGroup* first = reader.deliver();
    if (!first && report.error.empty()) report.error = "no pen-down strokes in the plot file";
    return first;
}

}  // namespace cad

// The one walk of a drawing into Bin records, shared by the Bin listing and the Bin writer: the
// walk decides which records exist, in which order and with which coordinates; a sink either
// formats a line or writes values. The two outputs can therefore never disagree on the records.
#pragma once

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/model.h"
#include "generate/binformat.h"
#include "generate/inputs.h"

namespace pv {

// What the walk needs from the definition, the program coordinates and the splitting settings.
struct BinLayout {
    bool singleArray = true;           // ChangeArray "false"
    bool absolute = true;              // m_FileMove names absolute coordinates
    int recordLen = 0;                 // L
    std::vector<std::string> outputs;  // items of m_IOChoose
    bool switchOn = false;             // switch-on records are written
    bool switchOff = false;            // switch-off records are written
    int sx = 1, sy = 1;                // mirror signs of the axis orientation
    double offsetX = 0, offsetY = 0;
    SplitSettings split;
    GenerateProgress progress;

    // True when a record position can be written: 0 <= p < L.
    bool usable(int position) const { return position >= 0 && position < recordLen; }
};

// The layout of the definition `format` in the program coordinates of `in`.
BinLayout binLayout(const BinValues& format, const BinInputs& in);

class BinRecordSink {
public:
    virtual ~BinRecordSink() = default;
    // Positioning, straight move or jump: a machine position or an offset.
    virtual void straight(double x, double y) = 0;
    // `output` is the output's text in multi-array storage, null for the one single-array record.
    virtual void switchOn(const std::string* output) = 0;
    virtual void switchOff(const std::string* output) = 0;
    // Single-array circle: centre (or its offset from the start) and radius; `clockwise` is the
    // direction as written, after mirroring.
    virtual void circle(bool clockwise, double x, double y, double r) = 0;
    // Multi-array circle: the through point and the end point (two records). In relative mode
    // the end lies level with the start, so its Y offset is a zero carrying the mirror's sign.
    virtual void circlePoints(Point through, Point end) = 0;
    // Unsplit arc: the middle point and the end point (two records).
    virtual void arcPoints(Point middle, Point end) = 0;
    // A figure the walk cannot write.
    virtual void unknownFigure() = 0;
};

// Walks every group of `doc` in program order and hands each record to `sink`. Cursors are left
// where they were.
void walkBinRecords(CDezavaduvuDoc& doc, const BinLayout& layout, BinRecordSink& sink);

}  // namespace pv

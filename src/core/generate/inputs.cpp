/*
 * Collects the values the generators work from out of the Workspace and runs the two Bin steps
 * against the document's working copy. listBinInForce reloads the definition, lists the drawing
 * and keeps the counts. buildBinDataInForce reads those kept counts, so it must follow a listing.
 */
#include "generate/inputs.h"

#include "base/workspace.h"
#include "document/model.h"
#include "base/drawing_state.h"
#include "generate/bindata.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"

namespace pv {

// The figures of every group are counted once here so that figureDone can report a fraction. With
// no report or no groups nothing is counted, and an empty drawing keeps a total of 1, so there is
// no division by zero.
FigureProgress::FigureProgress(const GenerateProgress& report, const VectGroup* groups)
    : report_(report) {
    if (!report_ || !groups) return;
    long n = 0;
    forEachMember(groups,
                  [&](const VectGroup& g) { forEachMember(g.vects, [&](const Vect&) { ++n; }); });
    total_ = n > 0 ? static_cast<double>(n) : 1;
}

ProgramCoords programCoordsInForce(const Workspace& ws) {
    return programCoords(ws.origin, ws.settings.originSide);
}

// The precision setting is narrowed to float for the splitters.
SplitSettings currentSplitSettings(const Settings& s) {
    SplitSettings st;
    st.precision = static_cast<float>(s.segPrecision);
    st.circle = s.splitCircle;
    st.ellipse = s.splitEllipse;
    return st;
}

BasicInputs basicInputsInForce(const Workspace& ws) {
    const Settings& s = ws.settings;
    BasicInputs in;
    in.loaded = ws.import.groupCount != 0;
    in.chinese = s.chinese;
    in.coords = programCoordsInForce(ws);
    in.baseText = s.baseText;
    in.speedText = s.speedText;
    in.accelText = s.accelText;
    in.decelText = s.decelText;
    in.insertBefore = s.insertBefore;
    in.insertAfter = s.insertAfter;
    in.split = currentSplitSettings(ws.settings);
    return in;
}

BinInputs binInputsInForce(const Workspace& ws) {
    BinInputs in;
    in.loaded = ws.import.groupCount != 0;
    in.chinese = ws.settings.chinese;
    in.coords = programCoordsInForce(ws);
    in.split = currentSplitSettings(ws.settings);
    in.speedText = ws.settings.speedText;
    return in;
}

BinCounts binCountsInForce(const BinFormatState& st) {
    return {st.binRecordCount, st.binStartSpeed, st.binEndSpeed, st.binTime};
}

void keepBinCounts(BinFormatState& st, const BinCounts& c) {
    st.binRecordCount = c.recordCount;
    st.binStartSpeed = c.startSpeed;
    st.binEndSpeed = c.endSpeed;
    st.binTime = c.time;
}

std::string listBinInForce(CDezavaduvuDoc& doc, const BinInputs& in, Ui& ui) {
    Workspace& ws = doc.ws;
    if (in.loaded) LoadBinFormat(ws, ws.settings.binSet);
    BinCounts counts = binCountsInForce(ws.binFormat);
    std::string text = BuildBinListing(doc, ws.binFormat.format, in, counts, ui);
    keepBinCounts(ws.binFormat, counts);
    return text;
}

bool buildBinDataInForce(CDezavaduvuDoc& doc, const BinInputs& in, Ui& ui) {
    // Nothing is reloaded here: the data uses the format and the counts that the last listing left
    // in the working copy.
    return BuildBinData(doc, doc.ws.binFormat.format, in, binCountsInForce(doc.ws.binFormat), ui);
}

}  // namespace pv

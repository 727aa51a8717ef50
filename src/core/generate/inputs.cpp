#include "generate/inputs.h"

#include "base/settings.h"
#include "document/model.h"
#include "base/drawing_state.h"
#include "generate/bindata.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"

namespace pv {

FigureProgress::FigureProgress(const GenerateProgress& report, const VectGroup* groups)
    : report_(report) {
    if (!report_ || !groups) return;
    long n = 0;
    forEachMember(groups,
                  [&](const VectGroup& g) { forEachMember(g.vects, [&](const Vect&) { ++n; }); });
    total_ = n > 0 ? static_cast<double>(n) : 1;
}

ProgramCoords programCoordsInForce() {
    ProgramCoords c;
    c.offsetX = origin().originOffsetX;
    c.offsetY = origin().originOffsetY;
    c.signs = axisSigns(settings().originSide);
    return c;
}

SplitSettings currentSplitSettings() {
    const Settings& s = settings();
    SplitSettings st;
    st.precision = static_cast<float>(s.segPrecision);
    st.circle = s.splitCircle;
    st.ellipse = s.splitEllipse;
    return st;
}

BasicInputs basicInputsInForce() {
    const Settings& s = settings();
    BasicInputs in;
    in.loaded = importState().groupCount != 0;
    in.chinese = s.chinese;
    in.coords = programCoordsInForce();
    in.baseText = s.baseText;
    in.speedText = s.speedText;
    in.accelText = s.accelText;
    in.decelText = s.decelText;
    in.insertBefore = s.insertBefore;
    in.insertAfter = s.insertAfter;
    in.split = currentSplitSettings();
    return in;
}

BinInputs binInputsInForce() {
    BinInputs in;
    in.loaded = importState().groupCount != 0;
    in.chinese = settings().chinese;
    in.coords = programCoordsInForce();
    in.split = currentSplitSettings();
    in.speedText = settings().speedText;
    return in;
}

BinCounts binCountsInForce() {
    const BinFormatState& st = binFormat();
    return {st.binRecordCount, st.binStartSpeed, st.binEndSpeed, st.binTime};
}

void keepBinCounts(const BinCounts& c) {
    BinFormatState& st = binFormat();
    st.binRecordCount = c.recordCount;
    st.binStartSpeed = c.startSpeed;
    st.binEndSpeed = c.endSpeed;
    st.binTime = c.time;
}

std::string listBinInForce(CDezavaduvuDoc& doc, const BinInputs& in, Ui& ui) {
    if (in.loaded) LoadBinFormat(settings().binSet);
    BinCounts counts = binCountsInForce();
    std::string text = BuildBinListing(doc, binFormat().format, in, counts, ui);
    keepBinCounts(counts);
    return text;
}

bool buildBinDataInForce(CDezavaduvuDoc& doc, const BinInputs& in, Ui& ui) {
    return BuildBinData(doc, binFormat().format, in, binCountsInForce(), ui);
}

}  // namespace pv

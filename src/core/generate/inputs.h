// What the generators work from, handed to them by their callers: the program coordinates, the
// settings they use and, for the Bin outputs, the listing's counts. The generators read nothing
// else of the program's shared state, so a job can run them on a worker from values taken on
// the user-interface thread.
#pragma once

#include <functional>
#include <string>

#include "document/doc.h"
#include "generate/split.h"
#include "base/ports.h"
#include "base/coords.h"
#include "base/workspace.h"

namespace pv {

// How far a generator has come, as the part of the drawing's figures it has written (0 to 1);
// told now and then, from the thread it runs on. Empty: nobody asks.
using GenerateProgress = std::function<void(double fraction)>;

// The Basic program (and the CSV table made from it).
struct BasicInputs {
    bool loaded = false;  // a drawing is loaded (groupCount is not 0)
    bool chinese = true;  // language of the offset comment and of the messages
    ProgramCoords coords;
    std::string baseText, speedText, accelText, decelText;
    std::string insertBefore, insertAfter;  // empty: the default MOVE_OP lines
    SplitSettings split;
    GenerateProgress progress;
};

// The Bin listing and the Bin data.
struct BinInputs {
    bool loaded = false;
    bool chinese = true;  // language of the listing's words and of the messages
    ProgramCoords coords;
    SplitSettings split;
    std::string speedText;  // its number before the first comma feeds the record speeds
    GenerateProgress progress;
};

// Counts the figures a generator has written and tells `report` every few thousand.
class FigureProgress {
public:
    FigureProgress(const GenerateProgress& report, const VectGroup* groups);
    void figureDone() {
        if (report_ && ++done_ % kEvery == 0) report_(static_cast<double>(done_) / total_);
    }

private:
    static constexpr long kEvery = 4096;
    const GenerateProgress& report_;
    long done_ = 0;
    double total_ = 1;
};

// What the listing counts and sets for the writer. A listing whose format switches the speed
// line off keeps the speeds it was given.
struct BinCounts {
    int recordCount = 0;
    double startSpeed = 0, endSpeed = 0, time = 0;
};

// --- The values in force, for the callers (from the program state) ---

ProgramCoords programCoordsInForce(const Workspace& ws);
SplitSettings currentSplitSettings(const Settings& s);
BasicInputs basicInputsInForce(const Workspace& ws);
BinInputs binInputsInForce(const Workspace& ws);
// The counts of the last listing, and where the next one keeps its own.
BinCounts binCountsInForce(const BinFormatState& st);
void keepBinCounts(BinFormatState& st, const BinCounts& counts);

// --- The two steps of every Bin output, as the commands run them ---

// Reloads the definition that binSet names into the working copy of the document's program
// state (only when a drawing is loaded: with none the listing is empty and the copy stays),
// lists the drawing with `in` and keeps the counts for the writer.
std::string listBinInForce(CDezavaduvuDoc& doc, const BinInputs& in, Ui& ui);
// The Bin data by the working copy and the kept counts.
bool buildBinDataInForce(CDezavaduvuDoc& doc, const BinInputs& in, Ui& ui);

}  // namespace pv

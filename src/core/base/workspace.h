// The program state: one value holding everything the program keeps between commands. The
// application owns one; the command line builds one per run, each test its own. Nothing of it
// is process-wide: every command, dialog model and generator is handed the part it works on, and
// a job on a worker gets a copy of what it needs and hands back a result that the
// user-interface thread adopts.
#pragma once

#include <cstdint>
#include <string>

#include "base/bin_values.h"
#include "base/coords.h"
#include "base/drawing_state.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "base/texts.h"

namespace pv {

// The export command's memory between runs.
struct ExportState {
    std::string lastExportKind;  // "bas", "bin", "csv" or empty: the filter shown first
    int exportCounter = 1;       // number of the proposed name "File%d"

    void reset() { *this = ExportState{}; }
};


// The controller link's values.
struct LinkState {
    std::uintptr_t linkHandle = 0;  // the open link, 0 when there is none
    std::string controllerIp;       // address of the last confirmed connect
    int linkStatusId = 601;         // 601 after start and disconnect, 0 after a connect
    bool busy = false;              // a link call is under way: other link commands wait
    int fileCounter = 1;            // number in the proposed names BasicFile%d / qrjFile%d
    std::string qrjName;            // name of the QRJ file in the controller
    double splineLengthX = 0, splineLengthY = 0;  // of the Table export's group

    void reset() { *this = LinkState{}; }
};


struct Workspace {
    Settings settings;
    RunState run;
    TextState texts;
    DrawingState drawing;
    ImportState import;
    OriginState origin;
    BinFormatState binFormat;
    ExportState exportState;
    LinkState link;
};

}  // namespace pv

// The export command: the drawing's motion saved as a Basic program (.bas), Bin data (.bin) or a
// CSV table (any other extension).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/doc.h"
#include "generate/inputs.h"
#include "base/ports.h"

namespace pv {


enum class ExportResult {
    Written,    // the file was written
    Cancelled,  // the user cancelled, or the command is disabled
    Refused,    // no data resulted (the user has been told why)
    Failed,     // the file could not be written (the user has been told)
};

// What an export generates from: the inputs of the Basic program (and its table) and of the Bin
// outputs, and the name of the Bin format.
struct ExportInputs {
    BasicInputs basic;
    BinInputs bin;
    std::string binSet;
};
ExportInputs exportInputsInForce(const Workspace& ws);

// The export command's file dialog: "File%d" proposed, the filter of the last export first; the
// counter grows when the user confirms. Nothing when cancelled.
std::optional<std::string> askExportFile(ExportState& st, Ui& ui);

// Command 32843: asks for the file, then exports into it with the inputs in force.
ExportResult exportCommand(CDezavaduvuDoc& doc, Ui& ui);

// Exports into `path`, the branch chosen by its extension. The file is replaced whole or not at
// all. A Bin export reloads the definition `in.binSet` into the working copy and keeps the
// listing's counts there, as every Bin output does.
ExportResult exportToFile(CDezavaduvuDoc& doc, const std::string& path, const ExportInputs& in,
                          Ui& ui);

// The bytes of a text export, kind "bas" (the Basic program) or "csv" (its table), as they go
// into a file.
std::string exportTextBytes(CDezavaduvuDoc& doc, const std::string& kind, const BasicInputs& in,
                            Ui& ui);

// "bas", "bin" or "csv" by the extension of `path`, compared exactly.
std::string exportKind(const std::string& path);
// The file's name without folder and extension.
std::string fileTitle(const std::string& path);

// Puts the file title into the header range `nameLoc` ("E-H") of the image, one byte per value;
// nothing is written outside the image.
void putBinTitle(std::vector<float>& data, const std::string& nameLoc, const std::string& title);

// A generated text as it goes into a file: every line ends with CR LF.
std::string textFileBytes(const std::string& text);

}  // namespace pv

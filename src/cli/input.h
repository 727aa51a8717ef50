// Loading the command line's input drawings into a session.
#pragma once

#include <string>
#include <vector>

#include "document/commands.h"

namespace pv::cli {

// Loads every input in order, by its extension: "pvn" through the Open path (the drawing ends up
// in the session's view document), "dxf", "PLT", "plt", "ai" and "svg" through the import. Any other
// extension, and anything but a regular file (a folder, a pipe, a device), is refused with
// "Failed to open file". Returns 0, or 2 at the first input the program refused (its message
// has gone to the session's Ui).
int loadInputs(Session& session, const std::vector<std::string>& paths);

}  // namespace pv::cli

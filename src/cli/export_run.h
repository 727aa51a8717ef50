// What the export and listing commands share: their options, and the preparation of a run
// (settings, input drawing, overrides, origin and Bin format).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli.h"
#include "document/commands.h"

namespace pv::cli {

struct MotionOptions {
    std::string input;
    std::string output;  // export only; "-" is standard output
    std::string kind;    // export only: --kind, empty when not given
    std::string side;    // empty: the stored orientation
    std::string origin = "centre";
    std::string format;  // empty: the stored current format, else the Orbel preset
    std::vector<std::pair<std::string, std::string>> sets;  // --set KEY=VALUE, in order
};

// Reads the command's arguments into `options`; 0 when they are usable, else the exit status
// (a usage line has been printed).
int parseMotionOptions(Context& ctx, const char* usage, bool wantOutput, MotionOptions& options);

// Reads the settings store, loads the input, applies the overrides and the origin and, when
// `needFormat`, picks the Bin format (a preset whose file is absent is built in memory; nothing
// is written). 0, or the exit status of a refusal (its message has been printed).
int prepareMotionRun(const MotionOptions& options, Session& session, bool needFormat);

}  // namespace pv::cli

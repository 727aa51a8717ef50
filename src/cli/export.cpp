#include <ostream>

#include "cli.h"

namespace pv::cli {

// Placeholder until the command is built.
int cmdExport(Context& ctx) {
    ctx.err << "plotvane-cli: export is not available yet\n";
    return 2;
}

}  // namespace pv::cli

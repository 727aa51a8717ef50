#include <ostream>

#include "cli.h"

namespace pv::cli {

// Placeholder until the command is built.
int cmdInfo(Context& ctx) {
    ctx.err << "plotvane-cli: info is not available yet\n";
    return 2;
}

}  // namespace pv::cli

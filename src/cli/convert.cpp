#include <ostream>

#include "cli.h"

namespace pv::cli {

// Placeholder until the command is built.
int cmdConvert(Context& ctx) {
    ctx.err << "plotvane-cli: convert is not available yet\n";
    return 2;
}

}  // namespace pv::cli

#include <ostream>

#include "cli.h"

namespace pv::cli {

// Placeholder until the command is built.
int cmdListing(Context& ctx) {
    ctx.err << "plotvane-cli: listing is not available yet\n";
    return 2;
}

}  // namespace pv::cli

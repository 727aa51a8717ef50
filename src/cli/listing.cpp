/*
 * Implements the listing command. It parses the export options without --output and prepares the
 * run with a Bin format. It then prints the Bin listing, followed by a CRLF-terminated "RECORDS n"
 * line that gives the record count of the workspace's Bin format.
 */
#include <ostream>

#include "cli.h"
#include "export_run.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"
#include "generate/inputs.h"

namespace pv::cli {

namespace {

const char* kListingUsage =
    "usage: plotvane-cli listing [--side 0|1|2|3] [--origin centre|corner|X,Y]\n"
    "                            [--format NAME] [--set KEY=VALUE ...] [--] IN\n"
    "  Prints the Bin listing of the drawing, then the line RECORDS n with the record count.\n"
    "  The options are those of export. Nothing is written to disk.\n";

}  // namespace

int cmdListing(Context& ctx) {
    if (wantsHelp(ctx.args, kListingUsage, ctx.out)) return 0;
    MotionOptions o;
    if (int rc = parseMotionOptions(ctx, kListingUsage, false, o)) return rc;
    CliUi ui(ctx.err, ctx.ws);
    Session session(ui, ctx.ws);
    if (int rc = prepareMotionRun(o, session, true)) return rc;
    const std::string listing = listBinInForce(session.viewDoc, binInputsInForce(ctx.ws), ui);
    // An empty listing means the program refused, and its message has already gone through the Ui.
    if (listing.empty()) return 2;  // refused, and said why
    // The record count is read from the workspace only after the listing has been built; both
    // lines end in CRLF.
    ctx.out << listing << "\r\nRECORDS " << ctx.ws.binFormat.binRecordCount << "\r\n";
    return 0;
}

}  // namespace pv::cli

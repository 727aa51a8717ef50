/*
 * Implements the table command. Its own options are written straight into the Table dialog fields
 * of LinkCliUi, and the remaining arguments are handed to parseMotionOptions. The run is prepared
 * without a Bin format, and the chosen group, when one is given, is made the document's groups
 * pointer. Inside runLinkJob the Table export is then prepared and performed on that document.
 */
#include <cstdlib>
#include <ostream>

#include "base/settings.h"
#include "controller/link.h"
#include "base/drawing_state.h"
#include "export_run.h"
#include "link/link.h"
#include "link_commands.h"

namespace pv::cli {

namespace {

const char* kTableUsage =
    "usage: plotvane-cli table IN --to HOST[:PORT] [--group K] [--start S] [--count N]\n"
    "                          [--mode absolute|relative] [--lead x|y]\n"
    "                          [--pieces K | --piece-length L] [--timeout MS]\n"
    "                          [--side 0|1|2|3] [--origin centre|corner|X,Y] [--set KEY=VALUE "
    "...]\n"
    "  Samples one curve of the drawing at equal steps of the lead axis and writes the other\n"
    "  axis's values into the controller's Table from index S (default 0, 100 entries,\n"
    "  absolute, lead x, 100 pieces).\n"
    "  --group    the K-th group in file order (default: the current group after reading IN)\n"
    "  --timeout  the link's time-out in milliseconds (default 5000)\n";

}  // namespace

int cmdTable(Context& ctx) {
    if (wantsHelp(ctx.args, kTableUsage, ctx.out)) return 0;
    std::string to;
    int timeout = 5000, group = 0;
    // The Ui is created before parsing because the options are written directly into its dialog
    // fields.
    LinkCliUi ui(ctx.err, ctx.ws);
    bool pieces = false, pieceLength = false;
    Context rest{{}, ctx.out, ctx.err, ctx.ws};
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        const bool hasValue = i + 1 < ctx.args.size();
        // Unlike download, an option of this command in last place is an error here rather than
        // being forwarded to the export options.
        if (!hasValue &&
            (a == "--to" || a == "--group" || a == "--start" || a == "--count" || a == "--mode" ||
             a == "--lead" || a == "--pieces" || a == "--piece-length" || a == "--timeout"))
            return usageError(kTableUsage, ctx.err, a + " needs a value");
        if (a == "--to") {
            to = ctx.args[++i];
        } else if (a == "--group") {
            // parseTimeout only accepts group numbers from 1 up; a group of 0 means the current
            // group is kept.
            if (!parseTimeout(ctx.args[++i], group))
                return usageError(kTableUsage, ctx.err, "--group takes a number from 1");
        } else if (a == "--start") {
            ui.start = ctx.args[++i];
        } else if (a == "--count") {
            ui.count = ctx.args[++i];
        } else if (a == "--mode") {
            const std::string& m = ctx.args[++i];
            if (m != "absolute" && m != "relative")
                return usageError(kTableUsage, ctx.err, "--mode takes absolute or relative");
            ui.relative = m == "relative";
        } else if (a == "--lead") {
            const std::string& l = ctx.args[++i];
            if (l != "x" && l != "y")
                return usageError(kTableUsage, ctx.err, "--lead takes x or y");
            ui.leadY = l == "y";
        } else if (a == "--pieces") {
            // --pieces and --piece-length both fill ui.split; byLength tells the dialog which of
            // the two meanings it has.
            ui.split = ctx.args[++i];
            pieces = true;
        } else if (a == "--piece-length") {
            ui.split = ctx.args[++i];
            ui.byLength = pieceLength = true;
        } else if (a == "--timeout") {
            if (!parseTimeout(ctx.args[++i], timeout))
                return usageError(kTableUsage, ctx.err, "--timeout takes milliseconds");
        } else {
            rest.args.push_back(a);
        }
    }
    // This is checked after the loop, so the two options conflict in either order.
    if (pieces && pieceLength)
        return usageError(kTableUsage, ctx.err, "--pieces and --piece-length exclude each other");
    if (to.empty()) return usageError(kTableUsage, ctx.err, "--to needs the controller");
    MotionOptions o;
    if (int rc = parseMotionOptions(rest, kTableUsage, false, o)) return rc;

    Session session(ui, ctx.ws);
    if (int rc = prepareMotionRun(o, session, false)) return rc;
    CDezavaduvuDoc& doc = session.viewDoc;
    if (group > 0) {
        // A group number above the workspace's group count, or a document without groups, is
        // refused with a message through the Ui and exit status 2.
        if (group > ctx.ws.import.groupCount || !doc.groups) {
            ui.messageBox("plotvane-cli: the drawing has " +
                              std::to_string(ctx.ws.import.groupCount) + " groups",
                          Buttons::Ok);
            return 2;
        }
        // Counting starts at the head's successor when it has one, the same start as info's walk.
        // For example, --group 3 steps along next twice; if the chain ends early, the last group
        // reached is used.
        VectGroup* g = doc.groups->next ? doc.groups->next : doc.groups;
        for (int k = 1; k < group && g->next; ++k) g = g->next;
        // The chosen group replaces the document's groups pointer, and prepareTableExport then
        // receives this document.
        doc.groups = g;
    }
    return runLinkJob(to, timeout, ui.say("成功！", "success!"), ctx, [&]() -> std::optional<int> {
        auto job = prepareTableExport(doc, ui);
        if (!job) return std::nullopt;
        return performTableExport(*job);
    });
}

}  // namespace pv::cli

/*
 * Implements the download command. It takes its own link options and hands every other argument to
 * parseMotionOptions as export options. It then prepares the run, picking a Bin format only for
 * kind bin. Inside runLinkJob it prepares and performs the download, and the fields of LinkCliUi
 * answer the dialogs for the save path, the qrj name and the flash block.
 */
#include <ostream>

#include "base/settings.h"
#include "controller/link.h"
#include "export_run.h"
#include "link/link.h"
#include "link_commands.h"

namespace pv::cli {

namespace {

const char* kDownloadUsage =
    "usage: plotvane-cli download IN --to HOST[:PORT] --kind qbx|qrj|bin [--save LOCAL]\n"
    "                             [--name NAME] [--block N] [--timeout MS]\n"
    "                             [--side 0|1|2|3] [--origin centre|corner|X,Y] [--format NAME]\n"
    "                             [--set KEY=VALUE ...]\n"
    "  Sends the drawing's motion to the controller at HOST (TCP port 5870 unless given).\n"
    "  qbx  writes the Basic program to LOCAL (default BasicFile1.bas), the package TITLE.qbx\n"
    "       beside it, and downloads the Basic file\n"
    "  qrj  writes the Basic program to LOCAL (default qrjFile1.qrj) and stores it under NAME\n"
    "       (default: LOCAL's title)\n"
    "  bin  writes the Bin data into flash block N (default 1)\n"
    "  --timeout  the link's time-out in milliseconds (default 5000)\n"
    "  The other options are those of export.\n";

}  // namespace

int cmdDownload(Context& ctx) {
    if (wantsHelp(ctx.args, kDownloadUsage, ctx.out)) return 0;
    std::string to, kind, save, name, block = "1";
    int timeout = 5000;
    // rest shares the output streams and the workspace of ctx but gathers only the arguments this
    // loop leaves, so the input path and the export options reach parseMotionOptions.
    Context rest{{}, ctx.out, ctx.err, ctx.ws};
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // An option in last place has no value, so it is not consumed here; it falls through into
        // rest, and parseMotionOptions then judges it.
        const bool hasValue = i + 1 < ctx.args.size();
        if (a == "--to" && hasValue) {
            to = ctx.args[++i];
        } else if (a == "--kind" && hasValue) {
            kind = ctx.args[++i];
            // The kind is checked as soon as it is read; when --kind is repeated, the last valid
            // value is the one used.
            if (kind != "qbx" && kind != "qrj" && kind != "bin")
                return usageError(kDownloadUsage, ctx.err, "--kind takes qbx, qrj or bin");
        } else if (a == "--save" && hasValue) {
            save = ctx.args[++i];
            if (save.empty()) return usageError(kDownloadUsage, ctx.err, "--save needs a file");
        } else if (a == "--name" && hasValue) {
            name = ctx.args[++i];
            if (name.empty()) return usageError(kDownloadUsage, ctx.err, "--name needs a name");
        } else if (a == "--block" && hasValue) {
            // The block is not checked here; its text goes as it stands into the CChangeNum dialog
            // model.
            block = ctx.args[++i];
        } else if (a == "--timeout" && hasValue) {
            if (!parseTimeout(ctx.args[++i], timeout))
                return usageError(kDownloadUsage, ctx.err, "--timeout takes milliseconds");
        } else {
            rest.args.push_back(a);
        }
    }
    // These checks come after the loop, so the order of the options does not matter.
    if (to.empty()) return usageError(kDownloadUsage, ctx.err, "--to needs the controller");
    if (kind.empty()) return usageError(kDownloadUsage, ctx.err, "--kind is required");
    MotionOptions o;
    // wantOutput is false because download takes no --output; the local file comes from --save
    // instead.
    if (int rc = parseMotionOptions(rest, kDownloadUsage, false, o)) return rc;

    LinkCliUi ui(ctx.err, ctx.ws);
    ui.savePath = save;
    ui.qrjName = name;
    ui.block = block;
    Session session(ui, ctx.ws);
    // Only kind bin asks prepareMotionRun to pick a Bin format; qbx and qrj runs skip that step.
    if (int rc = prepareMotionRun(o, session, kind == "bin")) return rc;
    const DownloadKind k = kind == "bin"   ? DownloadKind::Bin
                           : kind == "qrj" ? DownloadKind::Qrj
                                           : DownloadKind::Qbx;
    // The job yields nullopt when prepareDownload refuses, and its Ui has said why; runLinkJob
    // then exits with 2 without printing a library code.
    return runLinkJob(to, timeout, ui.say("成功!", "Successful!"), ctx, [&]() -> std::optional<int> {
        int code = 0;
        auto job = prepareDownload(session.viewDoc, k, ui, code);
        if (!job) return std::nullopt;
        return performDownload(*job);
    });
}

}  // namespace pv::cli

/*
 * Implements the convert subcommand: it parses the options, loads every input into one session
 * drawing, can reorder that drawing for less travel, and writes it as pvn text to standard output
 * or to a file that is replaced atomically. --plot-unit is stored in the workspace before any
 * input is read. The text order taken from the import is passed to the writer unless --optimise
 * has changed the drawing. When the streamed write fails, the code tells a value out of range
 * apart from a file that refused its bytes, and each case gets its own message and status 2.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "base/settings.h"
#include "cli.h"
#include "document/model.h"
#include "document/optimise.h"
#include "document/pvn.h"
#include "input.h"
#include "platform/atomic_file.h"

namespace pv::cli {

namespace {

const char* kConvertUsage =
    "usage: plotvane-cli convert [-o OUT.pvn | -o - --kind pvn] [--plot-unit U] [--optimise]\n"
    "                            [--] IN...\n"
    "  Reads the drawings (pvn, dxf, PLT/plt, ai, svg) and writes the drawing as pvn text to OUT.\n"
    "  -o -      writes the text to standard output; --kind pvn must go with it\n"
    "  --plot-unit U: plotter units per inch of PLT inputs (default 1016).\n"
    "  --optimise  reorders every layer for less travel (holes before their outlines) once\n"
    "              every input is read; the travel before and after goes to standard error.\n"
    "  --        ends the options: what follows are inputs, even when they start with -\n"
    "  OUT is replaced only when every input was read.\n";

// Leaves the drawing of `doc` to the end of the process: it stays reachable (a leak checker sees
// nothing lost) and is never given back record by record.
void leaveUntilExit(CDezavaduvuDoc& doc) {
    // The vector is never deleted, and each call adds the document's current group root to it.
    // doc.groups then gets a new group, so destroying the document later no longer walks the old
    // drawing.
    static auto* kept = new std::vector<VectGroup*>;
    kept->push_back(doc.groups);
    doc.groups = Plotvane_NewVectGroup();
}

}  // namespace

int cmdConvert(Context& ctx) {
    // Help is checked before anything else, so it works even when the other arguments are
    // malformed.
    if (wantsHelp(ctx.args, kConvertUsage, ctx.out)) return 0;
    std::vector<std::string> inputs;
    std::string output, kind;
    bool haveOutput = false, optionsEnded = false, optimise = false;
    // Options and inputs may come in any order; a lone "-" is taken as an input, because only
    // arguments longer than one character that start with '-' count as options.
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (optionsEnded) {
            inputs.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-o") {
            if (haveOutput) return usageError(kConvertUsage, ctx.err, "-o given twice");
            if (i + 1 >= ctx.args.size())
                return usageError(kConvertUsage, ctx.err, "-o needs a file");
            output = ctx.args[++i];
            haveOutput = true;
        } else if (a == "--kind") {
            // Only pvn is accepted. The kind is required with -o - and allowed with a file.
            if (i + 1 >= ctx.args.size() || ctx.args[i + 1] != "pvn")
                return usageError(kConvertUsage, ctx.err, "convert writes --kind pvn only");
            kind = ctx.args[++i];
        } else if (a == "--optimise") {
            optimise = true;
        } else if (a == "--plot-unit") {
            if (i + 1 >= ctx.args.size())
                return usageError(kConvertUsage, ctx.err, "--plot-unit needs a number");
            const std::string& text = ctx.args[++i];
            char* end = nullptr;
            const double u = std::strtod(text.c_str(), &end);
            // The whole text must parse: "1016mm" leaves *end at 'm' and is refused, and
            // plotUnitUsable decides the accepted range.
            if (text.empty() || *end != '\0' || !plotUnitUsable(u))
                return usageError(kConvertUsage, ctx.err,
                                  "--plot-unit needs a number above 0 (and above 1e-308)");
            // Stored in the workspace settings before loadInputs runs, so it scales the PLT inputs
            // read below.
            ctx.ws.settings.plotUnit = u;
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError(kConvertUsage, ctx.err, "unknown option " + a);
        } else {
            inputs.push_back(a);
        }
    }
    if (inputs.empty()) return usageError(kConvertUsage, ctx.err, "no input drawing");
    // "-o" followed by an empty argument counts as no output file.
    if (!haveOutput || output.empty()) return usageError(kConvertUsage, ctx.err, "no output file");
    const bool toStandardOutput = output == kStandardOutput;
    if (toStandardOutput && kind.empty())
        return usageError(kConvertUsage, ctx.err, "-o - needs --kind pvn");

    CliUi ui(ctx.err, ctx.ws);
    Session session(ui, ctx.ws);
    // A nonzero status from loadInputs is returned as it is.
    if (int rc = loadInputs(session, inputs)) return rc;
    // The text's order as the import left the drawing; reordering changes it.
    const CDezavaduvuDoc::TextOrder order = session.viewDoc.takeTextOrder();
    if (optimise) {
        const OptimiseResult r = optimiseOrder(session.viewDoc);
        char line[96];
        // For example "travel: 1234.50 -> 987.25". It goes to standard error so that standard
        // output carries only the pvn text.
        std::snprintf(line, sizeof line, "travel: %.2f -> %.2f\n", r.before, r.after);
        ctx.err << line;
    }
    if (toStandardOutput) {
        std::string text;
        // The whole text is built in memory first, so a drawing that is out of range sends nothing
        // to standard output.
        if (!writePvnText(session.viewDoc, text)) {
            ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
            return 2;
        }
        ctx.out << text;
        return 0;
    }
    // The text goes straight to the file as it is made: the last import left it unwritten, and
    // nothing else reads it.
    bool outOfRange = false;
    std::string why;
    const bool written = writeFileAtomicallyFrom(
        output,
        [&](const BytesPut& put) {
            bool refused = false;
            const bool ok = writePvnPieces(
                session.viewDoc,
                [&](std::string_view piece) {
                    // The flag records a refusal by the file sink. A false from writePvnPieces
                    // with refused still false therefore means the writer itself stopped, which is
                    // the out-of-range case.
                    refused = !put(piece);
                    return !refused;
                },
                optimise ? nullptr : &order);
            outOfRange = !ok && !refused;
            return ok;
        },
        &why);
    // Checked before `written`, so a range failure is reported as such and not as a failed save.
    if (outOfRange) {
        ui.messageBox(outOfRangeMessage(ui.chinese()), Buttons::Ok);
        return 2;
    }
    if (!written) {
        ui.messageBox(ui.say("保存文档失败。", "Failed to save document.") + std::string("\n") +
                          output + ": " + why,
                      Buttons::Ok);
        return 2;
    }
    // Only after a successful write, and only when the process ends right after the run.
    if (ctx.processEndsAfterRun) leaveUntilExit(session.viewDoc);
    return 0;
}

}  // namespace pv::cli

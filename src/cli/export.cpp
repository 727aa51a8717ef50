/*
 * Implements the export subcommand together with the option parsing and run preparation shared by
 * the motion commands. parseMotionOptions checks the arguments into MotionOptions without touching
 * the workspace. prepareMotionRun then resets the settings, reads the store, loads the single
 * input, applies the --set values and --side, sets the origin offsets and, for Bin output, settles
 * the format name. cmdExport writes the Basic program or CSV table to standard output, or any kind
 * to a file. Usage errors return 1 and refusals return 2, and the refusal is shown through the Ui
 * first.
 */
#include "generate/export.h"

#include <cmath>
#include <cstdlib>
#include <ostream>

#include "base/settings.h"
#include "cli.h"
#include "base/drawing_state.h"
#include "export_run.h"
#include "generate/binformat.h"
#include "input.h"
#include "platform/files.h"
#include "view/origin.h"

namespace pv::cli {

namespace {

const char* kExportUsage =
    "usage: plotvane-cli export [-o OUT | -o - --kind bas|csv] [--kind bas|bin|csv]\n"
    "                           [--side 0|1|2|3] [--origin centre|corner|X,Y] [--format NAME]\n"
    "                           [--set KEY=VALUE ...] [--] IN\n"
    "  Writes the drawing's motion to OUT: a Basic program for \".bas\", Bin data for \".bin\",\n"
    "  a CSV table for any other extension. OUT is replaced only when all went well.\n"
    "  -o -      writes the Basic program or the table to standard output; --kind must say\n"
    "            which (Bin data needs a file)\n"
    "  --kind    bas, bin or csv; with a file it must agree with the file's extension\n"
    "  --side    axis orientation for this run\n"
    "  --origin  program origin: centre (default), corner of the drawing's box, or offsets X,Y\n"
    "  --format  name of a Bin format in BinFormat of the working directory\n"
    "  --set     base, speed, accel, decel (one line each), insert-before, insert-after,\n"
    "            precision, split-circle, split-ellipse (flags 1 or 0); applied after the\n"
    "            input is read, nothing is stored\n"
    "  --        ends the options: what follows is the input, even when it starts with -\n";

// Keys accepted by --set. Precision, the two split flags and the four motion lines get their own
// value checks in parseMotionOptions; insert-before and insert-after take any text.
const char* kSetKeys[] = {"base",      "speed",         "accel",
                          "decel",     "insert-before", "insert-after",
                          "precision", "split-circle",  "split-ellipse"};

// The whole text must parse and the result must be finite: "1.5x" fails on the trailing x, and
// "inf" or "nan" parse but are refused by isfinite.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Splits at the first comma: "10,-2.5" gives x 10 and y -2.5, while "10,2,3" fails because "2,3"
// has trailing text.
bool parseOffsets(const std::string& text, double& x, double& y) {
    std::size_t comma = text.find(',');
    return comma != std::string::npos && parseNumber(text.substr(0, comma), x) &&
           parseNumber(text.substr(comma + 1), y);
}

bool isMotionKey(const std::string& key) {
    return key == "base" || key == "speed" || key == "accel" || key == "decel";
}

int refuse(Ui& ui, const std::string& message) {
    ui.messageBox(message, Buttons::Ok);
    return 2;
}

}  // namespace

// Returns 0 or usage status 1. With wantOutput false, -o and --kind fall through to "unknown
// option", and only the input is required.
int parseMotionOptions(Context& ctx, const char* usage, bool wantOutput, MotionOptions& o) {
    bool haveOutput = false, optionsEnded = false;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // Consumes the next argument by advancing i past it; returns false when the option is the
        // last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= ctx.args.size()) return false;
            out = ctx.args[++i];
            return true;
        };
        // The first "--" is skipped. Every later argument is then taken as the input, and a second
        // one is refused just as it would be before "--".
        if (optionsEnded || a == "--") {
            if (!optionsEnded) {
                optionsEnded = true;
                continue;
            }
            if (!o.input.empty()) return usageError(usage, ctx.err, "only one input drawing");
            o.input = a;
        } else if (a == "--kind" && wantOutput) {
            if (!value(o.kind) || (o.kind != "bas" && o.kind != "bin" && o.kind != "csv"))
                return usageError(usage, ctx.err, "--kind takes bas, bin or csv");
        } else if (a == "-o" && wantOutput) {
            if (haveOutput) return usageError(usage, ctx.err, "-o given twice");
            if (!value(o.output) || o.output.empty())
                return usageError(usage, ctx.err, "-o needs a file");
            haveOutput = true;
        } else if (a == "--side") {
            if (!value(o.side) || o.side.size() != 1 || o.side[0] < '0' || o.side[0] > '3')
                return usageError(usage, ctx.err, "--side takes 0, 1, 2 or 3");
        } else if (a == "--origin") {
            // Only checked here; prepareMotionRun parses the same text again into the origin
            // state.
            double x, y;
            if (!value(o.origin) ||
                (o.origin != "centre" && o.origin != "corner" && !parseOffsets(o.origin, x, y)))
                return usageError(usage, ctx.err, "--origin takes centre, corner or X,Y");
        } else if (a == "--format") {
            if (!value(o.format) || o.format.empty())
                return usageError(usage, ctx.err, "--format needs a name");
            // A name, looked up in the format folder; never a path to somewhere else.
            if (!isValidFormatName(o.format))
                return usageError(
                    usage, ctx.err,
                    "--format takes the name of a Bin format, not a path: " + o.format);
        } else if (a == "--set") {
            std::string kv;
            if (!value(kv)) return usageError(usage, ctx.err, "--set needs KEY=VALUE");
            std::size_t eq = kv.find('=');
            std::string key = kv.substr(0, eq);
            bool known = false;
            for (const char* k : kSetKeys) known = known || key == k;
            // Without '=' the whole argument becomes the key, and that case is refused together
            // with unknown keys.
            if (eq == std::string::npos || !known)
                return usageError(usage, ctx.err, "--set: unknown setting " + key);
            std::string val = kv.substr(eq + 1);
            double number;
            if (key == "precision" && !parseNumber(val, number))
                return usageError(usage, ctx.err, "--set precision takes a number");
            if ((key == "split-circle" || key == "split-ellipse") && val != "0" && val != "1")
                return usageError(usage, ctx.err, "--set " + key + " takes 1 or 0");
            if (isMotionKey(key) && !motionTextUsable(val))
                return usageError(usage, ctx.err, "--set " + key + " takes one line of text");
            o.sets.emplace_back(key, val);
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError(usage, ctx.err, "unknown option " + a);
        } else if (o.input.empty()) {
            o.input = a;
        } else {
            return usageError(usage, ctx.err, "only one input drawing");
        }
    }
    if (o.input.empty()) return usageError(usage, ctx.err, "no input drawing");
    if (!wantOutput) return 0;
    if (!haveOutput) return usageError(usage, ctx.err, "no output file");
    // Standard output needs an explicit kind, and Bin is refused there.
    if (o.output == kStandardOutput) {
        if (o.kind.empty()) return usageError(usage, ctx.err, "-o - needs --kind bas or csv");
        if (o.kind == "bin")
            return usageError(usage, ctx.err, "Bin data goes into a file, not to -o -");
    } else if (!o.kind.empty() && o.kind != exportKind(o.output)) {
        return usageError(usage, ctx.err,
                          "--kind " + o.kind + " does not agree with " + o.output + ", which " +
                              "makes " + exportKind(o.output));
    }
    return 0;
}

// Returns 0 when the run may go on. Otherwise it returns loadInputs' status, or 2 after refuse has
// shown the reason.
int prepareMotionRun(const MotionOptions& o, Session& session, bool needFormat) {
    Workspace& ws = session.ws;
    Settings& s = ws.settings;
    // Every run starts as the program does: defaults, then the store. The language comes from
    // the command line.
    const bool chinese = s.chinese;
    // appDir survives the reset; when none was set, the current directory is used.
    const std::string appDir = s.appDir;
    s.reset();
    ws.binFormat.reset();
    ws.origin.reset();
    readSettings(s);
    s.chinese = chinese;
    s.appDir = appDir.empty() ? currentDirectory() : appDir;

    // Loaded only after the settings are reset and read from the store, so the import runs with
    // those settings.
    if (int rc = loadInputs(session, {o.input})) return rc;
    // Applied after loading, on top of the store. Precision has already been checked, so strtod
    // needs no end check here.
    for (const auto& [key, value] : o.sets) {
        if (key == "base")
            s.baseText = value;
        else if (key == "speed")
            s.speedText = value;
        else if (key == "accel")
            s.accelText = value;
        else if (key == "decel")
            s.decelText = value;
        else if (key == "insert-before")
            s.insertBefore = value;
        else if (key == "insert-after")
            s.insertAfter = value;
        else if (key == "precision")
            s.segPrecision = std::strtod(value.c_str(), nullptr);
        else if (key == "split-circle")
            s.splitCircle = value == "1";
        else if (key == "split-ellipse")
            s.splitEllipse = value == "1";
    }
    // Overrides the stored side for this run only; nothing here writes the store.
    if (!o.side.empty()) s.originSide = o.side;
    // A drawing whose import produced no groups is refused before any origin or format work.
    if (ws.import.groupCount == 0)
        return refuse(session.ui, session.ui.say("请打开或导入文件后再进行此操作！",
                                      "Please do this again after open or import file!"));

    OriginState& org = ws.origin;
    if (o.origin == "centre") {
        org.originOffsetX = org.originOffsetY = 0;
    } else if (o.origin == "corner") {
        // The corner rule for a centred drawing: half the box's sizes.
        const Extents& e = ws.drawing.extents;
        // For example, a box from x -50 to 150 gives originOffsetX 100.
        org.originOffsetX = (e.maxX - e.minX) / 2;
        org.originOffsetY = (e.maxY - e.minY) / 2;
    } else {
        // Cannot fail here, because parseMotionOptions accepted this same text.
        parseOffsets(o.origin, org.originOffsetX, org.originOffsetY);
    }

    if (needFormat) {
        // The order of choice is --format, then the stored binSet, then kOrbelFormat.
        std::string name = !o.format.empty()   ? o.format
                           : !s.binSet.empty() ? s.binSet
                                               : std::string(kOrbelFormat);
        // Nothing is created here: a preset without its file is built in memory.
        if (const std::string problem = binFormatProblem(ws, name); !problem.empty())
            return refuse(session.ui, problem);
        // Recorded in the settings only after binFormatProblem found nothing wrong with the name.
        s.binSet = name;
    }
    return 0;
}

int cmdExport(Context& ctx) {
    if (wantsHelp(ctx.args, kExportUsage, ctx.out)) return 0;
    MotionOptions o;
    if (int rc = parseMotionOptions(ctx, kExportUsage, true, o)) return rc;
    CliUi ui(ctx.err, ctx.ws);
    Session session(ui, ctx.ws);
    // The kind is worked out once from --kind or the file name; only Bin output needs a format in
    // prepareMotionRun.
    const std::string kind = o.kind.empty() ? exportKind(o.output) : o.kind;
    if (int rc = prepareMotionRun(o, session, kind == "bin")) return rc;
    if (o.output == kStandardOutput) {
        const std::string bytes = exportTextBytes(session.viewDoc, kind, basicInputsInForce(ctx.ws), ui);
        if (bytes.empty()) return 2;  // refused, and said why
        ctx.out << bytes;
        return 0;
    }
    // Any result other than Written becomes status 2; exportToFile is given the Ui, which is how
    // its messages reach standard error.
    return exportToFile(session.viewDoc, o.output, exportInputsInForce(ctx.ws), ui) ==
                   ExportResult::Written
               ? 0
               : 2;
}

}  // namespace pv::cli

/*
 * Implements the info command, which reads one drawing into a session and reports on it. It counts
 * the figures of the view document per kind, then prints the group count, those counts, the
 * extents and the travel length. With --time it also prints an estimate of how long the Basic
 * program generated from the drawing takes to run. With --time the input goes through
 * prepareMotionRun, so the stored motion settings and a pvn's own motion texts apply; without it
 * the input goes through loadInputs alone. Figure counts come from session.viewDoc, while the
 * group count and the extents are read from the workspace ctx.ws.
 */
#include <cstdio>
#include <ostream>

#include "cli.h"
#include "document/model.h"
#include "document/optimise.h"
#include "document/pvn.h"
#include "base/drawing_state.h"
#include "export_run.h"
#include "generate/basic.h"
#include "generate/inputs.h"
#include "generate/job_time.h"
#include "input.h"

namespace pv::cli {

namespace {

const char* kInfoUsage =
    "usage: plotvane-cli info [--time] [--] FILE\n"
    "  Prints the number of groups, the figures per kind, the extents of a drawing and the\n"
    "  length of its travel (moves without work).\n"
    "  --time  also estimates the run time of its Basic program from the stored motion\n"
    "          settings (or a pvn drawing's own): \"time: S s\", \"time: unknown\" without a\n"
    "          positive speed.\n";

// Pairs a figure type code with the name printed for it; the order of kKinds is the order of the
// printed lines and of the counts array.
struct Kind {
    std::int32_t code;
    const char* name;
};
const Kind kKinds[] = {
    {VECT_LINE, "LINE"}, {VECT_CIRC, "CIRC"}, {VECT_ELLIPSE, "ELLIPSE"},
    {VECT_ARC, "ARC"},   {VECT_EARC, "EARC"}, {VECT_BEZIER, "BEZIER"},
};

// Formats a value with two decimals through appendFixed2 into a fresh string, for the extents
// line.
std::string fixed2(double v) {
    std::string s;
    appendFixed2(s, v);
    return s;
}

}  // namespace

int cmdInfo(Context& ctx) {
    if (wantsHelp(ctx.args, kInfoUsage, ctx.out)) return 0;
    std::vector<std::string> inputs;
    bool wantTime = false;
    // --time may appear anywhere, "--" makes every later word an input, and a lone "-" counts as
    // an input because only dash words longer than one character are treated as options.
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        if (a == "--time") {
            wantTime = true;
            continue;
        }
        if (a == "--") {
            inputs.insert(inputs.end(), ctx.args.begin() + static_cast<long>(i) + 1,
                          ctx.args.end());
            break;
        }
        if (a.size() > 1 && a[0] == '-')
            return usageError(kInfoUsage, ctx.err, "unknown option " + a);
        inputs.push_back(a);
    }
    // Zero inputs and two or more inputs both give the same usage error.
    if (inputs.size() != 1) return usageError(kInfoUsage, ctx.err, "info takes one drawing");

    CliUi ui(ctx.err, ctx.ws);
    Session session(ui, ctx.ws);
    if (wantTime) {
        // As export reads them: the settings store, then the drawing (a pvn's own motion texts).
        MotionOptions run;
        run.input = inputs[0];
        if (int rc = prepareMotionRun(run, session, false)) return rc;
    } else if (int rc = loadInputs(session, inputs)) {
        return rc;
    }

    // counts is indexed in step with kKinds; a figure whose type is in no entry is counted in
    // others instead.
    int counts[std::size(kKinds)] = {};
    int jumps = 0, others = 0, figures = 0;
    VectGroup* cursor = session.viewDoc.groups;
    // When the head group has a successor, the walk starts at that successor; when it has none,
    // the walk starts at the head itself. link_table's --group numbering starts at the same group.
    VectGroup* first = cursor && cursor->next ? cursor->next : cursor;
    forEachMember(first, [&](VectGroup& g) {
        forEachMember(g.vects, [&](const Vect& v) {
            ++figures;
            // A jump is a LINE with PATH_EMPTY as its path flag; the kind loop below still counts
            // it as a LINE, so the jumps figure is part of the LINE figure.
            if (v.type == VECT_LINE && v.pathFlag == PATH_EMPTY) ++jumps;
            for (std::size_t i = 0; i < std::size(kKinds); ++i) {
                if (kKinds[i].code == v.type) {
                    ++counts[i];
                    // This return leaves only the per-figure lambda, so a figure that matched a
                    // kind is never also counted in others.
                    return;
                }
            }
            ++others;
        });
    });

    const Extents& e = ctx.ws.drawing.extents;
    ctx.out << "groups: " << ctx.ws.import.groupCount << '\n';
    ctx.out << "figures: " << figures << '\n';
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        ctx.out << "  " << kKinds[i].name << ": " << counts[i];
        if (kKinds[i].code == VECT_LINE) ctx.out << " (jumps: " << jumps << ')';
        ctx.out << '\n';
    }
    if (others) ctx.out << "  other: " << others << '\n';
    ctx.out << "extents: x " << fixed2(e.minX) << " .. " << fixed2(e.maxX) << ", y "
            << fixed2(e.minY) << " .. " << fixed2(e.maxY) << '\n';
    char line[64];
    // The travel length is printed with two decimals; the 64-byte buffer holds the label, the
    // number and the newline.
    std::snprintf(line, sizeof line, "travel: %.2f\n", travelLength(session.viewDoc));
    ctx.out << line;
    if (wantTime) {
        // An empty Basic text yields no estimate, and nullopt is passed to jobTimeLine for it;
        // otherwise the estimate uses the motion limits of the settings in force after
        // prepareMotionRun.
        const std::string basic = GenerateBasic(session.viewDoc, basicInputsInForce(ctx.ws), ui);
        const std::optional<double> t =
            basic.empty() ? std::nullopt : estimateProgramTime(basic, motionLimits(ctx.ws.settings));
        ctx.out << jobTimeLine(t) << '\n';
    }
    return 0;
}

}  // namespace pv::cli

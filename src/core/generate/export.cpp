/*
 * Runs the export command from the file dialog to the written file. exportCommand asks for a path,
 * and exportToFile picks a branch by the path's extension. A text export generates the Basic
 * program, turns it into the CSV table unless the kind is "bas", and gives every line CR LF
 * endings. A Bin export checks and reloads the format definition, runs the listing and then the
 * data with the counts passed between them, and stamps the file title into the image. Every write
 * goes through writeFileAtomically, and failures reach the user through a message box.
 */
#include "generate/export.h"

#include <algorithm>

#include "base/workspace.h"
#include "generate/basic.h"
#include "generate/bindata.h"
#include "generate/binformat.h"
#include "generate/binlisting.h"
#include "generate/csv.h"
#include "platform/atomic_file.h"

namespace pv {

namespace {

// Only '/' separates folders here: "out/job.bin" gives "job.bin", and a path with no slash comes
// back whole.
std::string fileName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A failed write is reported with the file and the reason on the next line.
ExportResult writeFailed(const char* message, const std::string& path, const std::string& why,
                         Ui& ui) {
    ui.messageBox(std::string(message) + "\n" + path + ": " + why, Buttons::Ok);
    return ExportResult::Failed;
}

ExportResult writeText(const std::string& path, const std::string& bytes, Ui& ui) {
    std::string why;
    if (writeFileAtomically(path, bytes, &why)) return ExportResult::Written;
    // A text file that could not be written is reported like a failed Bin export.
    return writeFailed(ui.say("导出文件失败！", "Export file failed!"), path, why, ui);
}

}  // namespace

// The extension is taken after the last dot of the name alone, so a dot in a folder does not
// count; "Job.BAS" and a name with no dot both give "csv".
std::string exportKind(const std::string& path) {
    std::string name = fileName(path);
    std::size_t dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (ext == "bas") return "bas";
    if (ext == "bin") return "bin";
    return "csv";
}

std::string fileTitle(const std::string& path) {
    std::string name = fileName(path);
    std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A range "E-H" gives first E and last H, a lone number N gives first 0 and last N, and "-1" means
// there is no title slot.
void putBinTitle(std::vector<float>& data, const std::string& nameLoc, const std::string& title) {
    if (nameLoc == "-1") return;
    std::size_t dash = nameLoc.find('-');
    const long long first = dash == std::string::npos ? 0 : textInt(nameLoc.substr(0, dash));
    const long long last =
        dash == std::string::npos ? textInt(nameLoc) : textInt(nameLoc.substr(dash + 1));
    if (last - first + 1 <= 0) return;
    const long long size = static_cast<long long>(data.size());
    auto inside = [&](long long i) { return i >= 0 && i < size; };
    // The whole range inside the image is cleared first, so a title shorter than the range leaves
    // zeros behind it.
    for (long long i = std::max(first, 0LL); i <= last && i < size; ++i)
        data[static_cast<std::size_t>(i)] = 0.0f;
    // One character goes into each value as a signed char, so bytes above 127 come out negative,
    // and characters past `last` are dropped. Title "AB" into "4-7" gives 65, 66, 0, 0 at indices
    // 4 to 7.
    for (std::size_t j = 0; j < title.size(); ++j) {
        const long long i = first + static_cast<long long>(j);
        if (i > last) break;
        if (inside(i))
            data[static_cast<std::size_t>(i)] =
                static_cast<float>(static_cast<signed char>(title[j]));
    }
}

// Every CR is dropped and a CR is put before each LF, so "a\r\nb\nc" becomes "a\r\nb\r\nc" and a
// lone CR vanishes.
std::string textFileBytes(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

ExportInputs exportInputsInForce(const Workspace& ws) {
    return {basicInputsInForce(ws), binInputsInForce(ws), ws.settings.binSet};
}

std::string exportTextBytes(CDezavaduvuDoc& doc, const std::string& kind, const BasicInputs& in,
                            Ui& ui) {
    const std::string basic = GenerateBasic(doc, in, ui);
    return textFileBytes(kind == "bas" ? basic : BasicToCsv(doc, basic, in.loaded));
}

ExportResult exportToFile(CDezavaduvuDoc& doc, const std::string& path, const ExportInputs& in,
                          Ui& ui) {
    Workspace& ws = doc.ws;
    const std::string kind = exportKind(path);
    ws.exportState.lastExportKind = kind;
    if (kind != "bin") {
        // A generator that refuses the drawing (a number out of range) gives an empty text and
        // has told the user; nothing is written then.
        const std::string bytes = exportTextBytes(doc, kind, in.basic, ui);
        // An empty text with a drawing loaded means the generator refused; with nothing loaded,
        // the empty file is still written.
        if (bytes.empty() && in.basic.loaded) return ExportResult::Refused;
        return writeText(path, bytes, ui);
    }

    // A definition without its keys would give an image of made-up positions.
    if (const std::string problem = binFormatProblem(ws, in.binSet); !problem.empty()) {
        ui.messageBox(problem, Buttons::Ok);
        return ExportResult::Refused;
    }
    BinFormatState& st = ws.binFormat;
    if (in.bin.loaded) LoadBinFormat(ws, in.binSet);
    // The listing and the data walk the drawing once each: half of the progress each.
    BinInputs listing = in.bin, data = in.bin;
    if (in.bin.progress) {
        // A listing fraction of 0.5 reports 0.25, and a data fraction of 0.5 reports 0.75; the
        // lambdas refer to `in`, which outlives both builds.
        listing.progress = [&in](double f) { in.bin.progress(f / 2); };
        data.progress = [&in](double f) { in.bin.progress(0.5 + f / 2); };
    }
    // The last listing's counts go in and the listing updates them. They are kept in the working
    // copy before the data is built, so the data uses this listing's counts; they are kept even
    // when the listing comes out empty.
    BinCounts counts = binCountsInForce(st);
    const bool listed = !BuildBinListing(doc, st.format, listing, counts, ui).empty();
    keepBinCounts(st, counts);
    // With no drawing loaded, an empty listing is not a refusal and the data is still built.
    if (!listed && in.bin.loaded) return ExportResult::Refused;
    if (!BuildBinData(doc, st.format, data, counts, ui)) return ExportResult::Refused;
    putBinTitle(doc.binData, st.format[BinKey::m_FileNameLoc], fileTitle(path));
    std::string why;
    if (!writeFileAtomically(path, binBytes(doc.binData), &why))
        return writeFailed(ui.say("导出bin失败！", "Export bin failed!"), path, why, ui);
    return ExportResult::Written;
}

std::optional<std::string> askExportFile(ExportState& st, Ui& ui) {
    FileDialog dialog;
    dialog.save = true;
    dialog.filter = ui.say("Basic文件(*.bas)|*.bas|二进制文件(*.bin)|*.bin|表格数据文件(*.csv)|*.csv|",
                        "Basic File(*.bas)|*.bas|Binary File(*.bin)|*.bin|Tabular Data "
                        "File(*.csv)|*.csv|");
    dialog.defaultExt = "bas";
    dialog.proposedName = "File" + std::to_string(st.exportCounter);
    dialog.overwritePrompt = true;
    const std::string& last = st.lastExportKind;
    // Indices are 1-based in the filter's order (bas 1, bin 2, csv 3); with no earlier export, bas
    // is selected.
    dialog.filterIndex = last == "bin" ? 2 : last == "csv" ? 3 : 1;
    std::optional<std::string> path = ui.fileDialog(dialog);
    // The counter grows only when a name is confirmed, so a cancelled dialog proposes the same
    // name next time.
    if (path) ++st.exportCounter;
    return path;
}

ExportResult exportCommand(CDezavaduvuDoc& doc, Ui& ui) {
    // While a simulation runs, the command does nothing and reports Cancelled.
    if (doc.ws.run.simulating) return ExportResult::Cancelled;
    std::optional<std::string> path = askExportFile(doc.ws.exportState, ui);
    if (!path) return ExportResult::Cancelled;
    return exportToFile(doc, *path, exportInputsInForce(doc.ws), ui);
}

}  // namespace pv

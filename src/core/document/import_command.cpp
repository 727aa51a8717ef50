// The Import command around the import itself: the file dialog and its filter, the unit dialog of
// a plotter file, the refusal of files that are no drawing, and the file's path kept for the
// title.
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/dialogs.h"
#include "base/settings.h"
#include "document/formats.h"
#include "document/import.h"
#include "platform/files.h"

namespace pv {

bool refuseSpecialFile(const std::string& path, Ui& ui) {
    if (!isSpecialFile(path)) return false;
    ui.messageBox(ui.say("打开文件失败", "Failed to open file") + ("\n" + specialFileReason(path)),
                  Buttons::Ok);
    return true;
}

std::string CSetUnit::check(const Ui& ui) {
    double v = 0;
    if (!parseNumber(valueText, v) || !std::isfinite(v)) return enterNumberText(ui.chinese());
    if (v <= 0) return ui.say("请输入一个大于0的数字。", "Please enter a number greater than 0.");
    if (!plotUnitUsable(v)) return enterNumberText(ui.chinese());  // so small that dividing overflows
    value = v;
    return {};
}

void askPlotUnit(Settings& settings, Ui& ui) {
    CSetUnit dialog;
    if (!ui.runDialog(dialog)) return;
    // A zero, negative, tiny or non-finite divisor would turn coordinates into inf or NaN.
    if (!plotUnitUsable(dialog.value)) return;
    settings.plotUnit = dialog.value;
}

bool importPath(CDezavaduvuDoc& doc, const std::string& path, Ui& ui, const ImportReader& reader) {
    ImportKind kind{};
    if (!importKindOf(path, kind)) {
        ui.messageBox(ui.say("打开文件失败", "Failed to open file"), Buttons::Ok);
        return false;
    }
    // A pipe or a device would hold the reading up for ever, or feed it without end; it is
    // refused before the unit dialog and before anything changes.
    if (refuseSpecialFile(path, ui)) return false;
    if (formatOfPath(path)->units == FileFormat::Units::PlotUnit) askPlotUnit(doc.ws.settings, ui);
    DrawingState& dr = doc.ws.drawing;
    std::string previous = dr.sourcePath;
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    dr.sourcePath = ec ? path : full.string();
    if (importFile(doc, kind, path, ui, reader)) return true;
    dr.sourcePath = std::move(previous);
    return false;
}

std::string importFilterText(const Ui& ui) {
    return ui.say(
        "AutoCad图形交换文件(*.dxf)|*.dxf|HPGL Plotter文件(*.PLT)|*.PLT|Adobe "
        "Illustratro文件(*.ai)|*.ai|SVG矢量图形文件(*.svg)|*.svg|所有文件(*.*)|*.*||",
        "AutoCad Graphics Interchange File(*.dxf)|*.dxf|HPGL Plotter File(*.PLT)|*.PLT|"
        "Adobe Illustratro File(*.ai)|*.ai|Scalable Vector Graphics File(*.svg)|*.svg|"
        "All File(*.*)|*.*||");
}

std::optional<std::string> askImportFile(Workspace& ws, Ui& ui,
                                         const std::function<void()>& resetView) {
    if (resetView) resetView();
    ws.run.simulating = false;
    ws.run.redrawEnabled = true;

    FileDialog dialog;
    dialog.filter = importFilterText(ui);
    ImportState& st = ws.import;
    dialog.filterIndex = st.importFilter + 1;
    auto path = ui.fileDialog(dialog);
    if (!path) return path;
    st.importFilter =
        dialog.filterIndex >= 1 && dialog.filterIndex <= 5 ? dialog.filterIndex - 1 : 0;
    ui.setStatus(0, ui.say("正在加载...请稍后...", "Being loaded...Please later..."));
    return path;
}

void importCommand(CDezavaduvuDoc& doc, Ui& ui, const std::function<void()>& resetView,
                   const ImportReader& reader) {
    const auto path = askImportFile(doc.ws, ui, resetView);
    if (!path) return;
    importPath(doc, *path, ui, reader);
    ui.requestRepaint();
}

}  // namespace pv

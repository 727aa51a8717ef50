#include "input.h"

#include "base/settings.h"
#include "document/formats.h"
#include "document/import.h"

namespace pv::cli {

namespace {

int refuse(Session& session) {
    session.ui.messageBox(session.ui.say("打开文件失败", "Failed to open file"), Buttons::Ok);
    return 2;
}

}  // namespace

int loadInputs(Session& session, const std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const FileFormat* format = formatOfPath(path);
        if (!format) return refuse(session);
        // A pipe or a device is refused by the open and the import themselves.
        if (format->kind == FileFormat::Kind::Drawing) {
            if (!session.openFile(path)) return 2;
        } else {
            // IMPORT BRANCH: imported as after the Import command's file dialog, so a second
            // input adds to the drawing. The unit dialog is answered Cancel here: the PLT unit
            // comes from --plot-unit. A file that yields nothing stops the run.
            // Nothing imports after the last input, so its import need not keep the figures
            // as imported besides the drawing.
            session.viewDoc.finalImport = i + 1 == paths.size();
            if (!importPath(session.viewDoc, path, session.ui)) return 2;
        }
    }
    return 0;
}

}  // namespace pv::cli

#include "input.h"

#include "app/settings.h"
#include "document/import.h"

namespace pv::cli {

namespace {

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

int refuse(Session& session) {
    session.ui.messageBox(say("打开文件失败", "Failed to open file"), Buttons::Ok);
    return 2;
}

}  // namespace

int loadInputs(Session& session, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const std::string ext = extensionOf(path);
        if (ext == "pvn") {
            if (!session.openFile(path)) return 2;
        } else if (ext == "dxf" || ext == "PLT" || ext == "plt" || ext == "ai") {
            // IMPORT BRANCH: imported as after the Import command's file dialog, so a second
            // input adds to the drawing. The unit dialog is answered Cancel here: the PLT unit
            // comes from --plot-unit. A file that yields nothing stops the run.
            if (!importPath(session.viewDoc, path, session.ui)) return 2;
        } else {
            return refuse(session);
        }
    }
    return 0;
}

}  // namespace pv::cli

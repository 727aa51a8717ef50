#include "input.h"

#include "app/settings.h"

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
            // IMPORT BRANCH: to be replaced by the call of importDrawing(...) once the command
            // line can import; until then these drawings are refused like unknown files.
            return refuse(session);
        } else {
            return refuse(session);
        }
    }
    return 0;
}

}  // namespace pv::cli

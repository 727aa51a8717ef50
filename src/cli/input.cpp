#include "input.h"

#include <sys/stat.h>

#include "app/settings.h"
#include "document/formats.h"
#include "document/import.h"

namespace pv::cli {

namespace {

int refuse(Session& session, const std::string& why = {}) {
    session.ui.messageBox(say("打开文件失败", "Failed to open file") + why, Buttons::Ok);
    return 2;
}

// A pipe or a device would hold the readers up for ever (or feed them without end).
bool isPipeOrDevice(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

int loadInputs(Session& session, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const FileFormat* format = formatOfPath(path);
        if (!format) return refuse(session);
        if (isPipeOrDevice(path)) return refuse(session, "\n" + path + ": not a regular file");
        if (format->kind == FileFormat::Kind::Drawing) {
            if (!session.openFile(path)) return 2;
        } else {
            // IMPORT BRANCH: imported as after the Import command's file dialog, so a second
            // input adds to the drawing. The unit dialog is answered Cancel here: the PLT unit
            // comes from --plot-unit. A file that yields nothing stops the run.
            if (!importPath(session.viewDoc, path, session.ui)) return 2;
        }
    }
    return 0;
}

}  // namespace pv::cli

/*
 * Holds what the link commands share. LinkCliUi answers the save dialog and the settings dialogs
 * from command options instead of asking the user. parseTimeout reads small positive decimal
 * numbers. runLinkJob sets the default time-out, resets and opens the link, runs a job, reports
 * its library code and then closes the link.
 */
#include <ostream>

#include "controller/link.h"
#include "link/dialogs.h"
#include "link/link.h"
#include "link_commands.h"

namespace pv::cli {

// With --save the given path is used as it stands; without it the proposed name is joined to the
// default extension, for example name N and extension bas give "N.bas".
std::optional<std::string> LinkCliUi::fileDialog(FileDialog& dialog) {
    if (!savePath.empty()) return savePath;
    return dialog.proposedName + "." + dialog.defaultExt;
}

// The dialog is always accepted; an empty qrjName leaves the proposed name as it is.
bool LinkCliUi::runDialog(CQrjNameDlg& q) {
    if (!qrjName.empty()) q.qrjName = qrjName;
    return true;
}

bool LinkCliUi::runDialog(CChangeNum& c) {
    c.blockText = block;
    return true;
}

bool LinkCliUi::runDialog(CSendToTable& t) {
    t.startEdit = start;
    t.lengthEdit = count;
    // Relative mode is motion index 1 and absolute is 0; a lead axis of y is axis 1.
    t.motionIndex = relative ? 1 : 0;
    t.chooseAxis(leadY ? 1 : 0);
    if (byLength) t.chooseByLength();
    t.splitEdit = split;
    return true;
}

// Accepts 1 to 7 decimal digits, so the value is at most 9999999 and std::stoi cannot overflow or
// throw; zero is refused. It is also used for port and group numbers.
bool parseTimeout(const std::string& text, int& ms) {
    if (text.empty() || text.size() > 7 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    ms = std::stoi(text);
    return ms > 0;
}

int printCode(int code, Context& ctx) {
    ctx.err << controller::codeMessage(code) << '\n';
    return 2;
}

// The handle and address are stored in the workspace's link state only when the open succeeds; a
// nonzero library code is printed and becomes exit status 2.
int openCommandLink(const std::string& address, Context& ctx) {
    std::uintptr_t h = 0;
    int rc = Tarn_OpenEth(address.c_str(), &h);
    if (rc != 0) return printCode(rc, ctx);
    ctx.ws.link.linkHandle = h;
    ctx.ws.link.controllerIp = address;
    return 0;
}

// The status stays 2 when the job yields nothing or a nonzero code. The link is closed in both of
// those cases, but not when opening it failed, because that case returns early.
int runLinkJob(const std::string& address, int timeoutMs, const std::string& done, Context& ctx,
               const std::function<std::optional<int>()>& job) {
    controller::setDefaultTimeout(timeoutMs);
    ctx.ws.link.reset();
    if (int rc = openCommandLink(address, ctx)) return rc;
    int status = 2;
    if (const std::optional<int> code = job()) {
        if (*code == 0) {
            ctx.out << done << '\n';
            status = 0;
        } else {
            printCode(*code, ctx);
        }
    }
    closeLinkAtExit(ctx.ws.link);
    return status;
}

}  // namespace pv::cli

// The command line's link commands: search, download and table.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli.h"

namespace pv::cli {

int cmdSearch(Context& ctx);
int cmdDownload(Context& ctx);
int cmdTable(Context& ctx);

// The Ui of a link command: messages go to standard error, the save dialog answers the path the
// command was given, and each dialog model is filled with the command's options.
class LinkCliUi : public CliUi {
public:
    using CliUi::CliUi;
    std::optional<std::string> fileDialog(FileDialog& dialog) override;
    using CliUi::runDialog;
    bool runDialog(CQrjNameDlg& model) override;
    bool runDialog(CChangeNum& model) override;
    bool runDialog(CSendToTable& model) override;

    std::string savePath;  // empty: the proposed name with the default extension
    std::string qrjName;   // empty: keep the proposed name
    std::string block = "1";
    // The Table dialog's entries.
    std::string start = "0", count = "100", split = "100";
    bool relative = false, leadY = false, byLength = false;
};

// Reads "--timeout MS" and "--to ADDRESS"-style values; shared by the link commands.
bool parseTimeout(const std::string& text, int& ms);

// Opens the link to `address` for a command; 0 or the exit status (the code has been printed).
int openCommandLink(const std::string& address, Context& ctx);
// Prints a library code as "code N: TEXT" on standard error and returns 2.
int printCode(int code, Context& ctx);

// Opens the link to `address` with the time-out `timeoutMs`, runs `job` on it and closes it again.
// `job` answers the library code of its transfer, or nothing when it could not even be prepared
// (its Ui has said why). Prints `done` after a transfer that succeeded; answers the exit status.
int runLinkJob(const std::string& address, int timeoutMs, const std::string& done, Context& ctx,
               const std::function<std::optional<int>()>& job);

}  // namespace pv::cli

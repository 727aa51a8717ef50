// The command-line front end: plotvane-cli SUBCOMMAND ARGS...
// It never asks questions and never writes the settings store. Exit status: 0 success,
// 1 unusable command line (a usage line is printed), 2 the program refused (its message is
// printed on standard error).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "base/ports.h"
#include "base/workspace.h"

namespace pv::cli {

// The Ui port of the command line: messages go to standard error, questions are answered
// No (or Cancel), dialogs and file dialogs are cancelled.
class CliUi : public Ui {
public:
    // Speaks the language of `ws`, the run's program state.
    CliUi(std::ostream& err, const Workspace& ws) : err_(err) { speakWith(&ws.settings, &ws.texts); }
    // Speaks what the owner of the program state hands over later (the application does).
    explicit CliUi(std::ostream& err) : err_(err) {}
    Answer messageBox(const std::string& text, Buttons buttons) override;
    std::optional<std::string> fileDialog(FileDialog& dialog) override;
    void setStatus(int, const std::string&) override {}
    void setTitle(const std::string&) override {}
    bool runDialog(CAboutDlg&) override { return false; }
    bool runDialog(CSet&) override { return false; }
    bool runDialog(COrgin&) override { return false; }
    bool runDialog(CSetUnit&) override { return false; }
    bool runDialog(CSetBinDlg&) override { return false; }
    bool runDialog(CBinDlgEdit&) override { return false; }
    bool runDialog(CBinNameDlg&) override { return false; }
    bool runDialog(Connect&) override { return false; }
    bool runDialog(CSend&) override { return false; }
    bool runDialog(CQrjNameDlg&) override { return false; }
    bool runDialog(CChangeNum&) override { return false; }
    bool runDialog(CSendToTable&) override { return false; }
    bool runDialog(COrder&) override { return false; }
    bool fontDialog(FontChoice&) override { return false; }
    void requestRepaint() override {}

    int messageCount = 0;  // message boxes shown so far

private:
    std::ostream& err_;
};

struct Context {
    std::vector<std::string> args;  // the subcommand's own arguments (global options removed)
    std::ostream& out;
    std::ostream& err;
    Workspace& ws;                  // the run's program state
    // The process ends once the run returns, so a command may leave a large drawing to the
    // system, which takes the memory back at once, instead of giving it back record by record.
    bool processEndsAfterRun = false;
};

// Subcommands; each returns the exit status.
int cmdConvert(Context& ctx);
int cmdInfo(Context& ctx);
int cmdExport(Context& ctx);
int cmdListing(Context& ctx);

// Entry point used by main() (with `processEndsAfterRun`) and by the tests.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        bool processEndsAfterRun = false);

// True when `args` asks for help (before any "--"); prints `usage` to `out` then.
bool wantsHelp(const std::vector<std::string>& args, const char* usage, std::ostream& out);
// Prints "usage: ..." on `err` and returns 1.
int usageError(const char* usage, std::ostream& err, const std::string& why = {});

// The output name that means standard output.
inline constexpr const char* kStandardOutput = "-";

}  // namespace pv::cli

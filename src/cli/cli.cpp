/*
 * Parses the global command line, picks a subcommand by name from a fixed table and runs it
 * against a fresh Workspace, then checks that standard output really took its bytes. runCommand
 * consumes --lang and a top-level --help, takes the first other argument as the command name and
 * hands everything else to the command as its own arguments. run wraps it, flushes the output
 * stream and turns a failed stream into status 2. CliUi answers every message box without asking:
 * it prints the text to the error stream and returns the declining answer for the button set.
 * wantsHelp and usageError are the helpers each subcommand uses for --help and for usage failures.
 */
#include "cli.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "base/settings.h"
#include "link_commands.h"

namespace pv::cli {

namespace {

// Printed by usageError on every global usage failure and written to out for a --help given before
// the command name.
const char* kUsage =
    "usage: plotvane-cli [--lang en|zh] <command> [args]\n"
    "commands:\n"
    "  convert IN... -o OUT.pvn   read drawings (pvn, dxf, PLT/plt, ai, svg) and write pvn text\n"
    "  info FILE                  print groups, figures per kind and extents of a drawing\n"
    "  export IN -o OUT           write a Basic program (.bas), Bin data (.bin) or CSV table\n"
    "  listing IN                 print the Bin listing of a drawing\n"
    "  search                     list the controllers that answer a search\n"
    "  download IN --to HOST      send a drawing's motion to a controller (qbx, qrj, bin)\n"
    "  table IN --to HOST         write a curve's sampled values into a controller's Table\n"
    "Every command takes --help.\n";

struct Entry {
    const char* name;
    int (*fn)(Context&);
};

// Searched by exact, case-sensitive name in runCommand; a name that is not one of these seven
// entries ends as an unknown command.
const Entry kCommands[] = {
    {"convert", cmdConvert}, {"info", cmdInfo},     {"export", cmdExport},
    {"listing", cmdListing}, {"search", cmdSearch}, {"download", cmdDownload},
    {"table", cmdTable},
};

}  // namespace

// Every call is counted, so a caller can tell whether anything was said. The answer is always the
// declining one: Ok for a lone Ok, Cancel where Cancel is offered, No for Yes/No.
Answer CliUi::messageBox(const std::string& text, Buttons buttons) {
    ++messageCount;
    err_ << text << '\n';
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        case Buttons::YesNoCancel:
            return Answer::Cancel;
    }
    // Reached only for a Buttons value outside the four cases handled above.
    return Answer::Cancel;
}

// Always cancelled, so a command never gets a file chosen interactively.
std::optional<std::string> CliUi::fileDialog(FileDialog&) {
    return std::nullopt;
}

// Only the first "--" stops the scan, and "-h" counts as help as well as "--help".
bool wantsHelp(const std::vector<std::string>& args, const char* usage, std::ostream& out) {
    for (const auto& a : args) {
        if (a == "--") break;  // an input may be called --help
        if (a == "--help" || a == "-h") {
            out << usage;
            return true;
        }
    }
    return false;
}

int usageError(const char* usage, std::ostream& err, const std::string& why) {
    if (!why.empty()) err << "plotvane-cli: " << why << '\n';
    err << usage;
    return 1;
}

namespace {

int runCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               Workspace& ws, bool processEnds) {
    std::vector<std::string> args;
    ws.settings.chinese = false;  // English unless --lang zh
    const char* command = nullptr;
    bool optionsEnded = false;  // after "--" every argument is the command's, as it stands
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Once the command is named, "--" is pushed into args too, so the subcommand's own parser
        // also sees it and ends its options there.
        if (command && (optionsEnded || a == "--")) {
            optionsEnded = true;
            args.push_back(a);
        } else if (a == "--lang") {
            if (i + 1 >= argc) return usageError(kUsage, err, "--lang needs en or zh");
            std::string l = argv[++i];
            if (l != "en" && l != "zh") return usageError(kUsage, err, "--lang takes en or zh");
            ws.settings.chinese = (l == "zh");
        } else if (!command && (a == "--help" || a == "-h")) {
            out << kUsage;
            return 0;
        } else if (!command) {
            command = argv[i];
        } else {
            args.push_back(a);
        }
    }
    // No command name at all: the usage text is printed with no reason line.
    if (!command) return usageError(kUsage, err);
    for (const Entry& e : kCommands) {
        if (std::strcmp(e.name, command) == 0) {
            Context ctx{args, out, err, ws, processEnds};
            return e.fn(ctx);
        }
    }
    return usageError(kUsage, err, std::string("unknown command ") + command);
}

}  // namespace

// The command's status is kept unless output failed after a success: a command that returned 0
// into a closed pipe ends with 2, while one that already returned 1 or 2 keeps it.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        bool processEndsAfterRun) {
    Workspace ws;  // the run's program state
    int status = runCommand(argc, argv, out, err, ws, processEndsAfterRun);
    // Output that did not arrive (a full disk, a closed pipe) is a failure like any other.
    errno = 0;
    out.flush();
    if (!out) {
        const int error = errno;
        err << "plotvane-cli: " << say(ws.settings.chinese, "无法写入标准输出", "cannot write to standard output");
        if (error) err << ": " << std::strerror(error);
        err << '\n';
        if (status == 0) status = 2;
    }
    return status;
}

}  // namespace pv::cli

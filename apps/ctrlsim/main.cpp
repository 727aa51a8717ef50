// ctrlsim: a motion controller in a process, for tests, for trying the program without hardware
// and for a dry run of a job. See docs/protocol.md.
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "controller/protocol.h"
#include "controller/sim.h"

namespace {

const char* kUsage =
    "usage: ctrlsim --state DIR [--listen HOST:PORT] [--discovery-port P] [--serial-link PATH]\n"
    "               [--fault SPEC]...\n"
    "       ctrlsim dump --state DIR table START COUNT | flash BLOCK | files | file NAME | mac |\n"
    "                                trace NAME\n"
    "  --listen          TCP address of the links (default 127.0.0.1:5870; port 0 picks one)\n"
    "  --discovery-port  UDP port that answers searches (default 5871; 0 picks one)\n"
    "  --serial-link     make a pseudo-terminal linked at PATH and serve it as a serial port\n"
    "  --fault           drop-after=BYTES, stall-after=BYTES, garbage, slow=MS, refuse\n";

// Written only by onSignal and read by runServer through the reference handed over at the end of
// main; storing to an atomic flag is about all a signal handler can do without risk.
std::atomic<bool> stopFlag{false};

void onSignal(int) {
    stopFlag = true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The dump subcommand is recognised only as the very first argument, and the server options
    // are then not parsed at all: `ctrlsim dump --state D mac` hands runDump {"--state", "D",
    // "mac"}.
    if (!args.empty() && args[0] == "dump") {
        return controller::sim::runDump(std::vector<std::string>(args.begin() + 1, args.end()),
                                        std::cout, std::cerr);
    }
    controller::sim::Options o;
    // The default is set before parsing, so a later --listen simply overwrites it.
    o.listen = "127.0.0.1:" + std::to_string(controller::proto::kDefaultTcpPort);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not read it again as an option; returns false when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--state") {
            // A missing value ends parsing quietly; the empty stateDir is then reported after the
            // loop.
            if (!value(o.stateDir)) break;
        } else if (a == "--listen") {
            if (!value(o.listen)) break;
        } else if (a == "--discovery-port") {
            // Only digits, at most five of them, so std::stoi cannot overflow; "0" passes and
            // picks a port, "70000" fails the 65535 check, and "-1" fails the digit check.
            if (!value(v) || v.empty() || v.size() > 5 ||
                v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) > 65535) {
                std::cerr << "ctrlsim: --discovery-port takes a port number\n" << kUsage;
                return 1;
            }
            o.discoveryPort = std::stoi(v);
        } else if (a == "--serial-link") {
            if (!value(o.serialLink)) break;
        } else if (a == "--fault") {
            // --fault may be repeated, and each spec is handed to parseFault with the same
            // o.faults; without a value, v stays empty and the message names no fault.
            if (!value(v) || !controller::sim::parseFault(v, o.faults)) {
                std::cerr << "ctrlsim: unknown fault " << v << '\n' << kUsage;
                return 1;
            }
        } else {
            std::cerr << "ctrlsim: unknown option " << a << '\n' << kUsage;
            return 1;
        }
    }
    if (o.stateDir.empty()) {
        std::cerr << "ctrlsim: --state is required\n" << kUsage;
        return 1;
    }
    // Without this handler SIGINT or SIGTERM would end the process at once; the handler only sets
    // stopFlag, so runServer can notice it and return.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // With SIGPIPE ignored, a write to a link whose peer has closed fails with an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return controller::sim::runServer(o, stopFlag, std::cout, std::cerr);
}

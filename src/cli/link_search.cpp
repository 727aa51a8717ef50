/*
 * Implements the search command. It builds a space-separated address list from the --address
 * options, or uses the stored list when none is given. It hands that list and the UDP port to the
 * controller module. It then has the library write its answers into a 10240-byte buffer and prints
 * each whitespace-separated entry on a line of its own.
 */
#include <ostream>
#include <sstream>
#include <vector>

#include "controller/link.h"
#include "link/link.h"
#include "link_commands.h"

namespace pv::cli {

namespace {

const char* kSearchUsage =
    "usage: plotvane-cli search [--address A]... [--port P] [--timeout MS]\n"
    "  Asks the controllers at the stored search list (settings value Plotvane_SearchList,\n"
    "  default 127.0.0.1) and prints each one that answers as HOST:PORT, one a line.\n"
    "  --address  ask this address instead of the stored list (repeatable; HOST or HOST:PORT)\n"
    "  --port     UDP search port (default 5871)\n"
    "  --timeout  how long to wait for answers, in milliseconds (default 100)\n";

}  // namespace

int cmdSearch(Context& ctx) {
    if (wantsHelp(ctx.args, kSearchUsage, ctx.out)) return 0;
    std::string list;
    int port = controller::proto::kDefaultSearchPort, wait = 100;
    for (std::size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        const bool hasValue = i + 1 < ctx.args.size();
        if (a == "--address" && hasValue) {
            const std::string& v = ctx.args[++i];
            // An address containing a space or a tab is refused because the list is joined with
            // spaces and would then split differently.
            if (v.empty() || v.find_first_of(" \t") != std::string::npos)
                return usageError(kSearchUsage, ctx.err, "--address takes one address");
            // For example, "--address a --address b:1" gives the list "a b:1".
            list += (list.empty() ? "" : " ") + v;
        } else if (a == "--port" && hasValue) {
            // parseTimeout already refuses zero and anything above 7 digits, and the extra check
            // leaves ports 1 to 65535.
            if (!parseTimeout(ctx.args[++i], port) || port > 65535)
                return usageError(kSearchUsage, ctx.err, "--port takes a port number");
        } else if (a == "--timeout" && hasValue) {
            if (!parseTimeout(ctx.args[++i], wait))
                return usageError(kSearchUsage, ctx.err, "--timeout takes milliseconds");
        } else {
            // Every other word is an error, including a known option in last place without its
            // value; search takes no input file.
            return usageError(kSearchUsage, ctx.err, "unknown option " + a);
        }
    }
    controller::setSearchList(list.empty() ? storedSearchList() : list);
    controller::setSearchPort(port);
    // The buffer is zero-filled, so the part the library leaves unwritten reads as the end of the
    // string.
    std::vector<char> buf(10240, '\0');
    int rc = Tarn_SearchEthlist(buf.data(), int(buf.size()), wait);
    if (rc != 0) return printCode(rc, ctx);
    // The stream's >> splits at any whitespace, so spaces and newlines both separate entries.
    std::istringstream found(buf.data());
    std::string entry;
    while (found >> entry) ctx.out << entry << '\n';
    return 0;
}

}  // namespace pv::cli

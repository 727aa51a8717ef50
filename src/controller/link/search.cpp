// The controller search: one datagram to each address of the search list, answers collected for
// the wait. Nothing is sent to an address the list does not hold.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "channel.h"
#include "controller/link.h"

namespace controller::detail {

namespace {

// IPv4 gives "a.b.c.d:port", IPv6 "[addr]:port"; the port is the one the controller reports in its
// answer, not the datagram's source port.
std::string entryOf(const sockaddr_storage& from, int port) {
    char host[INET6_ADDRSTRLEN] = "";
    if (from.ss_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, host,
                    sizeof host);
        return std::string(host) + ":" + std::to_string(port);
    }
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(from).sin6_addr, host,
                sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

int runSearch(char* buffer, int size, int wait) {
    // With no room even for the terminator, nothing is written.
    if (!buffer || size < 1) return kBufferSmall;
    buffer[0] = '\0';
    if (wait < 0) wait = 0;
    const int defaultPort = searchPort();
    // Clock ticks cut to 32 bits serve as the sequence number, so answers to an earlier search do
    // not match.
    const std::uint32_t seq = std::uint32_t(Clock::now().time_since_epoch().count());
    const std::string request = proto::encodeFrame(proto::kSearch, seq, {});

    // At most one socket per address family, reused for every address of that family.
    int socks[2] = {-1, -1};  // IPv4, IPv6
    std::istringstream list(searchList());
    std::string word;
    while (list >> word) {
        std::string host;
        int port;
        // Words that do not parse are skipped, as are names that do not resolve below.
        if (!parseHostPort(word, defaultPort, host, port)) continue;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) continue;
        for (addrinfo* ai = res; ai; ai = ai->ai_next) {
            int& s = socks[ai->ai_family == AF_INET6 ? 1 : 0];
            if (s < 0) {
                s = ::socket(ai->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (s < 0) continue;
                // A broadcast address reaches the network only when the user lists it.
                int one = 1;
                ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
            }
            ::sendto(s, request.data(), request.size(), MSG_NOSIGNAL, ai->ai_addr, ai->ai_addrlen);
        }
        ::freeaddrinfo(res);
    }

    std::vector<std::string> found;
    const auto deadline = Clock::now() + std::chrono::milliseconds(wait);
    // Collects until the deadline passes, no socket is open, or poll reports an error; an
    // interrupted poll retries with the time left.
    for (;;) {
        pollfd p[2];
        int n = 0;
        for (int s : socks)
            if (s >= 0) p[n++] = {s, POLLIN, 0};
        if (n == 0) break;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        int r = ::poll(p, nfds_t(n), int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        for (int i = 0; i < n; ++i) {
            if (!(p[i].revents & POLLIN)) continue;
            char data[512];
            sockaddr_storage from{};
            socklen_t fromLen = sizeof from;
            ssize_t got = ::recvfrom(p[i].fd, data, sizeof data, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (got <= 0) continue;
            proto::FrameReader reader(64);
            reader.append(data, std::size_t(got));
            proto::Frame f;
            // A datagram must hold exactly one valid search reply with this search's sequence
            // number and nothing after it.
            if (reader.next(f) != proto::FrameReader::Status::Ready || reader.buffered() != 0 ||
                f.type != (proto::kSearch | proto::kReplyBit) || f.seq != seq)
                continue;
            proto::Cursor c(f.payload);
            std::int32_t status;
            std::uint16_t port;
            // Only a zero status and a non-zero port count as an answer.
            if (!c.i32(status) || !c.u16(port) || status != 0 || port == 0) continue;
            std::string e = entryOf(from, port);
            bool seen = false;
            // A controller answering on both families or twice appears once.
            for (const auto& x : found) seen = seen || x == e;
            if (!seen) found.push_back(e);
        }
    }
    for (int s : socks)
        if (s >= 0) ::close(s);

    std::string text;
    for (const auto& e : found) {
        std::size_t need = text.size() + (text.empty() ? 0 : 1) + e.size();
        if (need + 1 > std::size_t(size)) break;  // the entries that fit, whole
        if (!text.empty()) text += ' ';
        text += e;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    // kOk even when nothing answered or some entries did not fit.
    return kOk;
}

}  // namespace controller::detail

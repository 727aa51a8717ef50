/*
 * Moves bytes over a nonblocking TCP socket or serial terminal under deadlines, and opens, locks
 * and probes those endpoints. A Channel owns its descriptor and an eventfd: sendAll and recvSome
 * try the call first and only on EAGAIN enter wait, which polls both, so a cancel from another
 * thread ends any wait with kLinkLost. Deadlines are absolute steady-clock points, so one can span
 * several calls. openSerial's exclusive flock is what makes probeSerial's shared lock fail.
 */
#include "channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "controller/errors.h"

namespace controller::detail {

namespace {

// Milliseconds for poll, rounded up by one so poll does not wake just before the deadline, capped
// at 60000 so long waits return and re-check; 1.5 ms left gives 2, and 0.4 ms truncates to 0 and
// counts as expired.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > 60000 ? 60000 : int(left.count()) + 1;
}

}  // namespace

Channel::Channel(int fd, bool socket) : fd_(fd), socket_(socket) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Channel::~Channel() {
    // Output still queued on a serial line would hold close() until it drains (up to half a
    // minute on a stopped line); the link is gone, so it is dropped.
    if (fd_ >= 0 && !socket_) ::tcflush(fd_, TCOFLUSH);
    if (fd_ >= 0) ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
}

void Channel::cancel() {
    // Set before the eventfd write, so the poll that write wakes already sees the flag.
    cancelled_ = true;
    if (wake_ >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    }
}

int Channel::wait(short events, Clock::time_point deadline) {
    for (;;) {
        if (cancelled_) return kLinkLost;
        pollfd p[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
        int ms = remainingMs(deadline);
        if (ms == 0) return kTimeout;
        int r = ::poll(p, wake_ >= 0 ? 2 : 1, ms);
        if (r < 0) {
            if (errno == EINTR) continue;
            return kIoError;
        }
        if (cancelled_) return kLinkLost;
        if (r == 0) {
            if (Clock::now() >= deadline) return kTimeout;
            continue;
        }
        // Hang-up and error count as ready so the next send or recv meets the failure and maps it
        // to a code; a wake on the eventfd alone loops back to the cancel check.
        if (p[0].revents & (events | POLLHUP | POLLERR)) return kOk;
    }
}

int Channel::sendAll(const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        // MSG_NOSIGNAL turns sending to a closed peer into EPIPE instead of SIGPIPE.
        ssize_t n = socket_ ? ::send(fd_, data, size, MSG_NOSIGNAL) : ::write(fd_, data, size);
        if (n > 0) {
            data += n;
            size -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The descriptor is nonblocking, so a full buffer gives EAGAIN and the rest goes after
        // waiting for room.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (int rc = wait(POLLOUT, deadline)) return rc;
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET || errno == EIO) ? kLinkLost : kIoError;
    }
    return kOk;
}

int Channel::recvSome(char* data, std::size_t size, Clock::time_point deadline, std::size_t& got) {
    got = 0;
    for (;;) {
        ssize_t n = socket_ ? ::recv(fd_, data, size, 0) : ::read(fd_, data, size);
        if (n > 0) {
            got = std::size_t(n);
            return kOk;
        }
        // Zero bytes is end of stream: the peer closed, or a serial hang-up, since VMIN of 1 keeps
        // an empty read as EAGAIN.
        if (n == 0) return kLinkLost;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (int rc = wait(POLLIN, deadline)) return rc;
            continue;
        }
        return (errno == ECONNRESET || errno == EIO) ? kLinkLost : kIoError;
    }
}

// "[::1]:5870" gives host "::1" and 5870; "fe80::1" (two colons, no brackets) is a whole host with
// the default port; an empty host, "host:", a non-digit or a port outside 1..65535 fail.
bool parseHostPort(const std::string& text, int defaultPort, std::string& host, int& port) {
    port = defaultPort;
    std::string rest;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
    } else {
        std::size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
            host = text;  // a bare IPv6 address
            return true;
        }
        host = text.substr(0, colon);
        if (colon != std::string::npos) rest = text.substr(colon);
    }
    if (host.empty()) return false;
    if (!rest.empty()) {
        std::string digits = rest.substr(1);
        if (digits.empty() || digits.size() > 5) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        port = std::atoi(digits.c_str());
        if (port < 1 || port > 65535) return false;
    }
    return true;
}

int connectTcp(const std::string& address, int defaultPort, int timeoutMs, int& fd) {
    fd = -1;
    std::string host;
    int port;
    if (!parseHostPort(address, defaultPort, host, port)) return kBadAddress;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res)
        return kBadAddress;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Stays kRefused unless some address times out; from then on kTimeout stays even if later
    // addresses are refused.
    int result = kRefused;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        int s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                         ai->ai_protocol);
        if (s < 0) continue;
        int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int r = ::connect(s, ai->ai_addr, ai->ai_addrlen);
        // One deadline covers every address tried; writability then SO_ERROR tells whether the
        // connect succeeded, and a poll error counts as failure.
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int pr;
            do {
                pr = ::poll(&p, 1, remainingMs(deadline));
            } while (pr < 0 && errno == EINTR);
            if (pr == 0) {
                ::close(s);
                result = kTimeout;
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
            r = err == 0 && pr > 0 ? 0 : -1;
        }
        if (r == 0) {
            fd = s;
            result = kOk;
            break;
        }
        ::close(s);
    }
    ::freeaddrinfo(res);
    return result;
}

// cfmakeraw, then CLOCAL ignores modem lines and CREAD enables the receiver; clearing CSTOPB and
// CRTSCTS gives one stop bit and no hardware flow control. Any dataBits but 7 gives 8.
bool setSerialRaw(int fd, int dataBits, int parity) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= dataBits == 7 ? CS7 : CS8;
    if (parity == 1) t.c_cflag |= PARENB | PARODD;
    if (parity == 2) t.c_cflag |= PARENB;
    t.c_cc[VMIN] = 1;  // a read without data answers EAGAIN, not 0 (0 is a hang-up)
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) == 0) return true;
    // A pseudo-terminal has no line and drops the parity bit, which the C library then reports
    // as a failure; its bytes pass unchanged, so a parity is as good as none there.
    struct stat st {};
    // Major numbers 136..143 are Linux pseudo-terminal slaves; only for them, and only when a
    // parity was asked for, is a second try made without it.
    const bool pseudo = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
                        major(st.st_rdev) <= 143;
    if (!pseudo || parity == 0) return false;
    t.c_cflag &= ~(PARENB | PARODD);
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

int openSerial(const std::string& device, const SerialSettings& s, int& fd) {
    fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kSerialOpen;
    // Locked before any setting, so a port another link holds is left untouched; the lock lasts
    // until the descriptor closes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return kPortInUse;
    }
    if (!::isatty(fd) || !setSerialRaw(fd, s.dataBits, s.parity) || !setSerialRate(fd, s.baud)) {
        ::close(fd);
        fd = -1;
        return kSerialOpen;
    }
    ::tcflush(fd, TCIOFLUSH);  // nothing left over from an earlier user reaches this link
    return kOk;
}

bool probeSerial(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A shared lock is refused while a link holds the exclusive one; closing drops the shared lock
    // again.
    bool ok = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::isatty(fd) &&
              ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return ok;
}

}  // namespace controller::detail

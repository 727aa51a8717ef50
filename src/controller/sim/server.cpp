/*
 * Runs the controller simulator. One TCP listener accepts program links, one UDP socket answers
 * discovery searches with the TCP port, and an optional pseudo-terminal stands in for a serial
 * port. Each link runs serve on its own thread; all links share one State, whose methods take its
 * lock, while each link has its own Conversation. The main loop polls both sockets every 100 ms,
 * reaps finished TCP links when a new one arrives and caps them at 32. Fault options change how
 * serve answers, and setting stop ends every loop.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <list>
#include <ostream>
#include <thread>

#include "../link/channel.h"
#include "controller/errors.h"
#include "controller/sim.h"
#include "tasks.h"

namespace controller::sim {

namespace {

// One served link: its thread, the socket it owns (−1 for the serial link, whose descriptors
// runServer closes itself), and a flag the thread sets when it ends so the main loop may reap it.
struct LinkThread {
    pv::tasks::Thread thread;
    int fd = -1;
    std::atomic<bool> done{false};
};

// Waits for a link's thread; a link that ended on an error (out of memory, a state file that
// could not be written) is reported and the server goes on.
void endLink(LinkThread& l, std::ostream& err) {
    try {
        l.thread.join();
    } catch (const std::exception& e) {
        err << "ctrlsim: a link ended on an error: " << e.what() << '\n';
    }
}

// Writes all of `bytes`, waiting while the peer's buffers are full; false when the link ends.
bool writeAll(int fd, bool socket, const std::string& bytes, const std::atomic<bool>& stop) {
    // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE. Each wait
    // lasts at most 100 ms so that stop is checked again, and a zero-byte write counts as the link
    // ending.
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                           : ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stop) return false;
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        return false;
    }
    return true;
}

// True while the peer of a socket has not closed its side.
bool peerAlive(int fd) {
    // POLLRDHUP reports a peer that shut its writing side; a poll that finds nothing ready means
    // the peer is still there.
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 0 || !(p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Serves one link until it ends or the server stops.
void serve(int fd, bool socket, State& state, const Faults& faults, const std::atomic<bool>& stop) {
    // A TCP connection's Conversation starts fresh and ends with it, while the serial link keeps
    // one for as long as it is served and resets it explicitly.
    Conversation conv(state);
    proto::FrameReader reader(proto::kMaxRequestPayload);
    bool stalled = false;
    for (;;) {
        if (stop) return;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, 100);
        if (r < 0 && errno != EINTR) return;
        if (r <= 0) continue;
        // The read size is what the reader reports still missing, raised to 64 KiB and capped at 1
        // MiB.
        std::size_t want = reader.missing();
        if (want < 65536) want = 65536;
        if (want > (1u << 20)) want = 1u << 20;
        ssize_t n = ::read(fd, reader.prepare(want), want);
        // End of file on a socket means the peer closed; on the terminal it only means nothing
        // came, and the loop goes on.
        if (n == 0 && socket) return;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            if (socket) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // no terminal end open
            continue;
        }
        if (n == 0) continue;
        reader.commit(std::size_t(n));
        // Once stalled, the link stays open but every later byte is thrown away and nothing is
        // answered again.
        if (stalled) {
            reader = proto::FrameReader(proto::kMaxRequestPayload);
            continue;
        }
        const auto pending = std::int64_t(reader.buffered());
        // Negative fault values are off. With dropAfter, serve returns as soon as more than that
        // many bytes wait in the reader, before any of them is answered.
        if (faults.dropAfter >= 0 && pending > faults.dropAfter) return;
        if (faults.stallAfter >= 0 && pending > faults.stallAfter) {
            stalled = true;
            conv.reset();
            reader = proto::FrameReader(proto::kMaxRequestPayload);
            continue;
        }
        proto::Frame frame;
        proto::FrameReader::Status st;
        // Every complete frame already buffered is answered, in order, before the next read.
        while ((st = reader.next(frame)) == proto::FrameReader::Status::Ready) {
            // The delay is waited out in 5 ms steps so that stop still ends it promptly.
            if (faults.slowMs > 0) {
                auto until =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(faults.slowMs);
                while (std::chrono::steady_clock::now() < until && !stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // A program that gave up meanwhile has closed the link: do nothing for it.
                if (stop || (socket && !peerAlive(fd))) return;
            }
            // TCP connections are closed at accept under this fault, so this branch answers the
            // serial link, replying kRefused with the request's type and sequence.
            if (faults.refuse) {
                std::string reply;
                proto::putI32(reply, kRefused);
                writeAll(fd, socket,
                         proto::encodeFrame(frame.type | proto::kReplyBit, frame.seq, reply), stop);
                if (socket) return;
                continue;
            }
            // Hello is left intact so a program can still connect. Every other reply carries a
            // corrupted last byte, and the conversation is reset.
            if (faults.garbage && frame.type != proto::kHello) {
                conv.reset();
                std::string junk = proto::encodeFrame(frame.type | proto::kReplyBit, frame.seq,
                                                      std::string("\0\0\0\0", 4));
                junk[junk.size() - 1] ^= 0x5A;  // a CRC that does not match
                if (!writeAll(fd, socket, junk, stop)) return;
                continue;
            }
            // On the serial link a hello starts a new session, since the same Conversation
            // outlives each program that opens the port.
            if (frame.type == proto::kHello && !socket) conv.reset();
            std::string reply = conv.answer(frame);
            if (!writeAll(fd, socket,
                          proto::encodeFrame(frame.type | proto::kReplyBit, frame.seq, reply),
                          stop))
                return;
        }
        // A frame the reader rejects ends a TCP connection.
        if (st == proto::FrameReader::Status::Bad) {
            if (socket) return;
            // A serial line cannot be closed: forget what came and wait for the next hello.
            conv.reset();
            // Together with tcflush, this drops both what was buffered here and what still waits
            // in the kernel's input queue.
            reader = proto::FrameReader(proto::kMaxRequestPayload);
            ::tcflush(fd, TCIFLUSH);
        }
    }
}

// A host containing ':' is taken as an IPv6 literal and any other as IPv4; names are not resolved.
// The socket is non-blocking, and only stream sockets listen. On success, shown gets host:port
// with the port actually bound, bracketed for IPv6 as in [::1]:5000. Any failure returns −1.
int bindSocket(int type, const std::string& host, int port, std::string& shown, int& actualPort) {
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (host.find(':') != std::string::npos) {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(std::uint16_t(port));
        if (::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr) != 1) return -1;
        len = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return -1;
        len = sizeof a;
    }
    int s = ::socket(addr.ss_family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return -1;
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        (type == SOCK_STREAM && ::listen(s, 16) != 0)) {
        ::close(s);
        return -1;
    }
    sockaddr_storage got{};
    socklen_t gotLen = sizeof got;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&got), &gotLen);
    actualPort = got.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(got).sin6_port)
                                           : ntohs(reinterpret_cast<sockaddr_in&>(got).sin_port);
    shown = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
            std::to_string(actualPort);
    return s;
}

// Answers every datagram waiting on the non-blocking socket and returns once recvfrom finds none.
// Only a well-formed search frame gets a reply: kOk followed by the TCP port as 16 bits, sent back
// to the sender with the request's sequence number.
void answerSearch(int udp, int tcpPort) {
    for (;;) {
        char data[512];
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        ssize_t n =
            ::recvfrom(udp, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) return;
        proto::FrameReader reader(0);
        reader.append(data, std::size_t(n));
        proto::Frame f;
        if (reader.next(f) != proto::FrameReader::Status::Ready || f.type != proto::kSearch)
            continue;
        std::string reply;
        proto::putI32(reply, kOk);
        proto::putU16(reply, std::uint16_t(tcpPort));
        std::string bytes = proto::encodeFrame(proto::kSearch | proto::kReplyBit, f.seq, reply);
        ::sendto(udp, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&from),
                 fromLen);
    }
}

// A pseudo-terminal whose other end is linked at `path`, so the program opens it as a port.
bool makeSerialLink(const std::string& path, int& master, int& slave, std::string& error) {
    // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal.
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        error = "cannot make a pseudo-terminal";
        return false;
    }
    const char* name = ::ptsname(master);
    // Our own open end keeps the terminal alive between the program's opens.
    slave = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0 || !detail::setSerialRaw(slave, 8, 0)) {
        error = "cannot open the pseudo-terminal";
        return false;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::unlink(path.c_str());
    // Any link already at path is removed first, so a leftover link does not make symlink fail.
    if (::symlink(name, path.c_str()) != 0) {
        error = "cannot make the link " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

// Returns 1 for a bad --listen, 2 when the state, a socket or the serial link cannot be set up,
// and 0 once stop ends the loop.
int runServer(const Options& o, std::atomic<bool>& stop, std::ostream& out, std::ostream& err) {
    State state;
    std::string error;
    if (!state.open(o.stateDir, error)) {
        err << "ctrlsim: " << error << '\n';
        return 2;
    }
    std::string host;
    int port = 0;
    // A --listen that the first parse refuses but that ends in :0 is parsed again without it, with
    // 0 as the default port. bind then picks a free port, and the port actually bound is the one
    // printed.
    if (!detail::parseHostPort(o.listen, proto::kDefaultTcpPort, host, port) &&
        !(o.listen.size() > 2 && o.listen.substr(o.listen.size() - 2) == ":0" &&
          detail::parseHostPort(o.listen.substr(0, o.listen.size() - 2), 0, host, port))) {
        err << "ctrlsim: bad --listen " << o.listen << '\n';
        return 1;
    }
    std::string shownTcp, shownUdp;
    int tcpPort = 0, udpPort = 0;
    int tcp = bindSocket(SOCK_STREAM, host, port, shownTcp, tcpPort);
    if (tcp < 0) {
        err << "ctrlsim: cannot listen on " << o.listen << ": " << std::strerror(errno) << '\n';
        return 2;
    }
    int udp = bindSocket(SOCK_DGRAM, host, o.discoveryPort, shownUdp, udpPort);
    if (udp < 0) {
        err << "ctrlsim: cannot listen for searches on port " << o.discoveryPort << ": "
            << std::strerror(errno) << '\n';
        ::close(tcp);
        return 2;
    }
    int master = -1, slave = -1;
    // A std::list keeps each LinkThread at a fixed address while other entries are erased, which
    // the threads rely on because they hold references to their own entry.
    std::list<LinkThread> links;
    // However this function is left, the links are told to stop before their threads are waited
    // for.
    struct StopLinks {
        std::atomic<bool>& stop;
        ~StopLinks() { stop = true; }
    } stopLinks{stop};
    if (!o.serialLink.empty()) {
        if (!makeSerialLink(o.serialLink, master, slave, error)) {
            err << "ctrlsim: " << error << '\n';
            return 2;
        }
        // The serial entry has no socket, so the reaping below never removes it; it is waited for
        // only when the server stops.
        auto& l = links.emplace_back();
        l.fd = -1;
        if (!l.thread.start([&, master] {
                serve(master, false, state, o.faults, stop);
                l.done = true;
            })) {
            err << "ctrlsim: no thread for the serial link\n";
            ::unlink(o.serialLink.c_str());
            ::close(master);
            ::close(slave);
            ::close(tcp);
            ::close(udp);
            return 2;
        }
    }
    // The addresses are printed only after every listener and the serial link are ready, and
    // std::endl flushes them, so a reader of this output can connect at once.
    out << "listening on " << shownTcp << '\n' << "discovery on " << shownUdp << std::endl;
    if (!o.serialLink.empty()) out << "serial link " << o.serialLink << std::endl;

    constexpr std::size_t kMaxLinks = 32;
    while (!stop) {
        pollfd p[2] = {{tcp, POLLIN, 0}, {udp, POLLIN, 0}};
        int r = ::poll(p, 2, 100);
        if (r < 0 && errno != EINTR) break;
        if (p[1].revents & POLLIN) answerSearch(udp, tcpPort);
        if (p[0].revents & POLLIN) {
            int c = ::accept4(tcp, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                // Finished TCP links are reaped only when a connection arrives, and before the
                // limit is checked, so ended links do not count against it.
                for (auto it = links.begin(); it != links.end();) {
                    if (it->done && it->fd >= 0) {
                        endLink(*it, err);
                        ::close(it->fd);
                        it = links.erase(it);
                    } else {
                        ++it;
                    }
                }
                // Under the refuse fault, or with 32 live links, the connection is accepted and
                // closed at once.
                if (o.faults.refuse || links.size() >= kMaxLinks) {
                    ::close(c);
                    continue;
                }
                // Replies are small frames sent one at a time, and TCP_NODELAY keeps Nagle's
                // algorithm from holding each one back.
                int one = 1;
                ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                auto& l = links.emplace_back();
                l.fd = c;
                const bool started = l.thread.start([&, c] {
                    // Done runs however serve leaves. It shuts the socket down so the peer sees
                    // the end, then marks the link done; the descriptor itself is closed by the
                    // main loop.
                    struct Done {
                        LinkThread& l;
                        int c;
                        ~Done() {
                            ::shutdown(c, SHUT_RDWR);
                            l.done = true;
                        }
                    } done{l, c};
                    serve(c, true, state, o.faults, stop);
                });
                if (!started) {
                    // No thread to serve it: the connection is refused, as one over the limit.
                    links.pop_back();
                    ::close(c);
                }
            }
        }
    }
    // Set again in case the loop ended on a poll error, so every link thread sees it before being
    // waited for.
    stop = true;
    for (auto& l : links) {
        endLink(l, err);
        if (l.fd >= 0) ::close(l.fd);
    }
    ::close(tcp);
    ::close(udp);
    if (master >= 0) {
        ::unlink(o.serialLink.c_str());
        ::close(master);
    }
    if (slave >= 0) ::close(slave);
    return 0;
}

}  // namespace controller::sim

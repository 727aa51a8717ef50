// Byte channels under the link: a TCP socket or a serial device, each waited on with a deadline
// and able to be woken from another thread when the link is closed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace controller::detail {

using Clock = std::chrono::steady_clock;

class Channel {
public:
    Channel(int fd, bool socket);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Sends every byte before the deadline: kOk, kTimeout, kLinkLost or kIoError.
    int sendAll(const char* data, std::size_t size, Clock::time_point deadline);
    // Receives at least one byte (at most `size`) before the deadline.
    int recvSome(char* data, std::size_t size, Clock::time_point deadline, std::size_t& got);
    // Wakes every wait; from then on every call answers kLinkLost. Safe from any thread.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }
    bool isSocket() const { return socket_; }
    int fd() const { return fd_; }

private:
    int wait(short events, Clock::time_point deadline);
    int fd_;
    int wake_ = -1;
    bool socket_;
    std::atomic<bool> cancelled_{false};
};

// "host", "host:port" or "[v6]:port".
bool parseHostPort(const std::string& text, int defaultPort, std::string& host, int& port);

// Connects to `address` within `timeoutMs`: kOk with `fd` set, or a code.
int connectTcp(const std::string& address, int defaultPort, int timeoutMs, int& fd);

struct SerialSettings {
    int baud = 38400;
    int dataBits = 8;
    int parity = 0;  // 0 none, 1 odd, 2 even
};

// Opens a serial device without making it the controlling terminal, locks it for this link,
// and sets it raw with the given rate, data bits and parity.
int openSerial(const std::string& device, const SerialSettings& settings, int& fd);

// Opens `device` for reading without waiting and without becoming its controlling terminal,
// checks that it is a terminal no link holds (a shared lock is refused while a link holds its
// exclusive one), and closes it again.
bool probeSerial(const std::string& device);

// Sets any rate, also one without a standard constant (termios2 with BOTHER). False on failure.
bool setSerialRate(int fd, int baud);

// Puts a terminal into raw mode with `dataBits` and `parity`. False on failure.
bool setSerialRaw(int fd, int dataBits, int parity);

}  // namespace controller::detail

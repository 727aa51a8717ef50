// The controller simulator: the controller's side of the link protocol over TCP, the UDP search
// and an optional pseudo-terminal serial link, with its state kept in a folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "controller/protocol.h"

namespace controller::sim {

// The controller's memory, kept in a folder and written through temporary files and renames:
//   table.f32      the Table (500,000 floats, little-endian; absent while all are 0)
//   flash/N.f32    flash block N, exactly the floats of its last write (only written blocks)
//   files/NAME     stored files
//   mac            the MAC address ("AA:BB:CC:DD:EE:FF")
//   factory        the factory MAC address, restored by the factory reset
class State {
public:
    // Opens or creates the state in `dir`; false with `error` set when it cannot.
    bool open(const std::string& dir, std::string& error);

    // Each stores whole or not at all: a failure leaves the stored state as it was.
    int writeTable(std::uint32_t start, std::string_view floats);
    int writeFlash(std::uint32_t block, std::string_view floats);
    int storeFile(const std::string& name, std::string_view bytes);
    void mac(unsigned char out[6]);
    int setMac(const unsigned char in[6]);
    int restoreFactory();

    const std::string& dir() const { return dir_; }

private:
    std::mutex mutex_;
    std::string dir_;
    std::vector<float> table_;
    unsigned char mac_[6] = {};
    unsigned char factoryMac_[6] = {};
};

struct Faults {
    std::int64_t dropAfter = -1;   // close a link once a request passes this many bytes
    std::int64_t stallAfter = -1;  // stop answering once a request passes this many bytes
    bool garbage = false;          // answer everything but the hello with bytes that fail checks
    int slowMs = 0;                // delay every answer
    bool refuse = false;           // refuse every link
};
// Parses one --fault SPEC into `faults`; false for an unknown spec.
bool parseFault(const std::string& spec, Faults& faults);

// One link's conversation: the transfer under way and the answers. Fed whole frames.
class Conversation {
public:
    explicit Conversation(State& state) : state_(state) {}
    // The reply payload (status first) for one request.
    std::string answer(const proto::Frame& request);
    void reset() { pending_.reset(); }

private:
    struct Pending {
        proto::BeginRequest begin;
        std::string data;
    };
    State& state_;
    std::unique_ptr<Pending> pending_;
};

struct Options {
    std::string stateDir;
    std::string listen = "127.0.0.1:5870";
    int discoveryPort = proto::kDefaultSearchPort;
    std::string serialLink;
    Faults faults;
};

// Runs until `stop` is set (checked at least every 100 ms). Prints the "listening on" and
// "discovery on" lines to `out` once links are accepted. Returns the process exit status.
int runServer(const Options& options, std::atomic<bool>& stop, std::ostream& out,
              std::ostream& err);

// `ctrlsim dump --state DIR WHAT...`: returns the exit status.
int runDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace controller::sim

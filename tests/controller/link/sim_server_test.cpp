// ctrlsim's server in this process: a connection it has no thread for.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <string>

#include "controller/errors.h"
#include "controller/link.h"
#include "controller/sim.h"
#include "platform/tasks/tasks.h"
#include "support/fakes.h"

namespace {

// A port on 127.0.0.1 free a moment ago.
int freePort(int type) {
    const int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Connects to 127.0.0.1:port; true when the server closes the connection within two seconds
// without a word.
bool closedAtOnce(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    bool closed = false;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        pollfd p{s, POLLIN, 0};
        char c;
        closed = ::poll(&p, 1, 2000) == 1 && ::read(s, &c, 1) == 0;
    }
    ::close(s);
    return closed;
}

TEST(SimServer, AConnectionWithNoThreadToServeItIsRefusedAndTheServerGoesOn) {
    pv::test::TempDir dir;
    controller::sim::Options o;
    o.stateDir = dir.path();
    const int port = freePort(SOCK_STREAM);
    o.discoveryPort = freePort(SOCK_DGRAM);
    ASSERT_GT(port, 0);
    ASSERT_GT(o.discoveryPort, 0);
    o.listen = "127.0.0.1:" + std::to_string(port);
    std::atomic<bool> stop{false};
    std::ostringstream out, err;
    int status = -1;
    std::optional<pv::tasks::ThreadLimit> limit;
    limit.emplace(1);  // the server's own thread, none for a connection
    pv::tasks::Thread server([&] { status = controller::sim::runServer(o, stop, out, err); });
    // Until the server listens the connection is refused by the system, not closed.
    bool refused = false;
    for (int i = 0; i < 50 && !refused; ++i) {
        refused = closedAtOnce(port);
        if (!refused) ::usleep(20000);
    }
    EXPECT_TRUE(refused);
    limit.reset();
    LinkHandle h = 0;
    EXPECT_EQ(Tarn_OpenEth(("127.0.0.1:" + std::to_string(port)).c_str(), &h), controller::kOk);
    unsigned char state = 0;
    EXPECT_EQ(RVC_GetState(h, &state), controller::kOk);
    Tarn_Close(h);
    stop = true;
    server.join();
    EXPECT_EQ(status, 0) << err.str();
}

}  // namespace

// Link figures over loopback against a real ctrlsim: a Basic program of 1,000,000 lines
// downloaded, 1,000,000 floats into a flash block, 100,000 Table values, the poll round trip, and
// how soon a killed or stalled controller is noticed.
//
// Run: ./build/bench/link_bench [--ctrlsim PATH]   (default: ctrlsim beside the bench folder)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "controller/link.h"
#include "platform/tasks/tasks.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from t to now on the steady clock, as a double.
double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// One ctrlsim child process; address holds the host:port it reported on its standard output, and
// the destructor kills and reaps it, so every early return from main stops it.
struct Sim {
    pid_t pid = -1;
    std::string address;

    // Port 0 for both listening and discovery leaves the choice of port to the system, so the real
    // address must be read from the child's output; returns false when the pipe fails or no
    // "listening on " line arrives.
    bool start(const std::string& exe, const std::string& state,
               std::vector<std::string> extra = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        std::vector<std::string> args = {exe,           "--state",          state, "--listen",
                                         "127.0.0.1:0", "--discovery-port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid = ::fork();
        // In the child, standard output goes into the pipe; if execv fails the child exits with
        // 127, the pipe reaches end of file and start returns false.
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string text;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // Reads until "discovery on" shows, the child closes its output, or 10 seconds pass; the
        // address is then taken from the "listening on " line in the same text.
        while (Clock::now() < deadline && text.find("discovery on") == std::string::npos) {
            pollfd p{fds[0], POLLIN, 0};
            // The 100 ms poll keeps the deadline checked even while the child prints nothing.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, std::size_t(n));
        }
        ::close(fds[0]);
        std::size_t a = text.find("listening on ");
        if (a == std::string::npos) return false;
        address = text.substr(a + 13, text.find('\n', a) - a - 13);
        return true;
    }
    void signal(int sig) {
        if (pid > 0) ::kill(pid, sig);
    }
    // SIGKILL, then waitpid to reap the child; resetting pid makes a second call, or the
    // destructor, do nothing.
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Sim() { stop(); }
};

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // By default ctrlsim sits in the parent of the folder holding this program; the loop stops one
    // short of argc, so argv[i + 1] always exists.
    std::string exe = (fs::path(argv[0]).parent_path() / ".." / "ctrlsim").string();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--ctrlsim") exe = argv[i + 1];
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/link_bench_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    Sim sim;
    if (!sim.start(exe, dir + "/state")) {
        std::fprintf(stderr, "cannot start %s\n", exe.c_str());
        return 1;
    }
    LinkHandle h = 0;
    if (int rc = Tarn_OpenEth(sim.address.c_str(), &h)) {
        std::fprintf(stderr, "open: %s\n", controller::codeMessage(rc).c_str());
        return 1;
    }

    // A Basic program of 1,000,000 lines.
    {
        const std::string path = dir + "/BasicFile1.bas";
        std::string text;
        // The largest values give MOVEABS(1849.63,181.09) plus CRLF, 25 bytes a line, so the text
        // fits the reserve without growing.
        text.reserve(40u << 20);
        char line[96];
        for (int i = 0; i < 1000000; ++i) {
            int n = std::snprintf(line, sizeof line, "MOVEABS(%.2f,%.2f)\r\n", (i % 5000) * 0.37,
                                  (i / 5000) * 0.91);
            text.append(line, std::size_t(n));
        }
        std::ofstream(path, std::ios::binary) << text;
        double best = 1e9;
        // Best of three; a failed download is reported, but its time still counts.
        for (int round = 0; round < 3; ++round) {
            auto t = Clock::now();
            int rc = Tarn_BasDown(h, path.c_str(), 0);
            double s = since(t);
            if (rc) std::fprintf(stderr, "BasDown: %s\n", controller::codeMessage(rc).c_str());
            best = std::min(best, s);
        }
        std::printf("Basic download, 1,000,000 lines (%.1f MB): best %.3f s, %.0f MB/s\n",
                    text.size() / 1e6, best, text.size() / 1e6 / best);
    }
    // 1,000,000 floats into a flash block; 100,000 Table values.
    {
        std::vector<float> v(1000000);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = float(i) * 0.001f;
        double best = 1e9, bestTable = 1e9;
        for (int round = 0; round < 3; ++round) {
            auto t = Clock::now();
            int rc = Tarn_FlashWritef(h, 1, int(v.size()), v.data());
            best = std::min(best, since(t));
            t = Clock::now();
            int rc2 = Tarn_Direct_SetTable(h, 0, 100000, v.data());
            bestTable = std::min(bestTable, since(t));
            if (rc || rc2) std::fprintf(stderr, "write failed: %d %d\n", rc, rc2);
        }
        std::printf("Flash block, 1,000,000 floats: best %.3f s\n", best);
        std::printf("Table, 100,000 values: best %.3f s\n", bestTable);
    }
    // The poll round trip.
    {
        std::vector<double> us;
        unsigned char s;
        // Only the time of each call is kept; the state read is not used.
        for (int i = 0; i < 20000; ++i) {
            auto t = Clock::now();
            RVC_GetState(h, &s);
            us.push_back(since(t) * 1e6);
        }
        std::sort(us.begin(), us.end());
        double sum = 0;
        for (double x : us) sum += x;
        // After sorting, the median is index 10000 and the 99th percentile index 19800 of the
        // 20,000 samples.
        std::printf(
            "Poll round trip (20,000): mean %.1f us, median %.1f us, 99%% %.1f us, max %.1f us\n",
            sum / us.size(), us[us.size() / 2], us[us.size() * 99 / 100], us.back());
    }
    Tarn_Close(h);
    sim.stop();

    // A controller killed, then one stopped dead (SIGSTOP), in the middle of a transfer; time-out
    // 1000 ms.
    controller::setDefaultTimeout(1000);
    for (int sig : {SIGKILL, SIGSTOP}) {
        Sim s2;
        if (!s2.start(exe, dir + "/state2", {"--fault", "slow=100"})) return 1;
        LinkHandle g = 0;
        if (Tarn_OpenEth(s2.address.c_str(), &g)) return 1;
        std::vector<float> big(4000000, 1.0f);
        std::atomic<int> rc{0};
        Clock::time_point signalled;
        // The write runs on its own thread; the main thread signals 250 ms later and times from
        // the signal until the write returns.
        pv::tasks::Thread t([&] { rc = Tarn_FlashWritef(g, 2, int(big.size()), big.data()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        signalled = Clock::now();
        s2.signal(sig);
        t.join();
        std::printf("Controller %s mid-transfer: noticed after %.3f s (%s)\n",
                    sig == SIGKILL ? "killed" : "stopped", since(signalled),
                    controller::codeMessage(rc).c_str());
        Tarn_Close(g);
        // Resumes a stopped controller before s2 leaves scope and its destructor kills and reaps
        // it.
        s2.signal(SIGCONT);
    }
    // The error_code overload means a folder that cannot be removed does not throw and the run
    // still ends with 0.
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

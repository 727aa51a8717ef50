// A real ctrlsim process for link tests: started on 127.0.0.1 with ephemeral ports, its
// "listening on" line read within a bound, stopped (or killed) by the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace pv::test {

// PLOTVANE_BINARY_DIR must be defined at build time; the tests expect the ctrlsim executable in
// that folder.
inline std::string ctrlsimPath() {
    return std::string(PLOTVANE_BINARY_DIR) + "/ctrlsim";
}

// Owns one child process and the read end of its stdout pipe. Copying is deleted because the
// destructor stops the child, which a copy would do a second time.
class SimProcess {
public:
    SimProcess() = default;
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    ~SimProcess() { stop(); }

    // Starts `ctrlsim --state DIR --listen 127.0.0.1:0 --discovery-port 0 EXTRA...`; true once
    // both of its lines have come (within 10 s).
    bool start(const std::string& stateDir, const std::vector<std::string>& extra = {}) {
        int fds[2];
        // O_CLOEXEC keeps the pipe's original ends from leaking into the executed program; the
        // dup2 copy on fd 1 stays open across execv.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        std::vector<std::string> args = {ctrlsimPath(), "--state",          stateDir, "--listen",
                                         "127.0.0.1:0", "--discovery-port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = ::fork();
        // In the child, stdout becomes the pipe. 127 is the exit status when execv fails.
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            // The 100 ms poll wakes the loop so the 10 s deadline is checked even when the child
            // writes nothing.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out_, buf, sizeof buf);
            // End of file or a read error means the child is gone, for example after a failed
            // exec.
            if (n <= 0) break;
            text.append(buf, std::size_t(n));
            std::size_t a = text.find("listening on "), b = text.find("discovery on ");
            if (a != std::string::npos && b != std::string::npos &&
                text.find('\n', b) != std::string::npos) {
                address = text.substr(a + 13, text.find('\n', a) - a - 13);
                discovery = text.substr(b + 13, text.find('\n', b) - b - 13);
                port = std::stoi(address.substr(address.rfind(':') + 1));
                discoveryPort = std::stoi(discovery.substr(discovery.rfind(':') + 1));
                return true;
            }
        }
        // On a timeout or early end the child is stopped, so no process outlives a failed start.
        stop();
        return false;
    }

    // SIGTERM and wait (bounded); the exit status, or -1.
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = -1;
        // Polls up to 100 times at 50 ms intervals, about 5 s, and then sends SIGKILL and waits
        // without a bound.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
            ::usleep(50000);
            if (i == 99) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
            }
        }
        pid_ = -1;
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        // Only a normal exit yields its status; a child ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Kills at once with no grace period and discards the exit status.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

    pid_t pid() const { return pid_; }

    std::string address;    // "127.0.0.1:PORT"
    std::string discovery;  // "127.0.0.1:PORT"
    int port = 0, discoveryPort = 0;

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// Runs a command and returns its standard output; `status` gets the exit status.
inline std::string runCapture(const std::vector<std::string>& args, int& status,
                              std::string* errText = nullptr, const std::string& cwd = {}) {
    int outp[2], errp[2];
    // stdout and stderr get separate pipes that are read together, so the child cannot block on
    // one full pipe while the other is drained.
    if (::pipe2(outp, O_CLOEXEC) != 0 || ::pipe2(errp, O_CLOEXEC) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outp[1], 1);
        ::dup2(errp[1], 2);
        // A failed chdir exits with 126 and a failed exec with 127, and status reports either.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        // A copy is made because execv needs non-const strings and args is const.
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outp[1]);
    ::close(errp[1]);
    std::string out, err;
    pollfd p[2] = {{outp[0], POLLIN, 0}, {errp[0], POLLIN, 0}};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        if (::poll(p, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP also triggers a read, so the closing end-of-file is seen even without data.
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(p[i].fd);
                // poll ignores negative descriptors, so a closed pipe drops out of later polls.
                p[i].fd = -1;
                --open;
            } else {
                (i == 0 ? out : err).append(buf, std::size_t(n));
            }
        }
    }
    // Pipes still open when the 60 s deadline passes are closed here.
    for (auto& x : p)
        if (x.fd >= 0) ::close(x.fd);
    int st = 0;
    ::waitpid(pid, &st, 0);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (errText) *errText = err;
    return out;
}

}  // namespace pv::test

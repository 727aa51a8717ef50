#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pv {

namespace detail {
void (*atomicWriteBeforeRename)() = nullptr;
}  // namespace detail

namespace {

// Bytes written since writeback of the file was last started.
constexpr std::size_t kWritebackStep = std::size_t{4} << 20;

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// ---- temporaries removed on a terminating signal ----
//
// Each write in progress holds one slot with the path of its temporary file. The handler only
// reads the slots and calls unlink, sigaction and raise, which are all async-signal-safe.

constexpr int kSlots = 8;
struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 taken, 2 holds a temporary to remove
    char path[PATH_MAX];
};
Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];
std::mutex g_handlerMutex;
int g_writers = 0;

extern "C" void removeTemporariesAndRaise(int sig) {
    const int savedErrno = errno;
    for (Slot& s : g_slots)
        if (s.state.load() == 2) ::unlink(s.path);
    // Give the signal back to whoever had it (normally the default action, which ends the
    // process) and deliver it again once this handler returns.
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
    ::raise(sig);
    errno = savedErrno;
}

void installHandlers() {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (g_writers++ > 0) return;
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
        // A process that ignores the signal goes on ignoring it.
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = removeTemporariesAndRaise;
        sigemptyset(&sa.sa_mask);
        g_installed[i] = ::sigaction(kSignals[i], &sa, nullptr) == 0;
    }
}

void removeHandlers() {
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    if (--g_writers > 0) return;
    for (int i = 0; i < kSignalCount; ++i) {
        if (!g_installed[i]) continue;
        struct sigaction now {};
        // Someone who set another handler meanwhile keeps it.
        if (::sigaction(kSignals[i], nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == removeTemporariesAndRaise)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

// Blocks the terminating signals in this thread while a temporary is being created or renamed,
// so the handler never sees a half-registered name.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

private:
    sigset_t old_;
};

Slot* takeSlot() {
    for (Slot& s : g_slots) {
        int expected = 0;
        if (s.state.compare_exchange_strong(expected, 1)) return &s;
    }
    return nullptr;
}

// ---- temporaries left by writers that were killed ----

bool isTemporaryChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The process id in a name "<base>.tmp-<pid>-XXXXXX", or 0 when the name is not of that shape.
pid_t temporaryOwner(std::string_view name, std::string_view base) {
    const std::string_view tag = ".tmp-";
    if (name.size() <= base.size() + tag.size() || name.substr(0, base.size()) != base ||
        name.substr(base.size(), tag.size()) != tag)
        return 0;
    std::string_view rest = name.substr(base.size() + tag.size());
    std::size_t digits = 0;
    long long pid = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 10)
        pid = pid * 10 + (rest[digits++] - '0');
    if (digits == 0 || rest.size() != digits + 7 || rest[digits] != '-') return 0;
    for (char c : rest.substr(digits + 1))
        if (!isTemporaryChar(c)) return 0;
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

void removeStaleTemporaries(const std::string& dir, const std::string& base) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const pid_t self = ::getpid();
    while (dirent* e = ::readdir(d)) {
        const pid_t owner = temporaryOwner(e->d_name, base);
        if (owner == 0 || owner == self) continue;
        // Only a process that is certainly gone: a live one of another user answers EPERM.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

bool fail(std::string* reason, const char* text) {
    if (reason) *reason = text;
    return false;
}

bool failErrno(std::string* reason, int error) {
    if (reason) *reason = std::strerror(error);
    return false;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* reason) {
    return writeFileAtomicallyFrom(
        path, [bytes](const BytesPut& put) { return put(bytes); }, reason);
}

bool writeFileAtomicallyFrom(const std::string& path,
                             const std::function<bool(const BytesPut& put)>& produce,
                             std::string* reason) {
    if (path.empty()) return fail(reason, "no file name");
    // Replacing a link would cut it; replace the file it leads to instead.
    std::string target = path;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    // mkstemp creates the file 0600; keep the mode of the file being replaced, or give a new file
    // the mode an ordinary create would (0666 less the umask).
    mode_t mode;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        // A rename would put a plain file in place of a folder, a device or a pipe.
        if (!S_ISREG(st.st_mode)) return fail(reason, "not a regular file");
        // The user has marked the file as not to be changed.
        if ((st.st_mode & 0222) == 0) return fail(reason, "read-only file");
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const std::size_t slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    removeStaleTemporaries(dir, base);

    // The temporary file lives in the same folder, so the rename stays on one file system.
    const std::string tmpl = target + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX";
    if (tmpl.size() >= PATH_MAX) return failErrno(reason, ENAMETOOLONG);

    installHandlers();
    Slot* slot = takeSlot();  // none free: the write goes on, only without the signal cleanup
    char local[PATH_MAX];
    char* name = slot ? slot->path : local;
    std::memcpy(name, tmpl.c_str(), tmpl.size() + 1);
    int fd;
    {
        SignalBlock block;
        fd = ::mkostemp(name, O_CLOEXEC);
        if (fd >= 0 && slot) slot->state.store(2);
    }
    if (fd < 0) {
        const int error = errno;
        if (slot) slot->state.store(0);
        removeHandlers();
        return failErrno(reason, error);
    }

    int error = 0;
    // The disk starts taking a large file while the rest is still being made, so that the
    // closing fsync has little left to wait for.
    std::size_t written = 0, unsynced = 0;
    const BytesPut put = [&](std::string_view bytes) {
        if (error != 0) return false;
        if (!writeAll(fd, bytes)) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        written += bytes.size();
        unsynced += bytes.size();
        if (unsynced >= kWritebackStep) {
            ::sync_file_range(fd, static_cast<off_t>(written - unsynced),
                              static_cast<off_t>(unsynced), SYNC_FILE_RANGE_WRITE);
            unsynced = 0;
        }
        return true;
    };
    bool given = false;
    try {
        given = produce(put);
    } catch (...) {
        // Running out of memory while the bytes are made: no temporary is left behind.
        ::close(fd);
        {
            SignalBlock block;
            ::unlink(name);
            if (slot) slot->state.store(0);
        }
        removeHandlers();
        throw;
    }
    if (error == 0 && given && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && given && detail::atomicWriteBeforeRename) detail::atomicWriteBeforeRename();
    {
        SignalBlock block;
        if (error == 0 && given && ::rename(name, target.c_str()) != 0) error = errno;
        if (error != 0 || !given) ::unlink(name);
        if (slot) slot->state.store(0);
    }
    removeHandlers();
    if (error != 0) return failErrno(reason, error);
    return given;
}

}  // namespace pv

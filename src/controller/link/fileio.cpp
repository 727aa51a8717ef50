/*
 * Reads a whole regular file into memory, and replaces a file through a temporary in the same
 * folder and a rename, so `path` holds the old bytes or the new ones.
 */
#include "fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace controller::detail {

bool readAll(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The fstat size sets how much is read: a file that shrank meanwhile fails, and an empty file
    // succeeds with no bytes.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ok = done == bytes.size();
    }
    ::close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool writeAtomically(const std::string& path, std::string_view bytes) {
    // mkstemp creates the temporary with mode 0600, hence the fchmod to 0644; any failed step
    // removes it.
    std::string tmp = path + ".tmpXXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    bool ok = done == bytes.size() && ::fchmod(fd, 0644) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

}  // namespace controller::detail

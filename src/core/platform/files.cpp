/*
 * POSIX helpers that list a folder's regular files by a case-blind wildcard, find the working
 * directory, create a chain of folders, remove a file and read a whole regular file without
 * blocking on a pipe or device. listFiles relies on joinPath to build the paths it hands to stat.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace pv {

std::vector<std::string> listFiles(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> names;
    // An empty dir lists the working directory; joinPath then returns the bare name, so stat looks
    // in the same place.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat st {};
        // stat follows links, so a link to a regular file is listed, while a link to a folder or a
        // dangling link is not.
        if (stat(joinPath(dir, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(std::move(name));
    }
    closedir(d);
    return names;
}

std::string currentDirectory() {
    std::string buf(PATH_MAX, '\0');
    // getcwd fails with ERANGE when the buffer is too short; the buffer doubles from PATH_MAX
    // until it passes 1 MiB, and then an empty string is returned.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    // Cuts the string at the terminating NUL that getcwd wrote.
    buf.resize(buf.find('\0'));
    return buf;
}

bool makeDirectories(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string::size_type slash = path.find_last_of('/');
    // Parents are made first, recursively; the slash > 0 test stops at a leading '/', so "/a"
    // never recurses on an empty path.
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) {
        return false;
    }
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // EEXIST here means the folder appeared between the stat and the mkdir; that still counts as
    // success when it is a folder.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // A pipe or a device at the path would block the open or the reads for ever: look first, and
    // open without waiting in case it was swapped in between.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Repeats the check on the opened descriptor, which is what the loop actually reads.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace pv

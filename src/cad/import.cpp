// Entry point of the CAD library's file readers: reads the file into memory and hands the bytes
// to the reader the file's content or extension calls for.
#include "cad/import.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cad/bulk_memory.h"
#include "dxf/tags.h"

namespace cad {

// The list is short (at most kMaxKinds), so a look-up is a few comparisons however many kinds a
// file holds; kinds beyond the list are only counted.
void ImportReport::skip(std::string_view kind, std::int64_t n) {
    for (Skipped& s : skipped) {
        if (s.kind == kind) {
            s.count += n;
            return;
        }
    }
    if (skipped.size() < kMaxKinds)
        skipped.push_back({std::string(kind), n});
    else
        otherSkipped += n;
}

}  // namespace cad

namespace {

enum class Format { Unknown, Dxf, Hpgl, Ai, Svg };

// From this size on, the memory the reader worked in is given back at once.
constexpr std::size_t kLargeFile = std::size_t{4} << 20;

std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Format by the first bytes; Unknown when they do not tell.
Format sniff(std::string_view bytes) {
    if (bytes.substr(0, cad::dxf::kBinarySentinel.size()) == cad::dxf::kBinarySentinel)
        return Format::Dxf;
    if (bytes.substr(0, 4) == "%PDF" || bytes.substr(0, 2) == "%!") return Format::Ai;
    return Format::Unknown;
}

std::string lowerFirst(std::string s) {
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// The bytes of a file, in a block of their own (bulk_memory.h): a large drawing's block is handed
// to the records built from it once the reader is done with the bytes.
class FileBytes {
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() { cad::bulkFree(block_, capacity_); }

    std::string_view view() const { return {block_, size_}; }
    // Room for `n` bytes in all; false when there is no memory for them.
    bool reserve(std::size_t n) {
        if (n <= capacity_) return true;
        char* grown = cad::bulkAllocate(n);
        if (!grown) return false;
        if (size_) std::memcpy(grown, block_, size_);
        cad::bulkFree(block_, capacity_);
        block_ = grown;
        capacity_ = n;
        return true;
    }
    char* end() { return block_ + size_; }
    std::size_t room() const { return capacity_ - size_; }
    void grew(std::size_t n) { size_ += n; }
    // The bytes are not read again: their memory goes to the records built next.
    void toRecords() {
        cad::bulkToRecords(block_, capacity_);
        block_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    char* block_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

// Reads a regular file whole; anything else (a folder, a FIFO, a device) is refused before it
// can block or feed endless bytes. On failure `why` says what went wrong.
bool readWhole(const char* path, FileBytes& out, std::string& why) {
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = lowerFirst(std::strerror(errno));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
        ::close(fd);
        return false;
    }
    // The bytes are read straight into a block as large as the file says, with room for the
    // read that finds the end; a file that grows meanwhile is read on to its end.
    constexpr std::size_t kStep = std::size_t{1} << 16;
    std::size_t want = ok && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + kStep : kStep;
    while (ok) {
        if (out.room() == 0) {
            if (!out.reserve(want)) {
                why = lowerFirst(std::strerror(ENOMEM));
                ok = false;
                break;
            }
            want *= 2;
        }
        const ssize_t n = ::read(fd, out.end(), out.room());
        if (n > 0) {
            out.grew(static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = lowerFirst(std::strerror(errno));
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

VectGroup* readBytes(Format format, std::string_view bytes, const cad::ReadOptions& options,
                     cad::ImportReport& rep) {
    switch (format) {
        case Format::Dxf:
            return cad::readDxf(bytes, options, rep);
        case Format::Hpgl:
            return cad::readHpgl(bytes, options, rep);
        case Format::Ai:
            return cad::readAi(bytes, options, rep);
        case Format::Svg:
            return cad::readSvg(bytes, options, rep);
        case Format::Unknown:
            break;
    }
    rep.error = "not a drawing file this program reads";
    return nullptr;
}

}  // namespace

VectGroup* Plotvane_ImportVectGraphEx(const char* path, double scale, int flag, double tolerance,
                                      cad::ImportReport* report) {
    cad::ImportReport local;
    cad::ImportReport& rep = report ? *report : local;
    if (!path || !*path) {
        rep.error = "no file name";
        return nullptr;
    }
    FileBytes file;
    std::string why;
    if (!readWhole(path, file, why)) {
        rep.error = std::string("cannot read ") + path + ": " + why;
        return nullptr;
    }
    const std::string_view bytes = file.view();
    if (bytes.empty()) {
        rep.error = std::string(path) + ": the file is empty";
        return nullptr;
    }
    Format format = sniff(bytes);
    std::string ext = lowerExtension(path);
    if (format == Format::Unknown || (format == Format::Ai && ext == "dxf")) {
        if (ext == "dxf")
            format = Format::Dxf;
        else if (ext == "plt" || ext == "hpgl" || ext == "hgl")
            format = Format::Hpgl;
        else if (ext == "ai")
            format = Format::Ai;
        else if (ext == "svg")
            format = Format::Svg;
    }
    cad::ReadOptions options;
    options.scale = scale;
    options.flag = flag;
    options.tolerance = tolerance;
    options.bytesDone = [&file] { file.toRecords(); };
    VectGroup* first = readBytes(format, bytes, options, rep);
    // Room handed over and not filled goes back now, and after a large drawing so does what the
    // reader worked in: the general allocator would keep it, and what comes next (the drawing's
    // order, its text) fills memory of its own.
    cad::bulkRecordsDone();
#ifdef __GLIBC__
    if (bytes.size() >= kLargeFile) ::malloc_trim(0);
#endif
    if (rep.stopped) {
        // Stopped on request: a part of a drawing is no drawing.
        Plotvane_DeleteChain(first);
        rep.error = std::string(path) + ": reading stopped";
        return nullptr;
    }
    // The reader's reason names the file, as the user will read it.
    if (!first)
        rep.error = std::string(path) + ": " + (rep.error.empty() ? "nothing to draw" : rep.error);
    return first;
}

VectGroup* Plotvane_ImportVectGraph(const char* path, double scale, int flag, double tolerance) {
    return Plotvane_ImportVectGraphEx(path, scale, flag, tolerance, nullptr);
}

/*
 * Looks up the fixed table of readable file kinds and checks whether a path is a regular file.
 */
#include "document/formats.h"

#include <sys/stat.h>

namespace pv {

const std::vector<FileFormat>& fileFormats() {
    using K = FileFormat::Kind;
    using U = FileFormat::Units;
    // Built once, on the first call. Both "PLT" and "plt" are listed because matching is exact, so
    // "Plt" finds nothing.
    static const std::vector<FileFormat> formats = {
        {"pvn", K::Drawing, ImportKind::Dxf, U::AsIs, 0, "pvn"},
        {"dxf", K::Import, ImportKind::Dxf, U::AsIs, 1, "dxf"},
        {"PLT", K::Import, ImportKind::Plt, U::PlotUnit, 2, "PLT"},
        {"plt", K::Import, ImportKind::Plt, U::PlotUnit, 2, "PLT"},
        {"ai", K::Import, ImportKind::Ai, U::Points, 3, "ai"},
        {"svg", K::Import, ImportKind::Svg, U::AsIs, 4, "svg"},
    };
    return formats;
}

std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "dir.v/file" has no extension, while
    // "file." has an empty one.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot + 1);
}

const FileFormat* formatOfPath(const std::string& path) {
    const std::string ext = extensionOf(path);
    for (const FileFormat& f : fileFormats())
        if (ext == f.extension) return &f;
    return nullptr;
}

bool isSpecialFile(const std::string& path) {
    struct stat st {};
    // A failed stat, whether nothing is there or it cannot be reached, gives false.
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string specialFileReason(const std::string& path) {
    return path + ": not a regular file";
}

}  // namespace pv

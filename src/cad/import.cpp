// Entry point of the CAD library's file readers: reads the file into memory and hands the bytes
// to the reader the file's content or extension calls for.
#include "cad/import.h"

#include <cstdio>
#include <string>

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

enum class Format { Unknown, Dxf, Hpgl, Ai };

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

bool readWhole(const char* path, std::string& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out.clear();
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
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
    std::string bytes;
    if (!readWhole(path, bytes)) {
        rep.error = std::string("cannot read ") + path;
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
    }
    cad::ReadOptions options;
    options.scale = scale;
    options.flag = flag;
    options.tolerance = tolerance;
    switch (format) {
        case Format::Dxf:
            return cad::readDxf(bytes, options, rep);
        case Format::Hpgl:
            return cad::readHpgl(bytes, options, rep);
        case Format::Ai:
            return cad::readAi(bytes, options, rep);
        case Format::Unknown:
            break;
    }
    rep.error = std::string("unknown kind of drawing file: ") + path;
    return nullptr;
}

VectGroup* Plotvane_ImportVectGraph(const char* path, double scale, int flag, double tolerance) {
    return Plotvane_ImportVectGraphEx(path, scale, flag, tolerance, nullptr);
}

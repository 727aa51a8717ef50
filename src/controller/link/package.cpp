// The project record and the QBX package.
//
// Record (inside the caller's 40,960 bytes): "PVPR", version 1 (4 bytes), the Basic file's size
// (8 bytes), its CRC-32 (4 bytes), the path's length (4 bytes) and the path.
// Package: "PVQBX\0\0\0", version 1 (4 bytes), name length (2 bytes), the Basic file's name,
// file size (8 bytes), the file's CRC-32 (4 bytes), the file's bytes, and a CRC-32 of everything
// before it (4 bytes). Integers are little-endian.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "controller/link.h"
#include "fileio.h"

namespace controller {

namespace {

using detail::readAll;
using detail::writeAtomically;

constexpr std::size_t kRecordBytes = 40960;
constexpr char kRecordMagic[4] = {'P', 'V', 'P', 'R'};

std::string folderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

}  // namespace controller

using namespace controller;

extern "C" {

int RVC_MakeOneFileVrt(void* record, char* name, const char* basicPath) {
    if (!record || !name || !basicPath) return kBadArgument;
    const std::size_t pathLen = std::strlen(basicPath);
    if (pathLen == 0 || pathLen > kRecordBytes - 24) return kBadArgument;
    std::string bytes;
    if (!readAll(basicPath, bytes)) return kFileRead;
    std::string r(kRecordMagic, 4);
    proto::putU32(r, 1);
    proto::putU64(r, bytes.size());
    proto::putU32(r, proto::crc32(bytes.data(), bytes.size()));
    proto::putU32(r, std::uint32_t(pathLen));
    r.append(basicPath, pathLen);
    std::memset(record, 0, kRecordBytes);
    std::memcpy(record, r.data(), r.size());
    name[0] = '\0';  // a one-file project has no name prefix
    return kOk;
}

int RVC_MakeQbx2(void* record, char* name, const char* packagePath, int, int) {
    if (!record || !name || !packagePath || !*packagePath) return kBadArgument;
    proto::Cursor c(std::string_view(static_cast<const char*>(record), kRecordBytes));
    std::string_view magic, path;
    std::uint32_t version, crc, pathLen;
    std::uint64_t size;
    if (!c.bytes(4, magic) || magic != std::string_view(kRecordMagic, 4) || !c.u32(version) ||
        version != 1 || !c.u64(size) || !c.u32(crc) || !c.u32(pathLen) || !c.bytes(pathLen, path) ||
        pathLen == 0)
        return kBadPackage;
    const std::string basicPath(path);
    std::string bytes;
    if (!readAll(basicPath, bytes)) return kFileRead;
    // The file must still be the one the project was made of.
    if (bytes.size() != size || proto::crc32(bytes.data(), bytes.size()) != crc) return kBadPackage;

    std::string target = packagePath;
    if (target[0] != '/') target = folderOf(basicPath) + target;
    const std::size_t slash = basicPath.find_last_of('/');
    const std::string fileName =
        slash == std::string::npos ? basicPath : basicPath.substr(slash + 1);
    if (fileName.size() > 0xFFFF) return kBadArgument;

    std::string pkg("PVQBX\0\0\0", 8);
    proto::putU32(pkg, 1);
    proto::putU16(pkg, std::uint16_t(fileName.size()));
    pkg += fileName;
    proto::putU64(pkg, bytes.size());
    proto::putU32(pkg, crc);
    pkg += bytes;
    proto::putU32(pkg, proto::crc32(pkg.data(), pkg.size()));
    return writeAtomically(target, pkg) ? kOk : kFileWrite;
}

}  // extern "C"

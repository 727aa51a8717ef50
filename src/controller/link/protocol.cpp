/*
 * Implements the wire format shared by the library and the simulator: little-endian integer
 * writers, a table-driven CRC-32, framing, the incremental FrameReader, the bounds-checked Cursor,
 * the begin and info codecs and the error texts. A frame is 4 magic bytes, a version byte, a type
 * byte, two zero bytes, a 32-bit sequence number, a 32-bit payload length, the payload, then a
 * CRC-32 of all of that. appendFrame writes one; FrameReader takes stream bytes through prepare
 * and commit, and next checks magic, version, reserved bytes, length limit and CRC before yielding
 * a Frame. Decoders read through Cursor, so a short payload fails instead of overreading.
 */
#include "controller/protocol.h"

#include <cstring>

#include "controller/errors.h"

namespace controller::proto {

namespace {

// Slicing-by-8 tables: the Basic program of a large job passes through here twice.
struct CrcTables {
    // t[0] is the bytewise table for the reflected polynomial 0xEDB88320; t[k][i] is the CRC step
    // of byte i followed by k zero bytes, which lets crc32 fold 8 input bytes per step.
    std::uint32_t t[8][256];
    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
};

// Built once, on the first crc32 call.
const CrcTables& tables() {
    static const CrcTables t;
    return t;
}

// Assembles the value byte by byte, so it works for any host byte order and any alignment.
std::uint32_t getU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

}  // namespace

// The running value is inverted on entry and on exit, so a previous result passed as `crc`
// continues the checksum over more data.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc) {
    const auto& T = tables().t;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t c = ~crc;
    while (size >= 8) {
        // The current CRC is folded into the first four bytes; the last four bytes enter the
        // tables on their own.
        std::uint32_t a = c ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                               std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        c = T[7][a & 0xFF] ^ T[6][(a >> 8) & 0xFF] ^ T[5][(a >> 16) & 0xFF] ^ T[4][a >> 24] ^
            T[3][p[4]] ^ T[2][p[5]] ^ T[1][p[6]] ^ T[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--) c = T[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

void putU16(std::string& s, std::uint16_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}
void putU32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void putI32(std::string& s, std::int32_t v) {
    putU32(s, std::uint32_t(v));
}
void putU64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

void appendFrame(std::string& out, std::uint8_t type, std::uint32_t seq, std::string_view payload) {
    const std::size_t first = out.size();
    out.reserve(first + kHeaderSize + payload.size() + kTrailerSize);
    out.append(kMagic, 4);
    out.push_back(char(kVersion));
    out.push_back(char(type));
    // Two reserved bytes that FrameReader::next requires to be zero.
    putU16(out, 0);
    putU32(out, seq);
    putU32(out, std::uint32_t(payload.size()));
    out.append(payload);
    // The CRC starts at `first`, so framing onto a non-empty `out` covers only the new frame.
    putU32(out, crc32(out.data() + first, out.size() - first));
}

std::string encodeFrame(std::uint8_t type, std::uint32_t seq, std::string_view payload) {
    std::string out;
    appendFrame(out, type, seq, payload);
    return out;
}

// Moves unread bytes to the front when the buffer is drained or more than half of it is consumed,
// then grows it to hold `want` more. The returned pointer is valid only until the next prepare;
// the caller must commit no more than `want`.
char* FrameReader::prepare(std::size_t want) {
    if (start_ > 0 && (start_ == end_ || start_ > buf_.size() / 2)) {
        std::memmove(buf_.data(), buf_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
    }
    if (buf_.size() < end_ + want) buf_.resize(end_ + want);
    return buf_.data() + end_;
}

void FrameReader::commit(std::size_t n) {
    end_ += n;
}

void FrameReader::append(const void* data, std::size_t n) {
    if (n == 0) return;  // nothing arrived (and `data` may then be null)
    std::memcpy(prepare(n), data, n);
    commit(n);
}

// Before the whole header is in, returns the rest of the header; after it, the rest of the frame;
// once the frame is complete, 1. It does not check the length limit, which next does.
std::size_t FrameReader::missing() const {
    const std::size_t have = end_ - start_;
    if (have < kHeaderSize) return kHeaderSize - have;
    const std::size_t total = kHeaderSize + getU32(buf_.data() + start_ + 12) + kTrailerSize;
    return total > have ? total - have : 1;
}

// Errors are sticky: once error_ is set, every later call returns Bad.
FrameReader::Status FrameReader::next(Frame& frame) {
    if (error_) return Status::Bad;
    const std::size_t have = end_ - start_;
    const char* p = buf_.data() + start_;
    // Check what has arrived of the header at once, so that a stream of garbage ends the link
    // without waiting for a length it claims.
    const std::size_t magicHave = have < 4 ? have : 4;
    // Example: "PV" followed by any wrong third byte fails at once, before a header has arrived.
    if (std::memcmp(p, kMagic, magicHave) != 0 || (have > 4 && std::uint8_t(p[4]) != kVersion)) {
        error_ = kBadReply;
        return Status::Bad;
    }
    if (have < kHeaderSize) return Status::NeedMore;
    const std::uint32_t len = getU32(p + 12);
    // A length above maxPayload_ fails here, before any of that payload is buffered.
    if (p[6] != 0 || p[7] != 0 || len > maxPayload_) {
        error_ = kBadReply;
        return Status::Bad;
    }
    const std::size_t total = kHeaderSize + std::size_t(len) + kTrailerSize;
    if (have < total) return Status::NeedMore;
    if (crc32(p, total - kTrailerSize) != getU32(p + total - kTrailerSize)) {
        error_ = kBadReply;
        return Status::Bad;
    }
    frame.type = std::uint8_t(p[5]);
    frame.seq = getU32(p + 8);
    frame.payload.assign(p + kHeaderSize, len);
    start_ += total;
    // Back to the front when everything is consumed, so prepare need not move anything.
    if (start_ == end_) start_ = end_ = 0;
    return Status::Ready;
}

bool Cursor::bytes(std::size_t n, std::string_view& v) {
    // Compares against the remaining size rather than adding to pos_, so a huge `n` cannot wrap.
    if (s_.size() - pos_ < n) return false;
    v = s_.substr(pos_, n);
    pos_ += n;
    return true;
}
bool Cursor::u8(std::uint8_t& v) {
    std::string_view b;
    if (!bytes(1, b)) return false;
    v = std::uint8_t(b[0]);
    return true;
}
bool Cursor::u16(std::uint16_t& v) {
    std::string_view b;
    if (!bytes(2, b)) return false;
    v = std::uint16_t(std::uint8_t(b[0]) | std::uint8_t(b[1]) << 8);
    return true;
}
bool Cursor::u32(std::uint32_t& v) {
    std::string_view b;
    if (!bytes(4, b)) return false;
    v = getU32(b.data());
    return true;
}
bool Cursor::i32(std::int32_t& v) {
    std::uint32_t u;
    if (!u32(u)) return false;
    v = std::int32_t(u);
    return true;
}
bool Cursor::u64(std::uint64_t& v) {
    std::uint32_t lo, hi;
    if (!u32(lo) || !u32(hi)) return false;
    v = std::uint64_t(hi) << 32 | lo;
    return true;
}

// Rejects empty names, names over kMaxNameBytes, "." and "..", slashes, control characters and
// DEL; bytes from 0x80 up pass.
bool validName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || std::uint8_t(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// Layout: kind, 3 zero bytes, 32-bit target, 64-bit byte count, 32-bit CRC, 16-bit name length,
// name.
std::string encodeBegin(const BeginRequest& b) {
    std::string s;
    s.push_back(char(b.kind));
    s.append(3, '\0');
    putU32(s, b.target);
    putU64(s, b.bytes);
    putU32(s, b.crc);
    putU16(s, std::uint16_t(b.name.size()));
    s.append(b.name);
    return s;
}

bool decodeBegin(std::string_view payload, BeginRequest& b) {
    Cursor c(payload);
    std::string_view pad, name;
    std::uint16_t nameLen;
    // Trailing bytes after the name make the request invalid, as does a name length over
    // kMaxNameBytes.
    if (!c.u8(b.kind) || !c.bytes(3, pad) || !c.u32(b.target) || !c.u64(b.bytes) || !c.u32(b.crc) ||
        !c.u16(nameLen) || nameLen > kMaxNameBytes || !c.bytes(nameLen, name) || !c.atEnd())
        return false;
    b.name.assign(name);
    return true;
}

std::string encodeInfo(const ControllerInfo& info) {
    std::string s;
    putU16(s, info.protocol);
    putU32(s, info.tableSize);
    putU32(s, info.flashBlocks);
    putU32(s, info.flashBlockFloats);
    putU32(s, info.chunkBytes);
    return s;
}

// Besides decoding, rejects a chunk size of 0 or above kChunkBytes.
bool decodeInfo(std::string_view rest, ControllerInfo& info) {
    Cursor c(rest);
    return c.u16(info.protocol) && c.u32(info.tableSize) && c.u32(info.flashBlocks) &&
           c.u32(info.flashBlockFloats) && c.u32(info.chunkBytes) && info.chunkBytes > 0 &&
           info.chunkBytes <= kChunkBytes;
}

}  // namespace controller::proto

namespace controller {

const char* errorText(int code) {
    switch (code) {
        case kOk:
            return "done";
        case kBadHandle:
            return "no such link";
        case kBadArgument:
            return "bad argument";
        case kBadAddress:
            return "address not found";
        case kRefused:
            return "the controller refused the link";
        case kTimeout:
            return "no answer within the time-out";
        case kLinkLost:
            return "the link is lost";
        case kIoError:
            return "sending or receiving failed";
        case kBadReply:
            return "a reply failed its checks";
        case kBusy:
            return "the link is busy";
        case kTooManyLinks:
            return "too many links";
        case kFileRead:
            return "cannot read the local file";
        case kFileWrite:
            return "cannot write the local file";
        case kTooLarge:
            return "too much data for the controller";
        case kSerialOpen:
            return "cannot open the serial port";
        case kPortInUse:
            return "the serial port is in use";
        case kBufferSmall:
            return "the text buffer is too small";
        case kBadPackage:
            return "the project does not match the file";
        case kOutOfRange:
            return "outside the controller's memory";
        case kBadName:
            return "the file name is not accepted";
        case kCheckFailed:
            return "the transfer failed its check; nothing was stored";
        case kStoreFailed:
            return "the controller could not store the data; nothing changed";
        case kNoTransfer:
            return "no transfer under way";
        case kUnknownRequest:
            return "the controller does not know the request";
        case kBadRestoreCode:
            return "wrong restore code";
        case kBadMac:
            return "not a MAC address";
    }
    return "unknown code";
}

}  // namespace controller

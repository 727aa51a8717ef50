// The controller link's wire protocol, shared by the library (the program's side) and the
// controller simulator (the controller's side). docs/protocol.md describes it for users.
//
// Every message is one frame:
//   magic "PVLK" | version (1 byte) | type (1 byte) | flags (2 bytes, 0) | sequence (4 bytes)
//   | payload length (4 bytes) | payload | CRC-32 of everything before it (4 bytes)
// Integers are little-endian. A reply has the request's type with bit 0x80 set and the
// request's sequence number; its payload starts with a signed 32-bit status (0: done).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace controller::proto {

inline constexpr char kMagic[4] = {'P', 'V', 'L', 'K'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kTrailerSize = 4;

// Data bytes in one chunk of a transfer, and the largest payloads each side accepts.
inline constexpr std::uint32_t kChunkBytes = 1u << 20;
inline constexpr std::uint32_t kMaxRequestPayload = kChunkBytes + 64;
inline constexpr std::uint32_t kMaxReplyPayload = 4096;

// Default ports: the TCP link and the UDP search.
inline constexpr int kDefaultTcpPort = 5870;
inline constexpr int kDefaultSearchPort = 5871;

// What the controller holds.
inline constexpr std::uint32_t kTableSize = 500000;
inline constexpr std::uint32_t kFlashBlocks = 1000;
inline constexpr std::uint32_t kFlashBlockFloats = 4000000;
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;
inline constexpr std::size_t kMaxNameBytes = 63;
inline constexpr std::uint32_t kRestoreCode = 61749205;

enum Type : std::uint8_t {
    kHello = 0x01,    // open: reply carries the controller's sizes
    kState = 0x02,    // poll: reply carries one state byte
    kBegin = 0x10,    // start a transfer
    kChunk = 0x11,    // the next piece of the transfer's data
    kCommit = 0x12,   // check the whole transfer and store it
    kAbort = 0x13,    // drop the transfer
    kGetMac = 0x20,   // reply carries 6 bytes
    kSetMac = 0x21,   // payload: 6 bytes
    kRestore = 0x22,  // payload: the restore code (4 bytes)
    kSearch = 0x30,   // UDP only: reply carries the TCP port (2 bytes)
    kReplyBit = 0x80,
};

enum TransferKind : std::uint8_t { kFile = 1, kFlash = 2, kTable = 3 };

struct Frame {
    std::uint8_t type = 0;
    std::uint32_t seq = 0;
    std::string payload;
};

// CRC-32 (IEEE 802.3, reflected, as zlib computes it). `crc` continues an earlier value.
std::uint32_t crc32(const void* data, std::size_t size, std::uint32_t crc = 0);

// The bytes of one frame.
std::string encodeFrame(std::uint8_t type, std::uint32_t seq, std::string_view payload);
// Appends a frame to `out` (saves a copy of large payloads).
void appendFrame(std::string& out, std::uint8_t type, std::uint32_t seq, std::string_view payload);

// Incremental frame parser: bytes go in as they arrive, whole checked frames come out. A frame
// that fails a check (magic, version, flags, length bound, CRC) makes the reader bad for good:
// the link is to end.
class FrameReader {
public:
    enum class Status { NeedMore, Ready, Bad };
    explicit FrameReader(std::uint32_t maxPayload) : maxPayload_(maxPayload) {}

    // Room for at least `want` more bytes; returns where to write them.
    char* prepare(std::size_t want);
    // `n` bytes were written at the place prepare() gave.
    void commit(std::size_t n);
    void append(const void* data, std::size_t n);

    // Takes the next whole frame out of the buffer.
    Status next(Frame& frame);
    // Bytes still needed to finish the frame under way (at least 1 when NeedMore).
    std::size_t missing() const;
    int error() const { return error_; }
    std::size_t buffered() const { return end_ - start_; }

private:
    std::uint32_t maxPayload_;
    std::string buf_;
    std::size_t start_ = 0, end_ = 0;
    int error_ = 0;
};

// Little-endian helpers for payloads.
void putU16(std::string& s, std::uint16_t v);
void putU32(std::string& s, std::uint32_t v);
void putI32(std::string& s, std::int32_t v);
void putU64(std::string& s, std::uint64_t v);

// Reads from a payload without ever going past its end.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool i32(std::int32_t& v);
    bool u64(std::uint64_t& v);
    bool bytes(std::size_t n, std::string_view& v);
    std::string_view rest() const { return s_.substr(pos_); }
    bool atEnd() const { return pos_ == s_.size(); }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

// A stored file name the controller accepts: 1 to 63 bytes, no '/', no control characters,
// not "." or "..".
bool validName(std::string_view name);

// Begin request: what is sent and where it goes.
struct BeginRequest {
    std::uint8_t kind = 0;
    std::uint32_t target = 0;  // flash block, or first Table index
    std::uint64_t bytes = 0;   // total data bytes
    std::uint32_t crc = 0;     // CRC-32 of the data
    std::string name;          // stored file name (kind kFile)
};
std::string encodeBegin(const BeginRequest& b);
bool decodeBegin(std::string_view payload, BeginRequest& b);

// Controller sizes, the answer to kHello.
struct ControllerInfo {
    std::uint16_t protocol = kVersion;
    std::uint32_t tableSize = kTableSize;
    std::uint32_t flashBlocks = kFlashBlocks;
    std::uint32_t flashBlockFloats = kFlashBlockFloats;
    std::uint32_t chunkBytes = kChunkBytes;
};
std::string encodeInfo(const ControllerInfo& info);
bool decodeInfo(std::string_view rest, ControllerInfo& info);

}  // namespace controller::proto

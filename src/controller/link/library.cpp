// The handle table, the request/reply exchange and the library's functions.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "channel.h"
#include "controller/link.h"
#include "fileio.h"

namespace controller {

namespace {

using detail::Channel;
using detail::Clock;

// Upper bound on links open at once: addLink refuses a new link with kTooManyLinks once the table
// holds 64.
constexpr std::size_t kMaxLinks = 64;

// Process-wide settings for the search, serial ports and time-outs; every field is read and
// written under `mutex`. The `...Set` flags let an explicit setter win over the environment
// variable, even when it sets an empty string.
struct Globals {
    std::mutex mutex;
    std::string searchList;
    bool searchListSet = false;
    int searchPort = proto::kDefaultSearchPort;
    std::string comDir;
    bool comDirSet = false;
    int defaultTimeout = 5000;
    detail::SerialSettings serial;
};

// Function-local static, so it is built on first use and every setter and getter works without a
// prior startLibrary call.
Globals& globals() {
    static Globals g;
    return g;
}

// One connected controller: owns the channel, the frame reader and the sequence counter. The table
// and each call in flight hold it through shared_ptr, so closeLink can drop it from the table
// while another thread is still inside exchange.
class Link {
public:
    // The reader's limit is kMaxReplyPayload, so a reply that claims a longer payload fails as bad
    // instead of being buffered.
    Link(std::unique_ptr<Channel> ch, int timeoutMs)
        : timeoutMs_(timeoutMs), channel_(std::move(ch)), reader_(proto::kMaxReplyPayload) {}

    // Callers take it with try_to_lock, so a second call on the same link returns kBusy instead of
    // waiting; transfer keeps it across all of its exchanges.
    std::mutex call;  // held while a request is in flight
    // Atomic so RVC_SetTimeOut can change it without taking `call`; each exchange reads it once,
    // when it fixes its deadline.
    std::atomic<int> timeoutMs_;
    // Told how far a transfer on this link has come; set and read under `progressMutex`.
    std::mutex progressMutex;
    std::function<void(std::uint64_t, std::uint64_t)> progress;
    // Filled from the hello reply in openOver before the link enters the table and not written
    // afterwards, so the range checks read it without a lock.
    proto::ControllerInfo info;

    void close() { channel_->cancel(); }
    // A cancelled channel counts as broken too, so after closeLink the next exchange returns
    // kLinkLost without touching the stream.
    bool broken() const { return broken_ || channel_->cancelled(); }

    // One exchange: sends the request (already framed by `frame`) and waits for its reply.
    // Any failure leaves the link broken: the stream can no longer be trusted.
    int exchange(std::uint8_t type, std::string_view payload, std::string& reply,
                 std::int32_t& status) {
        if (broken()) return kLinkLost;
        // Pre-incremented, so the first request on a link carries 1; the reply must echo it.
        const std::uint32_t seq = ++seq_;
        // Reused across requests so its capacity is kept.
        out_.clear();
        proto::appendFrame(out_, type, seq, payload);
        // One deadline covers both the send and the wait for the reply: with 5000 ms, a send that
        // takes 1200 ms leaves 3800 ms for the answer.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_.load());
        int rc = channel_->sendAll(out_.data(), out_.size(), deadline);
        if (rc == kOk) rc = receive(type, seq, deadline, reply, status);
        // Even a time-out breaks the link, because a late reply to this request could still arrive
        // and would sit ahead of the next one.
        if (rc != kOk) broken_ = true;
        return rc;
    }

private:
    // Feeds the reader until it yields one whole frame, asking the channel for what the reader
    // says is missing but never for less than 4096 bytes at a time.
    int receive(std::uint8_t type, std::uint32_t seq, Clock::time_point deadline,
                std::string& reply, std::int32_t& status) {
        proto::Frame f;
        for (;;) {
            auto st = reader_.next(f);
            if (st == proto::FrameReader::Status::Bad) return kBadReply;
            if (st == proto::FrameReader::Status::Ready) break;
            std::size_t want = reader_.missing();
            if (want < 4096) want = 4096;
            std::size_t got = 0;
            int rc = channel_->recvSome(reader_.prepare(want), want, deadline, got);
            if (rc != kOk) return rc;
            reader_.commit(got);
        }
        // The reply must carry the request's type with kReplyBit set and the same sequence number;
        // anything else, such as an answer to an earlier request, is kBadReply.
        if (f.type != (type | proto::kReplyBit) || f.seq != seq) return kBadReply;
        proto::Cursor c(f.payload);
        // Every reply payload starts with a little-endian 32-bit status; a non-zero status is
        // passed up to the caller and does not break the link.
        if (!c.i32(status)) return kBadReply;
        reply.assign(c.rest());
        return kOk;
    }

    std::unique_ptr<Channel> channel_;
    proto::FrameReader reader_;
    std::string out_;
    std::uint32_t seq_ = 0;
    bool broken_ = false;
};

// Handles start at 1 and `next` only grows, so a handle is not handed out twice and 0 stays free
// to mean "no link".
struct Table {
    std::mutex mutex;
    std::map<LinkHandle, std::shared_ptr<Link>> links;
    LinkHandle next = 1;
};

Table& table() {
    static Table t;
    return t;
}

// Returns a copy of the shared_ptr, so the link outlives a concurrent closeLink for as long as the
// caller holds it.
std::shared_ptr<Link> find(LinkHandle h) {
    if (h == 0) return nullptr;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.links.find(h);
    return it == t.links.end() ? nullptr : it->second;
}

int addLink(std::shared_ptr<Link> link, LinkHandle* handle) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The count is checked under the same lock as the insert, so two threads opening at the same
    // moment cannot both pass at 63 links.
    if (t.links.size() >= kMaxLinks) return kTooManyLinks;
    LinkHandle h = t.next++;
    t.links.emplace(h, std::move(link));
    *handle = h;
    return kOk;
}

int currentDefaultTimeout() {
    std::lock_guard lock(globals().mutex);
    return globals().defaultTimeout;
}

// A request that carries no data: `reply` gets what follows the status.
int simpleRequest(LinkHandle h, std::uint8_t type, std::string_view payload, std::string& reply) {
    auto link = find(h);
    if (!link) return kBadHandle;
    // Fails fast with kBusy when another call holds the link.
    std::unique_lock lock(link->call, std::try_to_lock);
    if (!lock.owns_lock()) return kBusy;
    std::int32_t status = 0;
    // A transport failure code comes first; otherwise the controller's own status is returned, so
    // kOk means both succeeded.
    if (int rc = link->exchange(type, payload, reply, status)) return rc;
    return status;
}

// Opens a link over `channel` and shakes hands within `timeoutMs`.
int openOver(std::unique_ptr<Channel> channel, int timeoutMs, LinkHandle* handle) {
    auto link = std::make_shared<Link>(std::move(channel), timeoutMs);
    std::string reply;
    std::int32_t status = 0;
    // Hello carries no payload; what follows the status in its reply is the ControllerInfo.
    int rc = link->exchange(proto::kHello, {}, reply, status);
    if (rc == kLinkLost) rc = kRefused;  // closed before it said hello
    if (rc == kOk) rc = status;
    // decodeInfo also rejects a chunk size of 0 or above kChunkBytes, which keeps the chunk loop
    // in transfer advancing.
    if (rc == kOk && !proto::decodeInfo(reply, link->info)) rc = kBadReply;
    // A failed handshake never reaches the table; the link is dropped here.
    if (rc != kOk) return rc;
    // With the table full, the handshake has already run but the link is dropped and kTooManyLinks
    // returned.
    return addLink(std::move(link), handle);
}

// Zeroes `*handle` before anything else, so every failure after the null check leaves it 0.
int openEth(const char* address, LinkHandle* handle) {
    if (!handle) return kBadArgument;
    *handle = 0;
    if (!address) return kBadArgument;
    // The default time-out bounds both the connect and every later exchange on this link.
    const int timeout = currentDefaultTimeout();
    int fd = -1;
    if (int rc = detail::connectTcp(address, proto::kDefaultTcpPort, timeout, fd)) return rc;
    return openOver(std::make_unique<Channel>(fd, true), timeout, handle);
}

int closeLink(LinkHandle h) {
    // Handle 0 counts as already closed and is not an error.
    if (h == 0) return kOk;
    std::shared_ptr<Link> link;
    {
        Table& t = table();
        std::lock_guard lock(t.mutex);
        auto it = t.links.find(h);
        if (it == t.links.end()) return kBadHandle;
        // Moved out and erased under the table lock so later find calls fail at once; close runs
        // after the lock is released.
        link = std::move(it->second);
        t.links.erase(it);
    }
    // Wakes a call still in flight on another thread; the channel closes with the last user.
    link->close();
    return kOk;
}

// Sends `size` bytes in chunks and has the controller commit them after the last one and its
// check. A failure anywhere leaves the controller as it was.
int transfer(LinkHandle h, proto::BeginRequest begin, const char* data, std::size_t size) {
    auto link = find(h);
    if (!link) return kBadHandle;
    std::unique_lock lock(link->call, std::try_to_lock);
    if (!lock.owns_lock()) return kBusy;
    // The total size and the CRC-32 of all the data go in the begin request so the controller can
    // check the whole after the last chunk.
    begin.bytes = size;
    begin.crc = proto::crc32(data, size);
    std::string reply, payload;
    std::int32_t status = 0;
    if (int rc = link->exchange(proto::kBegin, proto::encodeBegin(begin), reply, status)) return rc;
    if (status != kOk) return status;
    const std::size_t chunk = link->info.chunkBytes;
    // Size 10000 with 4096-byte chunks sends offsets 0, 4096 and 8192 with 4096, 4096 and 1808
    // bytes; size 0 sends only begin and commit.
    for (std::size_t off = 0; off < size; off += chunk) {
        const std::size_t n = size - off < chunk ? size - off : chunk;
        payload.clear();
        // Each chunk starts with its 64-bit offset into the data.
        proto::putU64(payload, off);
        payload.append(data + off, n);
        if (int rc = link->exchange(proto::kChunk, payload, reply, status)) return rc;
        if (status != kOk) return status;
        {
            // The callback runs under progressMutex, so it must not call setTransferProgress for
            // this link: std::mutex is not recursive and it would deadlock.
            std::lock_guard progressLock(link->progressMutex);
            if (link->progress) link->progress(off + n, size);
        }
    }
    if (int rc = link->exchange(proto::kCommit, {}, reply, status)) return rc;
    return status;
}

int sendFile(LinkHandle h, const char* path, const std::string& name) {
    // The handle is checked before the file so a bad handle reports kBadHandle, not a file error.
    if (!find(h)) return kBadHandle;
    if (!proto::validName(name)) return kBadName;
    std::string bytes;
    if (!path || !detail::readAll(path, bytes)) return kFileRead;
    // The file is read whole into memory before its size is compared with the limit.
    if (bytes.size() > proto::kMaxFileBytes) return kTooLarge;
    proto::BeginRequest b;
    b.kind = proto::kFile;
    b.name = name;
    return transfer(h, b, bytes.data(), bytes.size());
}

// "jobs/a/main.bas" gives "main.bas", a path with no slash is returned whole, and a trailing slash
// gives an empty name, which validName rejects.
std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Accepts exactly six hex pairs with five separators, each ':' or '-', mixed freely and in either
// case: "00-1A-2b:33:44:55" gives mac[1] = 0x1A = 26.
bool parseMac(const char* text, unsigned char mac[6]) {
    if (!text) return false;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const std::size_t len = std::strlen(text);
    // 6 pairs of 2 characters plus 5 separators make 17.
    if (len != 17) return false;
    for (int i = 0; i < 6; ++i) {
        int hi = hex(text[3 * i]), lo = hex(text[3 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The last pair has no separator after it, so index 17 (the terminator) is never read as
        // one.
        if (i < 5 && text[3 * i + 2] != ':' && text[3 * i + 2] != '-') return false;
        mac[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return true;
}

int openSerialPort(unsigned char port, int timeoutMs, LinkHandle* handle) {
    if (!handle) return kBadArgument;
    *handle = 0;
    detail::SerialSettings s;
    {
        // Copied under the lock so the open uses one consistent set even if RVC_SetComDefaultBaud
        // runs meanwhile.
        std::lock_guard lock(globals().mutex);
        s = globals().serial;
    }
    int fd = -1;
    if (int rc = detail::openSerial(comDevicePath(port), s, fd)) return rc;
    return openOver(std::make_unique<Channel>(fd, false), timeoutMs, handle);
}

}  // namespace

// The search lives in search.cpp; these read its settings.
namespace detail {
int runSearch(char* buffer, int size, int wait);
}

// Setting a list, even an empty one, overrides PLOTVANE_SEARCH; an empty list makes the search
// send nothing.
void setSearchList(const std::string& list) {
    std::lock_guard lock(globals().mutex);
    globals().searchList = list;
    globals().searchListSet = true;
}

// Order: an explicitly set list, then PLOTVANE_SEARCH, then loopback alone.
std::string searchList() {
    std::lock_guard lock(globals().mutex);
    if (globals().searchListSet) return globals().searchList;
    const char* env = std::getenv("PLOTVANE_SEARCH");
    return env ? env : "127.0.0.1";
}

void setSearchPort(int port) {
    std::lock_guard lock(globals().mutex);
    // A port outside 1–65535 resets to the default rather than failing.
    globals().searchPort = port > 0 && port < 65536 ? port : proto::kDefaultSearchPort;
}

int searchPort() {
    std::lock_guard lock(globals().mutex);
    return globals().searchPort;
}

void setComDir(const std::string& dir) {
    std::lock_guard lock(globals().mutex);
    globals().comDir = dir;
    globals().comDirSet = true;
}

// With a folder set (or PLOTVANE_COM_DIR), port 3 maps to "<dir>/COM3"; otherwise to "/dev/ttyS2",
// since COM numbers start at 1 and ttyS numbers at 0. An empty folder falls back to the /dev path.
std::string comDevicePath(int port) {
    std::string dir;
    {
        std::lock_guard lock(globals().mutex);
        if (globals().comDirSet) {
            dir = globals().comDir;
        } else if (const char* env = std::getenv("PLOTVANE_COM_DIR")) {
            dir = env;
        }
    }
    if (!dir.empty()) return dir + "/COM" + std::to_string(port);
    return "/dev/ttyS" + std::to_string(port - 1);
}

bool serialPortOpens(int port) {
    return detail::probeSerial(comDevicePath(port));
}

// Only checks that a UDP and a TCP socket can be created, then closes both; no state is kept.
int startLibrary() {
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = udp >= 0 && tcp >= 0;
    if (udp >= 0) ::close(udp);
    if (tcp >= 0) ::close(tcp);
    return ok ? kOk : kIoError;
}

void setDefaultTimeout(int ms) {
    std::lock_guard lock(globals().mutex);
    // Non-positive values restore 5000 ms. Open links keep their own time-out; only later opens
    // read this.
    globals().defaultTimeout = ms > 0 ? ms : 5000;
}

int defaultTimeout() {
    return currentDefaultTimeout();
}

int linkInfo(LinkHandle h, proto::ControllerInfo& info) {
    auto link = find(h);
    if (!link) return kBadHandle;
    info = link->info;
    return kOk;
}

// An empty function removes the callback; an unknown handle is ignored without any report.
void setTransferProgress(LinkHandle h, std::function<void(std::uint64_t, std::uint64_t)> report) {
    auto link = find(h);
    if (!link) return;
    std::lock_guard lock(link->progressMutex);
    link->progress = std::move(report);
}

std::string codeMessage(int code) {
    return "code " + std::to_string(code) + ": " + errorText(code);
}

}  // namespace controller

using namespace controller;

extern "C" {

int Tarn_SearchEthlist(char* buffer, int size, int wait) {
    return detail::runSearch(buffer, size, wait);
}
int RVC_SearchEth(char* buffer, int size, int wait) {
    return detail::runSearch(buffer, size, wait);
}

int Tarn_OpenEth(const char* address, LinkHandle* handle) {
    return openEth(address, handle);
}
int RVC_OpenEth(const char* address, LinkHandle* handle) {
    return openEth(address, handle);
}
int Tarn_Close(LinkHandle handle) {
    return closeLink(handle);
}
int RVC_Close(LinkHandle handle) {
    return closeLink(handle);
}

// Only mode 0 is accepted; the controller stores the file under its base name.
int Tarn_BasDown(LinkHandle handle, const char* path, int mode) {
    if (!find(handle)) return kBadHandle;
    if (!path || mode != 0) return kBadArgument;
    return sendFile(handle, path, baseName(path));
}

// `block` must lie below flashBlocks and `count` may not exceed flashBlockFloats; the floats go
// out as raw bytes in host order, and count 0 sends no chunks.
int Tarn_FlashWritef(LinkHandle handle, int block, int count, const float* values) {
    auto link = find(handle);
    if (!link) return kBadHandle;
    if (count < 0 || (count > 0 && !values)) return kBadArgument;
    if (block < 0 || std::uint32_t(block) >= link->info.flashBlocks) return kOutOfRange;
    if (std::uint32_t(count) > link->info.flashBlockFloats) return kTooLarge;
    proto::BeginRequest b;
    b.kind = proto::kFlash;
    b.target = std::uint32_t(block);
    return transfer(handle, b, reinterpret_cast<const char*>(values),
                    std::size_t(count) * sizeof(float));
}

// The sum is taken in 64 bits so it cannot wrap: with tableSize 1000, start 990 and count 10 fit,
// count 11 is kOutOfRange.
int Tarn_Direct_SetTable(LinkHandle handle, int start, int count, const float* values) {
    auto link = find(handle);
    if (!link) return kBadHandle;
    if (count < 0 || (count > 0 && !values)) return kBadArgument;
    if (start < 0 || std::uint64_t(start) + std::uint64_t(count) > link->info.tableSize)
        return kOutOfRange;
    proto::BeginRequest b;
    b.kind = proto::kTable;
    b.target = std::uint32_t(start);
    return transfer(handle, b, reinterpret_cast<const char*>(values),
                    std::size_t(count) * sizeof(float));
}

int RVC_Down3File(LinkHandle handle, const char* path, const char* name) {
    if (!find(handle)) return kBadHandle;
    if (!path || !name) return kBadArgument;
    return sendFile(handle, path, name);
}

// `state` may be null; it is written only when the call succeeds and the reply holds exactly one
// byte.
int RVC_GetState(LinkHandle handle, unsigned char* state) {
    std::string reply;
    int rc = simpleRequest(handle, proto::kState, {}, reply);
    if (rc == kOk && reply.size() != 1) return kBadReply;
    if (rc == kOk && state) *state = static_cast<unsigned char>(reply[0]);
    return rc;
}

// The fourth argument is ignored; parity runs 0 to 2. Only ports opened afterwards use the new
// settings.
int RVC_SetComDefaultBaud(int baud, int dataBits, int parity, int) {
    if (baud <= 0 || (dataBits != 7 && dataBits != 8) || parity < 0 || parity > 2)
        return kBadArgument;
    std::lock_guard lock(globals().mutex);
    globals().serial = {baud, dataBits, parity};
    return kOk;
}

int RVC_OpenCom(unsigned char port, LinkHandle* handle) {
    return openSerialPort(port, currentDefaultTimeout(), handle);
}

// The handshake gets the short wait (300 ms when `wait` is not positive); once open, the link
// switches to the default time-out for later calls.
int RVC_PeakCom(unsigned char port, int wait, LinkHandle* handle) {
    if (!handle) return kBadArgument;
    *handle = 0;
    int rc = openSerialPort(port, wait > 0 ? wait : 300, handle);
    if (rc == kOk) RVC_SetTimeOut(*handle, currentDefaultTimeout());
    return rc;
}

int RVC_SetTimeOut(LinkHandle handle, int milliseconds) {
    auto link = find(handle);
    if (!link) return kBadHandle;
    if (milliseconds <= 0) return kBadArgument;
    link->timeoutMs_ = milliseconds;
    return kOk;
}

// The code is sent as a little-endian 32-bit payload; the controller judges it and may answer
// kBadRestoreCode.
int RVC_ReturnDefault(LinkHandle handle, std::uint32_t code) {
    std::string payload, reply;
    proto::putU32(payload, code);
    return simpleRequest(handle, proto::kRestore, payload, reply);
}

// `buffer` must hold 18 bytes: 17 characters and the terminator. With a null buffer, a bad handle
// is still reported as kBadHandle.
int RVC_GetMac(LinkHandle handle, char* buffer) {
    if (!buffer) return find(handle) ? kBadArgument : kBadHandle;
    std::string reply;
    int rc = simpleRequest(handle, proto::kGetMac, {}, reply);
    if (rc != kOk) return rc;
    if (reply.size() != 6) return kBadReply;
    const auto* m = reinterpret_cast<const unsigned char*>(reply.data());
    std::snprintf(buffer, 18, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return kOk;
}

int RVC_SetMac(LinkHandle handle, const char* text) {
    if (!find(handle)) return kBadHandle;
    unsigned char mac[6];
    if (!parseMac(text, mac)) return kBadMac;
    std::string reply;
    return simpleRequest(handle, proto::kSetMac, std::string(reinterpret_cast<char*>(mac), 6),
                         reply);
}

int RVC_GetTableSize(LinkHandle handle, int* size) {
    auto link = find(handle);
    if (!link) return kBadHandle;
    if (!size) return kBadArgument;
    *size = int(link->info.tableSize);
    return kOk;
}

}  // extern "C"

/*
 * Keeps the simulated controller's lasting state in a folder. table.f32 holds the Table as raw
 * floats, flash/N.f32 holds each flash block, files/ holds the stored files, and factory and mac
 * hold the two addresses as text. State caches the Table and addresses under one mutex and
 * replaces files through writeAtomically, changing memory only after the file was written.
 * Conversation turns each request frame into a reply starting with a 32-bit status and stages
 * uploads in pending_ from begin through chunks to commit. parseFault reads the server's fault
 * options.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "../link/fileio.h"
#include "controller/errors.h"
#include "controller/sim.h"

namespace controller::sim {

using detail::readAll;
using detail::writeAtomically;

namespace {

// Six upper-case hex pairs and a newline, 18 characters in all, for example 02:1A:2B:3C:4D:5E.
std::string macText(const unsigned char m[6]) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X\n", m[0], m[1], m[2], m[3], m[4],
                  m[5]);
    return buf;
}

bool parseMacText(const std::string& text, unsigned char m[6]) {
    unsigned v[6];
    // %2x takes one or two hex digits per field and anything after the sixth is ignored, so the
    // trailing newline is accepted.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i) m[i] = static_cast<unsigned char>(v[i]);
    return true;
}

bool ensureDir(const std::string& path) {
    // An existing path counts as success, whether or not it is a folder.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

void removeAllIn(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // Only plain entries can be unlinked; a folder inside would stay.
        if (n != "." && n != "..") ::unlink((dir + "/" + n).c_str());
    }
    ::closedir(d);
}

}  // namespace

bool State::open(const std::string& dir, std::string& error) {
    std::lock_guard lock(mutex_);
    dir_ = dir;
    if (!ensureDir(dir) || !ensureDir(dir + "/flash") || !ensureDir(dir + "/files")) {
        error = "cannot create the state folder " + dir;
        return false;
    }
    // A missing Table file means a zero Table, while a file of the wrong size is an error rather
    // than being padded or cut.
    table_.assign(proto::kTableSize, 0.0f);
    std::string bytes;
    if (readAll(dir + "/table.f32", bytes)) {
        if (bytes.size() != table_.size() * sizeof(float)) {
            error = dir + "/table.f32 is not a Table of " + std::to_string(proto::kTableSize) +
                    " floats";
            return false;
        }
        std::memcpy(table_.data(), bytes.data(), bytes.size());
    }
    if (!readAll(dir + "/factory", bytes) || !parseMacText(bytes, factoryMac_)) {
        // A new controller: a locally administered address of its own.
        std::random_device rd;
        // 0x02 in the first octet marks a locally administered unicast address; the other five
        // octets each take the low byte of random_device's output.
        factoryMac_[0] = 0x02;
        for (int i = 1; i < 6; ++i) factoryMac_[i] = static_cast<unsigned char>(rd());
        if (!writeAtomically(dir + "/factory", macText(factoryMac_))) {
            error = "cannot write " + dir + "/factory";
            return false;
        }
    }
    // A missing or unreadable mac file falls back to the factory address, which is then written
    // back.
    if (!readAll(dir + "/mac", bytes) || !parseMacText(bytes, mac_)) {
        std::memcpy(mac_, factoryMac_, 6);
        if (!writeAtomically(dir + "/mac", macText(mac_))) {
            error = "cannot write " + dir + "/mac";
            return false;
        }
    }
    return true;
}

int State::writeTable(std::uint32_t start, std::string_view floats) {
    std::lock_guard lock(mutex_);
    const std::size_t n = floats.size() / sizeof(float);
    // start + n is summed in 64 bits so a start near 2^32 cannot wrap. Example: start 10 with 8
    // bytes writes entries 10 and 11, while a payload of 6 bytes is refused.
    if (floats.size() % sizeof(float) || std::uint64_t(start) + n > table_.size())
        return kOutOfRange;
    // The new Table is built in a copy and swapped in only after the file is written, so a failed
    // write leaves memory and disk agreeing.
    std::vector<float> next = table_;
    std::memcpy(next.data() + start, floats.data(), floats.size());
    if (!writeAtomically(dir_ + "/table.f32",
                         std::string_view(reinterpret_cast<const char*>(next.data()),
                                          next.size() * sizeof(float))))
        return kStoreFailed;
    table_.swap(next);
    return kOk;
}

int State::writeFlash(std::uint32_t block, std::string_view floats) {
    std::lock_guard lock(mutex_);
    if (block >= proto::kFlashBlocks) return kOutOfRange;
    // Each block is its own file, replaced whole, so writing fewer floats than a block holds
    // leaves it shorter.
    if (floats.size() % sizeof(float) || floats.size() / sizeof(float) > proto::kFlashBlockFloats)
        return kTooLarge;
    return writeAtomically(dir_ + "/flash/" + std::to_string(block) + ".f32", floats)
               ? kOk
               : kStoreFailed;
}

int State::storeFile(const std::string& name, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    // The name is checked here as well as at begin, so this method keeps the rule on its own.
    if (!proto::validName(name)) return kBadName;
    return writeAtomically(dir_ + "/files/" + name, bytes) ? kOk : kStoreFailed;
}

void State::mac(unsigned char out[6]) {
    std::lock_guard lock(mutex_);
    std::memcpy(out, mac_, 6);
}

int State::setMac(const unsigned char in[6]) {
    std::lock_guard lock(mutex_);
    // The file is written first, and the address in memory changes only if that succeeded.
    if (!writeAtomically(dir_ + "/mac", macText(in))) return kStoreFailed;
    std::memcpy(mac_, in, 6);
    return kOk;
}

int State::restoreFactory() {
    std::lock_guard lock(mutex_);
    // Only the mac write can make this call fail. Removing the Table file and emptying flash and
    // files ignore errors, and the factory file is kept.
    if (!writeAtomically(dir_ + "/mac", macText(factoryMac_))) return kStoreFailed;
    std::memcpy(mac_, factoryMac_, 6);
    ::unlink((dir_ + "/table.f32").c_str());
    table_.assign(proto::kTableSize, 0.0f);
    removeAllIn(dir_ + "/flash");
    removeAllIn(dir_ + "/files");
    return kOk;
}

bool parseFault(const std::string& spec, Faults& f) {
    auto number = [&](const std::string& prefix, std::int64_t& out) {
        // Each numeric option is its prefix followed by 1 to 15 digits with no sign, so stoll
        // cannot overflow.
        if (spec.rfind(prefix, 0) != 0) return false;
        std::string v = spec.substr(prefix.size());
        if (v.empty() || v.size() > 15) return false;
        for (char c : v)
            if (c < '0' || c > '9') return false;
        out = std::stoll(v);
        return true;
    };
    std::int64_t ms = 0;
    // drop-after= and stall-after= write straight into the Faults, while slow= is capped at 600000
    // ms.
    if (number("drop-after=", f.dropAfter) || number("stall-after=", f.stallAfter)) return true;
    if (number("slow=", ms)) {
        f.slowMs = int(ms > 600000 ? 600000 : ms);
        return true;
    }
    // The value of the assignment, true, is what is returned.
    if (spec == "garbage") return f.garbage = true;
    if (spec == "refuse") return f.refuse = true;
    return false;
}

// Builds the reply to one request, always starting with a 32-bit status; status() clears anything
// already appended before writing it. A chunk or commit without a begin gets kNoTransfer, and a
// hello, begin or restore drops any unfinished transfer.
std::string Conversation::answer(const proto::Frame& req) {
    std::string reply;
    auto status = [&](int code) {
        reply.clear();
        proto::putI32(reply, code);
        return reply;
    };
    proto::Cursor c(req.payload);
    switch (req.type) {
        case proto::kHello: {
            pending_.reset();
            status(kOk);
            reply += proto::encodeInfo(proto::ControllerInfo{});
            return reply;
        }
        case proto::kState:
            status(kOk);
            reply.push_back('\1');  // running
            return reply;
        case proto::kBegin: {
            pending_.reset();
            proto::BeginRequest b;
            if (!proto::decodeBegin(req.payload, b)) return status(kUnknownRequest);
            if (b.kind == proto::kFile) {
                if (!proto::validName(b.name)) return status(kBadName);
                if (b.bytes > proto::kMaxFileBytes) return status(kTooLarge);
            } else if (b.kind == proto::kFlash) {
                if (b.target >= proto::kFlashBlocks) return status(kOutOfRange);
                if (b.bytes % 4 || b.bytes / 4 > proto::kFlashBlockFloats) return status(kTooLarge);
            } else if (b.kind == proto::kTable) {
                // A Table upload must fit between target and the Table's end. Example: target 10
                // with 16 bytes covers entries 10 to 13.
                if (b.bytes % 4 || b.target + b.bytes / 4 > proto::kTableSize)
                    return status(kOutOfRange);
            } else {
                return status(kUnknownRequest);
            }
            pending_ = std::make_unique<Pending>();
            pending_->begin = b;
            // Room for the first chunks; a claimed size is not trusted with more.
        pending_->data.reserve(std::size_t(b.bytes < (4u << 20) ? b.bytes : (4u << 20)));
            return status(kOk);
        }
        case proto::kChunk: {
            std::uint64_t offset;
            if (!pending_) return status(kNoTransfer);
            // Chunks must arrive in order with no gap or overlap, each offset equal to the bytes
            // received so far. Since received data never exceeds the announced size, the
            // subtraction cannot wrap. Example: with 10 bytes announced and 8 received, a 3-byte
            // chunk exceeds the 2 left and ends the transfer.
            if (!c.u64(offset) || offset != pending_->data.size() ||
                c.rest().size() > pending_->begin.bytes - offset) {
                pending_.reset();
                return status(kCheckFailed);
            }
            pending_->data.append(c.rest());
            return status(kOk);
        }
        case proto::kCommit: {
            if (!pending_) return status(kNoTransfer);
            // The transfer is taken out first, so it is gone whatever the outcome and a retry
            // needs a new begin.
            std::unique_ptr<Pending> p = std::move(pending_);
            if (p->data.size() != p->begin.bytes ||
                proto::crc32(p->data.data(), p->data.size()) != p->begin.crc)
                return status(kCheckFailed);
            switch (p->begin.kind) {
                case proto::kFile:
                    return status(state_.storeFile(p->begin.name, p->data));
                case proto::kFlash:
                    return status(state_.writeFlash(p->begin.target, p->data));
                // Any kind other than file or flash is a Table here, since begin accepted only
                // those three.
                default:
                    return status(state_.writeTable(p->begin.target, p->data));
            }
        }
        case proto::kAbort:
            pending_.reset();
            return status(kOk);
        case proto::kGetMac: {
            unsigned char m[6];
            state_.mac(m);
            status(kOk);
            reply.append(reinterpret_cast<char*>(m), 6);
            return reply;
        }
        case proto::kSetMac: {
            std::string_view m;
            // The payload must be exactly six bytes.
            if (!c.bytes(6, m) || !c.atEnd()) return status(kBadMac);
            return status(state_.setMac(reinterpret_cast<const unsigned char*>(m.data())));
        }
        case proto::kRestore: {
            std::uint32_t code;
            // The code must match and nothing may follow it; an unfinished upload is dropped
            // before the reset.
            if (!c.u32(code) || !c.atEnd() || code != proto::kRestoreCode)
                return status(kBadRestoreCode);
            pending_.reset();
            return status(state_.restoreFactory());
        }
        default:
            return status(kUnknownRequest);
    }
}

}  // namespace controller::sim

// Writer of the pvn drawing text. The layout is fixed byte for byte: CR LF before every line but
// the first, no line end at the end, numbers as "%.2lf". Drawings can hold millions of points, so
// numbers are formatted by hand instead of through printf.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/workspace.h"
#include "cad/bulk_memory.h"
#include "document/model.h"
#include "document/pvn.h"
#include "base/drawing_state.h"
#include "platform/tasks/tasks.h"

namespace pv {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 18;

// Blocks the text is made in. A block handed on is given back here and filled again by the next
// piece, so a large text is made in the same few blocks rather than in fresh memory, and is
// never held whole.
class BlockStore {
public:
    BlockStore() = default;
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;
    ~BlockStore() {
        for (char* b : free_) cad::bulkFree(b, kBlock);
    }
    char* take() {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!free_.empty()) {
                char* b = free_.back();
                free_.pop_back();
                return b;
            }
        }
        char* b = cad::bulkAllocate(kBlock);
        if (!b) throw std::bad_alloc();
        return b;
    }
    void give(char* b) {
        if (!b) return;
        std::lock_guard<std::mutex> lock(m_);
        try {
            free_.push_back(b);
        } catch (const std::bad_alloc&) {
            cad::bulkFree(b, kBlock);
        }
    }

private:
    std::mutex m_;
    std::vector<char*> free_;
};

// Output buffer with cheap appends, in blocks of the store.
class Out {
public:
    explicit Out(BlockStore& store) : store_(store) { block_ = store_.take(); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    ~Out() {
        for (const Block& b : full_) store_.give(b.data);
        store_.give(block_);
    }

    void raw(std::string_view s) {
        while (s.size() > kBlock - len_) {
            const std::size_t part = kBlock - len_;
            std::memcpy(block_ + len_, s.data(), part);
            len_ = kBlock;
            s.remove_prefix(part);
            nextBlock();
        }
        std::memcpy(block_ + len_, s.data(), s.size());
        len_ += s.size();
    }
    void num(double v) {
        if (!std::isfinite(v)) bad_ = true;
        room(32);
        char* p = block_ + len_;
        char* end = formatFixed(p, v, 2);
        if (end) {
            len_ += static_cast<std::size_t>(end - p);
            return;
        }
        std::string rare;  // not finite, or too large for the fast path
        appendFixed(rare, v, 2);
        raw(rare);
    }
    void integer(std::int32_t v) {
        room(16);
        char* p = block_ + len_;
        len_ += static_cast<std::size_t>(std::to_chars(p, p + 16, v).ptr - p);
    }
    void point(std::string_view key, double x, double y) {
        raw(key);
        num(x);
        raw(", ");
        num(y);
    }
    // True when a number was not finite: such a text could never be read back.
    bool bad() const { return bad_; }
    // Hands the text to `put` block by block, giving each block back once it is handed on.
    // False when `put` refused a block.
    template <class Put>
    bool give(const Put& put) {
        std::size_t i = 0;
        bool ok = true;
        for (; i < full_.size() && ok; ++i) {
            ok = put(std::string_view(full_[i].data, full_[i].len));
            store_.give(full_[i].data);
        }
        for (; i < full_.size(); ++i) store_.give(full_[i].data);
        full_.clear();
        if (ok && len_ > 0) ok = put(std::string_view(block_, len_));
        len_ = 0;
        return ok;
    }

private:
    struct Block {
        char* data;
        std::size_t len;
    };
    // Makes sure `n` more bytes fit the current block.
    void room(std::size_t n) {
        if (len_ + n > kBlock) nextBlock();
    }
    void nextBlock() {
        full_.push_back(Block{block_, len_});
        block_ = nullptr;
        block_ = store_.take();
        len_ = 0;
    }
    BlockStore& store_;
    char* block_ = nullptr;
    std::size_t len_ = 0;
    std::vector<Block> full_;
    bool bad_ = false;
};

void writeFigure(Out& o, const Vect& v) {
    switch (v.type) {
        case VECT_LINE:
            if (v.pathFlag == PATH_EMPTY) {
                o.raw("\r\n[LINE]\r\n Empty 1");
                o.point("\r\n Final ", v.segs ? v.segs->endX : 0.0, v.segs ? v.segs->endY : 0.0);
            } else {
                o.raw("\r\n[LINE]");
                forEachMember(v.segs,
                              [&](const Seg& s) { o.point("\r\n Final ", s.endX, s.endY); });
            }
            break;
        case VECT_CIRC:
            o.point("\r\n[CIRC]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n RADIUS ");
            o.num(v.r);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            break;
        case VECT_BEZIER:
            o.raw("\r\n[BEZIER]");
            forEachMember(v.segs, [&](const Seg& s) { o.point("\r\n POINT ", s.endX, s.endY); });
            break;
        case VECT_ELLIPSE:
            o.point("\r\n[ELLIPSE]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n ARADIUS ");
            o.num(v.a);
            o.raw("\r\n BRADIUS ");
            o.num(v.b);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            o.raw("\r\n ROTATE ");
            o.num(v.rot);
            break;
        case VECT_ARC:
            o.point("\r\n[ARC]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n RADIUS ");
            o.num(v.r);
            o.raw("\r\n STARTANGLE ");
            o.num(v.a);
            o.raw("\r\n ENDANGLE ");
            o.num(v.b);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            break;
        case VECT_EARC:
            o.point("\r\n[EARC]\r\n CENTER ", v.cx, v.cy);
            o.raw("\r\n ARADIUS ");
            o.num(v.a);
            o.raw("\r\n BRADIUS ");
            o.num(v.b);
            o.raw("\r\n STARTANGLE ");
            o.num(v.segs ? v.segs->startAngle : 0.0);
            o.raw("\r\n ENDANGLE ");
            o.num(v.segs ? v.segs->endAngle : 0.0);
            o.raw("\r\n CLOCKWISE ");
            o.integer(v.clockwise);
            o.raw("\r\n ROTATE ");
            o.num(v.rot);
            break;
        default:
            // Kept as UTF-8 bytes: the reader passes them over as an unknown token.
            o.raw(" \xe6\x9c\xaa\xe8\xaf\x86\xe5\x88\xab\xe5\x9b\xbe\xe5\xbd\xa2\r\n");
            break;
    }
}

// The figures of a drawing in the text's order, each with the groups whose header goes in
// front of it, so that the text can be made in pieces, each piece on its own.
using Flat = CDezavaduvuDoc::TextOrder;

Flat flatten(const CDezavaduvuDoc& doc) {
    Flat f;
    f.known = true;
    // Groups are walked from the one after the cursor: the cursor rests on the last group read
    // or the first group imported, and both orders have to come out as they went in.
    if (!doc.groups) return f;
    const VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
    int number = 0;
    forEachMember(first, [&](const VectGroup& g) {
        f.heads.push_back({f.figures.size(), number++});
        forEachMember(g.vects, [&](const Vect& v) { f.figures.push_back(&v); });
    });
    return f;
}

void writeHead(Out& o, const Settings& s) {
    o.raw("[FILE]");
    if (!s.baseText.empty() && !s.speedText.empty() && !s.accelText.empty() &&
        !s.decelText.empty()) {
        o.raw("\r\n BASE ");
        o.raw(s.baseText);
        o.raw("\r\n SPEED ");
        o.raw(s.speedText);
        o.raw("\r\n ACCEL ");
        o.raw(s.accelText);
        o.raw("\r\n DECEL ");
        o.raw(s.decelText);
    }
}

// The text of figures [begin, end) with the group headers that fall among them; the last piece
// also carries the headers of empty groups at the end.
void writePiece(Out& o, const Flat& f, std::size_t begin, std::size_t end) {
    auto head = std::lower_bound(f.heads.begin(), f.heads.end(), begin,
                                 [](const Flat::Head& h, std::size_t i) { return h.before < i; });
    const bool last = end == f.figures.size();
    for (std::size_t i = begin; i < end; ++i) {
        // The figures lie in memory in the order they were read, not in this one: the next ones
        // are fetched ahead, and then their first Seg.
        if (i + 8 < end) __builtin_prefetch(f.figures[i + 8]);
        if (i + 4 < end) __builtin_prefetch(f.figures[i + 4]->segs);
        for (; head != f.heads.end() && head->before == i; ++head) {
            o.raw("\r\n[COVERAGE]\r\n NUM ");
            o.integer(head->number);
        }
        writeFigure(o, *f.figures[i]);
    }
    for (; last && head != f.heads.end(); ++head) {
        o.raw("\r\n[COVERAGE]\r\n NUM ");
        o.integer(head->number);
    }
}

// Below this many figures the text is made in one piece on the calling thread.
constexpr std::size_t kPieceFigures = 8192;

}  // namespace

bool writePvnPieces(const CDezavaduvuDoc& doc, const std::function<bool(std::string_view)>& put,
                    const CDezavaduvuDoc::TextOrder* order) {
    Flat walked;
    if (!order || !order->known) walked = flatten(doc);
    const Flat& f = order && order->known ? *order : walked;
    const std::size_t n = f.figures.size();
    const std::size_t count = std::max<std::size_t>(1, (n + kPieceFigures - 1) / kPieceFigures);
    struct Piece {
        explicit Piece(BlockStore& store) : out(store) {}
        Out out;
        bool ready = false;
    };
    BlockStore store;  // outlives every piece
    std::vector<std::unique_ptr<Piece>> pieces(count);
    auto make = [&](std::size_t k) {
        auto p = std::make_unique<Piece>(store);
        if (k == 0) writeHead(p->out, doc.ws.settings);
        writePiece(p->out, f, k * n / count, (k + 1) * n / count);
        return p;
    };
    if (count == 1) {
        std::unique_ptr<Piece> p = make(0);
        if (p->out.bad()) return false;
        return p->out.give(put);
    }

    // A second thread makes pieces too; this one hands every finished piece on in order as soon
    // as it and those before it are done, making pieces itself while the next one is not.
    std::mutex m;
    std::condition_variable done;
    std::size_t claimed = 0;
    bool bad = false, failed = false, outOfMemory = false;
    auto work = [&](bool helper) {
        for (;;) {
            std::size_t k;
            {
                std::lock_guard<std::mutex> lock(m);
                if (claimed == count || bad || failed || outOfMemory) return;
                k = claimed++;
            }
            std::unique_ptr<Piece> p;
            try {
                p = make(k);
            } catch (const std::bad_alloc&) {
                std::lock_guard<std::mutex> lock(m);
                outOfMemory = true;
                done.notify_all();
                return;
            }
            std::lock_guard<std::mutex> lock(m);
            if (p->out.bad()) bad = true;
            pieces[k] = std::move(p);
            pieces[k]->ready = true;
            done.notify_all();
            if (!helper) return;
        }
    };
    // No second thread: this one makes every piece.
    tasks::Thread helper;
    helper.start([&] { work(true); });
    std::size_t next = 0;
    for (;;) {
        std::unique_ptr<Piece> p;
        {
            std::unique_lock<std::mutex> lock(m);
            if (next == count || bad || failed || outOfMemory) break;
            if (pieces[next] && pieces[next]->ready) {
                p = std::move(pieces[next]);
            } else if (claimed == count) {
                done.wait(lock, [&] {
                    return (pieces[next] && pieces[next]->ready) || bad || outOfMemory;
                });
                continue;
            }
        }
        if (p) {
            // Pieces go on only while no piece has been found out of range; when one is, the
            // caller throws away what it was given.
            if (!p->out.give(put)) {
                std::lock_guard<std::mutex> lock(m);
                failed = true;
            }
            ++next;
        } else {
            work(false);
        }
    }
    helper.join();
    if (outOfMemory) throw std::bad_alloc();
    return !bad && !failed;
}

bool writePvnText(const CDezavaduvuDoc& doc, std::string& text) {
    // Every piece is held until the last is known to be clean.
    std::vector<std::string> parts;
    std::size_t total = 0;
    if (!writePvnPieces(doc, [&](std::string_view s) {
            parts.emplace_back(s);
            total += s.size();
            return true;
        }))
        return false;
    std::string out;
    out.reserve(total);
    cad::prefault(out.data(), total);
    for (std::string& p : parts) {
        out += p;
        std::string().swap(p);
    }
    text = std::move(out);
    return true;
}

bool writePvn(CDezavaduvuDoc& doc) {
    if (!writePvnText(doc, doc.text)) return false;
    std::string copy;
    copy.reserve(doc.text.size());
    cad::prefault(copy.data(), doc.text.size());
    copy = doc.text;
    doc.ws.drawing.docText = std::move(copy);
    return true;
}

}  // namespace pv

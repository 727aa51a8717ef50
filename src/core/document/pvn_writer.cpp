// Writer of the pvn drawing text. The layout is fixed byte for byte: CR LF before every line but
// the first, no line end at the end, numbers as "%.2lf". Drawings can hold millions of points, so
// numbers are formatted by hand instead of through printf.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/settings.h"
#include "cad/bulk_memory.h"
#include "document/model.h"
#include "document/pvn.h"
#include "document/state.h"

namespace pv {

namespace {

// Output buffer with cheap appends. The text is written in blocks and put together once, at its
// exact length, at the end: a large drawing's text is then held once and a block over, never
// twice or with room to spare, and its memory is taken from the system in one step rather than
// page by page.
class Out {
public:
    Out() { newBlock(); }

    void raw(std::string_view s) {
        while (s.size() > kBlock - len_) {
            const std::size_t part = kBlock - len_;
            std::memcpy(block_.get() + len_, s.data(), part);
            len_ = kBlock;
            s.remove_prefix(part);
            nextBlock();
        }
        std::memcpy(block_.get() + len_, s.data(), s.size());
        len_ += s.size();
    }
    void num(double v) {
        if (!std::isfinite(v)) bad_ = true;
        room(32);
        char* p = block_.get() + len_;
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
        char* p = block_.get() + len_;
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
    // Puts the text together into `out`, giving back each block once it is copied.
    void take(std::string& out) {
        std::size_t total = len_;
        for (const Block& b : full_) total += b.len;
        std::string text;
        text.reserve(total);
        cad::prefault(text.data(), total);
        for (Block& b : full_) {
            text.append(b.data.get(), b.len);
            b.data.reset();
        }
        full_.clear();
        text.append(block_.get(), len_);
        len_ = 0;
        out = std::move(text);
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    struct Free {
        void operator()(char* p) const { cad::bulkFree(p, kBlock); }
    };
    using Memory = std::unique_ptr<char[], Free>;
    struct Block {
        Memory data;
        std::size_t len;
    };
    // Makes sure `n` more bytes fit the current block.
    void room(std::size_t n) {
        if (len_ + n > kBlock) nextBlock();
    }
    void nextBlock() {
        full_.push_back(Block{std::move(block_), len_});
        newBlock();
    }
    void newBlock() {
        block_.reset(cad::bulkAllocate(kBlock));
        if (!block_) throw std::bad_alloc();
        len_ = 0;
    }
    Memory block_;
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

}  // namespace

bool writePvnText(const CDezavaduvuDoc& doc, std::string& text) {
    Out o;
    o.raw("[FILE]");
    const Settings& s = settings();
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
    // Groups are walked from the one after the cursor: the cursor rests on the last group read or
    // the first group imported, and both orders have to come out as they went in.
    if (doc.groups) {
        VectGroup* first = doc.groups->next ? doc.groups->next : doc.groups;
        int number = 0;
        forEachMember(first, [&](const VectGroup& g) {
            o.raw("\r\n[COVERAGE]\r\n NUM ");
            o.integer(number++);
            forEachMember(g.vects, [&](const Vect& v) { writeFigure(o, v); });
        });
    }
    if (o.bad()) return false;
    o.take(text);
    return true;
}

bool writePvn(CDezavaduvuDoc& doc) {
    if (!writePvnText(doc, doc.text)) return false;
    std::string copy;
    copy.reserve(doc.text.size());
    cad::prefault(copy.data(), doc.text.size());
    copy = doc.text;
    drawing().docText = std::move(copy);
    return true;
}

}  // namespace pv

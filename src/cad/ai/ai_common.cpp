/*
 * Turns PostScript-style page text into drawable items in three stages. Lexer::next splits the
 * bytes into numbers, names, strings, operators, brackets and, on request, comments, and
 * parseNumber decides which words are numbers. PathBuilder gathers move, line, curve and close
 * steps into subpaths, passing over non-finite points and capping the piece count.
 * ItemCollector::add sorts the subpaths that PathBuilder::take hands back into groups by layer,
 * within a memory budget and a fixed piece limit. deliver then builds the VectGroup, Vect and Seg
 * chains from those groups and reports how many paths were cut.
 */
#include <algorithm>
#include <cmath>

#include "ai_detail.h"

namespace cad::ai {
namespace {

// Pieces kept for the whole drawing, whatever the memory budget allows.
constexpr std::size_t kMaxPieces = 2'000'000;

// NUL counts as white space, so zero bytes between tokens are skipped rather than read as part of
// a word.
bool isWhite(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}
// '%' ends a bare word like any delimiter, so "12%c" reads as the number 12 followed by a comment.
bool isDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}
// -1 marks a byte that is not a hex digit; hexString skips such bytes.
int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// [sign] digits [. digits] [e|E [sign] digits], or radix form base#digits. Read without the C
// locale, which a front end may have set to a decimal comma.
bool lastNumbers(const std::vector<Token>& stack, std::size_t n, double* out) {
    // Takes the top n tokens in stack order: for a stack ending 1, 2, 3 and n = 3, out gets 1, 2,
    // 3. It stops at the first token that is not a number and returns false, and out may then be
    // partly filled.
    if (stack.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Token& t = stack[stack.size() - n + i];
        if (t.kind != Token::Number) return false;
        out[i] = t.number;
    }
    return true;
}

// Every failure returns 0 with ok false; ok is set to true only at the two successful returns.
double parseNumber(std::string_view t, bool& ok) {
    ok = false;
    std::size_t i = 0;
    std::size_t hash = t.find('#');
    // A '#' at the first position is not radix form, so the word falls to the decimal path and
    // fails there. For "16#FF" the base is 16 and the digits 15 and 15 give 255.
    if (hash != std::string_view::npos && hash > 0) {
        int base = 0;
        for (std::size_t k = 0; k < hash; ++k) {
            if (t[k] < '0' || t[k] > '9') return 0;
            base = base * 10 + (t[k] - '0');
            // The base is checked inside the loop, so a long run of digits before '#' cannot
            // overflow the int.
            if (base > 36) return 0;
        }
        if (base < 2 || hash + 1 >= t.size()) return 0;
        double v = 0;
        for (std::size_t k = hash + 1; k < t.size(); ++k) {
            char c = t[k];
            // 99 is above every allowed base, so any other character fails the whole number.
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'z' ? c - 'a' + 10
                    : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                           : 99;
            if (d >= base) return 0;
            v = v * base + d;
        }
        // A long radix word can grow v to infinity, and that is refused rather than returned.
        ok = std::isfinite(v);
        return ok ? v : 0;
    }
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    double v = 0, scale = 1;
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        if (v < 1e300) v = v * 10 + (t[i] - '0');
        digits = true;
        ++i;
    }
    // Digits on either side of the point set `digits`, so both ".5" and "5." are numbers.
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            scale /= 10;
            v += (t[i] - '0') * scale;
            digits = true;
            ++i;
        }
    }
    // A lone sign or a lone "." is not a number, so the lexer turns it into an operator.
    if (!digits) return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
        int e = 0;
        bool edigits = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            // The exponent is held at 9999 so the int cannot overflow; pow then gives infinity or
            // zero, and infinity is refused below.
            e = std::min(e * 10 + (t[i] - '0'), 9999);
            edigits = true;
            ++i;
        }
        if (!edigits) return 0;
        v *= std::pow(10.0, eneg ? -e : e);
    }
    // Trailing characters refuse the whole word: "1.5x" is not 1.5.
    if (i != t.size() || !std::isfinite(v)) return 0;
    ok = true;
    return neg ? -v : v;
}

// Returns a default-constructed Token once the input is used up. The loop repeats only for a
// comment that comments_ says to drop.
Token Lexer::next() {
    for (;;) {
        while (pos_ < in_.size() && isWhite(in_[pos_])) ++pos_;
        Token t;
        if (pos_ >= in_.size()) return t;
        unsigned char c = in_[pos_];
        if (c == '%') {
            std::size_t start = ++pos_;
            while (pos_ < in_.size() && in_[pos_] != '\n' && in_[pos_] != '\r') ++pos_;
            if (!comments_) continue;
            t.kind = Token::Comment;
            t.text = in_.substr(start, pos_ - start);
            return t;
        }
        if (c == '(') {
            literalString(t);
            return t;
        }
        if (c == '<') {
            // "<<" opens a dictionary, while a single '<' starts a hex string.
            if (pos_ + 1 < in_.size() && in_[pos_ + 1] == '<') {
                t.kind = Token::Open;
                t.text = in_.substr(pos_, 2);
                pos_ += 2;
                return t;
            }
            hexString(t);
            return t;
        }
        if (c == '>') {
            // A lone '>' is also a Close, because hexString consumes the '>' that ends its own
            // string.
            std::size_t n = (pos_ + 1 < in_.size() && in_[pos_ + 1] == '>') ? 2 : 1;
            t.kind = Token::Close;
            t.text = in_.substr(pos_, n);
            pos_ += n;
            return t;
        }
        if (c == '[' || c == '{') {
            t.kind = Token::Open;
            t.text = in_.substr(pos_++, 1);
            return t;
        }
        if (c == ']' || c == '}' || c == ')') {
            t.kind = Token::Close;
            t.text = in_.substr(pos_++, 1);
            return t;
        }
        bool name = c == '/';
        if (name) {
            ++pos_;
            // The second slash is consumed, so "//name" gives a Name token whose text holds no
            // slash.
            if (pos_ < in_.size() && in_[pos_] == '/') ++pos_;  // immediately evaluated name
        }
        std::size_t start = pos_;
        while (pos_ < in_.size() && !isWhite(in_[pos_]) && !isDelimiter(in_[pos_])) ++pos_;
        t.text = in_.substr(start, pos_ - start);
        if (name) {
            t.kind = Token::Name;
            return t;
        }
        // Any word that parseNumber refuses, such as "m" or "1.5x", becomes an Operator.
        bool ok = false;
        double v = parseNumber(t.text, ok);
        if (ok) {
            t.kind = Token::Number;
            t.number = v;
        } else {
            t.kind = Token::Operator;
        }
        return t;
    }
}

// Parentheses nest: "(a(b)c)" gives a(b)c. A string that is never closed runs to the end of the
// input.
void Lexer::literalString(Token& t) {
    t.kind = Token::String;
    ++pos_;  // (
    int depth = 1;
    while (pos_ < in_.size()) {
        char c = in_[pos_++];
        if (c == '\\') {
            if (pos_ >= in_.size()) break;
            char e = in_[pos_++];
            switch (e) {
                case 'n':
                    t.string += '\n';
                    break;
                case 'r':
                    t.string += '\r';
                    break;
                case 't':
                    t.string += '\t';
                    break;
                case 'b':
                    t.string += '\b';
                    break;
                case 'f':
                    t.string += '\f';
                    break;
                // A backslash before a line end joins the lines: both "\\\r\n" and "\\\n" add
                // nothing.
                case '\r':
                    if (pos_ < in_.size() && in_[pos_] == '\n') ++pos_;
                    break;
                case '\n':
                    break;
                default:
                    // Up to three octal digits are read, and v & 0xff keeps the result to one
                    // byte, so "\\777" (511) gives 255.
                    if (e >= '0' && e <= '7') {
                        int v = e - '0';
                        for (int k = 0;
                             k < 2 && pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '7';
                             ++k)
                            v = v * 8 + (in_[pos_++] - '0');
                        t.string += static_cast<char>(v & 0xff);
                    } else {
                        // Any other escaped byte stands for itself, so "\\(" adds '(' without
                        // changing the depth.
                        t.string += e;
                    }
            }
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) break;
        t.string += c;
    }
}

// Bytes that are not hex digits, white space included, are skipped. An odd last digit is padded
// with 0, so <ABC> gives the two bytes AB and C0.
void Lexer::hexString(Token& t) {
    t.kind = Token::String;
    ++pos_;  // <
    int high = -1;
    while (pos_ < in_.size() && in_[pos_] != '>') {
        int v = hexValue(in_[pos_++]);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            t.string += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) t.string += static_cast<char>(high * 16);
    if (pos_ < in_.size()) ++pos_;  // >
}

// The data of an inline image ends with EI standing as a word of its own.
void Lexer::skipInlineImage() {
    // The single white byte after the image operator is not part of the image data.
    if (pos_ < in_.size() && isWhite(in_[pos_])) ++pos_;
    for (std::size_t p = pos_; p + 1 < in_.size(); ++p) {
        // EI counts only with white space before it and white space, a delimiter or the end of
        // input after it, so "EI" bytes inside the data are passed over. With no match, the rest
        // of the input is skipped.
        if (in_[p] == 'E' && in_[p + 1] == 'I' && p > 0 && isWhite(in_[p - 1]) &&
            (p + 2 >= in_.size() || isWhite(in_[p + 2]) || isDelimiter(in_[p + 2]))) {
            pos_ = p + 2;
            return;
        }
    }
    pos_ = in_.size();
}

namespace {
bool finite(Pt p) {
    return sane(p.x) && sane(p.y);
}
}  // namespace

// Points that overflowed or lie too far out (huge operands, extreme matrices) cannot be drawn:
// the operator that gave them is passed over and counted.
void PathBuilder::moveTo(Pt p) {
    // A bad point also drops the current point, so the next lineTo starts a new subpath through
    // moveTo.
    if (!finite(p)) {
        ++bad_;
        hasCurrent_ = false;
        return;
    }
    // A subpath that has no pieces is replaced, so several moves in a row keep only the last one.
    if (!subpaths_.empty() && subpaths_.back().pieces.empty()) subpaths_.pop_back();
    subpaths_.push_back(Subpath{p, {}});
    current_ = p;
    hasCurrent_ = true;
}

void PathBuilder::lineTo(Pt p) {
    if (!finite(p)) {
        ++bad_;
        return;
    }
    // A line with no current point acts as a move. A line of zero length adds no piece but still
    // sets the current point.
    if (!hasCurrent_ || subpaths_.empty()) return moveTo(p);
    if (!(p == current_)) addPiece(Piece{false, {}, {}, p});
    current_ = p;
}

void PathBuilder::curveTo(Pt p1, Pt p2, Pt p3) {
    if (!finite(p1) || !finite(p2) || !finite(p3)) {
        ++bad_;
        return;
    }
    // A curve with no current point starts its subpath at its first control point.
    if (!hasCurrent_ || subpaths_.empty()) moveTo(p1);
    // A curve whose points all equal the current point adds nothing.
    if (!(p1 == current_ && p2 == current_ && p3 == current_)) addPiece(Piece{true, p1, p2, p3});
    current_ = p3;
}

void PathBuilder::close() {
    if (subpaths_.empty()) return;
    Subpath& sp = subpaths_.back();
    // Closing adds a line back to the start unless the path is already there. The empty subpath
    // pushed next is dropped by a later moveTo or by take.
    if (!(current_ == sp.start)) addPiece(Piece{false, {}, {}, sp.start});
    current_ = sp.start;
    // A drawing operator after a close starts a new subpath at the same point.
    subpaths_.push_back(Subpath{sp.start, {}});
}

// A path longer than the drawing could still keep is not built on: what comes past the limit
// would be cut when painted anyway.
void PathBuilder::addPiece(const Piece& piece) {
    // Once the limit is reached, every later piece is dropped and truncated_ stays set until
    // clear.
    if (pieces_ >= limit_) {
        truncated_ = true;
        return;
    }
    ++pieces_;
    subpaths_.back().pieces.push_back(piece);
}

// Only subpaths with pieces are returned. clear then also resets the piece count and truncated_.
std::vector<Subpath> PathBuilder::take() {
    std::vector<Subpath> out;
    for (Subpath& sp : subpaths_)
        if (!sp.pieces.empty()) out.push_back(std::move(sp));
    clear();
    return out;
}

// Counts the same subpaths that take would return.
std::size_t PathBuilder::subpathCount() const {
    std::size_t n = 0;
    for (const Subpath& sp : subpaths_) n += sp.pieces.empty() ? 0 : 1;
    return n;
}

void PathBuilder::clear() {
    subpaths_.clear();
    hasCurrent_ = false;
    pieces_ = 0;
    truncated_ = false;
}

ItemCollector::~ItemCollector() = default;

// A truncated subpath is counted as cut even when it is kept.
void ItemCollector::add(Subpath&& sp, bool truncated) {
    if (truncated) ++cut_;
    if (sp.pieces.empty()) return;
    // Once full, every later subpath is cut, even one small enough to fit.
    if (full_) {
        ++cut_;
        return;
    }
    // Groups follow the order in which their layers are first seen; index_ maps each layer to its
    // slot in groups_.
    auto [it, fresh] = index_.try_emplace(layer_, groups_.size());
    if (fresh) groups_.emplace_back();
    Group& g = groups_[it->second];
    bool curves = g.curves;
    for (const Piece& p : sp.pieces) curves = curves || p.curve;
    // Segs per piece in the delivered item: three once the group holds a curve. The group's
    // first curve turns the pieces it already holds into cubics too.
    std::size_t per = curves ? 3 : 1;
    // For example, a group holding 10 straight pieces that receives its first curve needs 20 extra
    // segs, because each of its old pieces becomes 3 segs. Each new piece then costs 3 segs.
    std::size_t extra = (curves && !g.curves) ? 2 * g.pieces : 0;
    // If the budget cannot pay even for that change, nothing fits. Otherwise, what is left after
    // paying the extra cost is divided by the segs each piece needs.
    std::size_t fit = budget_.left() / kSegCost < extra
                          ? 0
                          : CostBudget(budget_.left() - extra * kSegCost).segsLeft() / per;
    // fit is never more than the pieces still allowed, so pieces_ never passes kMaxPieces and this
    // subtraction cannot wrap around.
    fit = std::min(fit, kMaxPieces - pieces_);
    // A subpath that does not fit whole keeps only its first `fit` pieces and marks the collector
    // full.
    if (fit < sp.pieces.size()) {
        ++cut_;
        full_ = true;
        if (fit == 0) return;
        sp.pieces.resize(fit);
    }
    // The budget is charged for the segs that turn the old pieces into cubics and for `per` segs
    // of each piece kept.
    budget_.take(1, extra + per * sp.pieces.size());
    pieces_ += sp.pieces.size();
    g.curves = curves;
    g.pieces += sp.pieces.size();
    g.items.push_back(std::move(sp));
}

namespace {

// Each new Seg is added by inserting it before the first Seg of the item, the same way deliver
// chains items and groups.
void appendSeg(Vect* v, Pt a, Pt b) {
    Seg* s = Plotvane_NewSeg();
    s->startX = a.x;
    s->startY = a.y;
    s->endX = b.x;
    s->endY = b.y;
    if (v->segs)
        Plotvane_ItemInsertBefore(v->segs, s);
    else
        v->segs = s;
}

}  // namespace

// Groups without items are skipped, and nullptr is returned when nothing was collected.
VectGroup* ItemCollector::deliver() {
    if (cut_ > 0) report_.skip("paths beyond the size limit", cut_);
    VectGroup* first = nullptr;
    for (const Group& g : groups_) {
        if (g.items.empty()) continue;
        VectGroup* vg = Plotvane_NewVectGroup();
        for (const Subpath& sp : g.items) {
            Vect* v = Plotvane_NewVect();
            // Every item in a group has one type, so an item made only of lines is still a Bezier
            // item when its group holds a curve.
            v->type = g.curves ? VECT_BEZIER : VECT_LINE;
            double minX = sp.start.x, maxX = minX, minY = sp.start.y, maxY = minY;
            auto extend = [&](Pt p) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            };
            Pt at = sp.start;
            for (const Piece& p : sp.pieces) {
                if (!g.curves) {
                    appendSeg(v, at, p.p3);
                } else {
                    Pt c1 = p.p1, c2 = p.p2;
                    if (!p.curve) {
                        // A straight piece becomes a cubic with control points at one third and
                        // two thirds of the way. For example, from (0,0) to (3,6) the controls are
                        // (1,2) and (2,4), and the shape stays the same line.
                        c1 = {at.x + (p.p3.x - at.x) / 3, at.y + (p.p3.y - at.y) / 3};
                        c2 = {at.x + (p.p3.x - at.x) * 2 / 3, at.y + (p.p3.y - at.y) * 2 / 3};
                    }
                    appendSeg(v, at, c1);
                    appendSeg(v, c1, c2);
                    appendSeg(v, c2, p.p3);
                    // Control points widen the box too, so it bounds the whole control polygon and
                    // not just the curve.
                    extend(c1);
                    extend(c2);
                }
                extend(p.p3);
                at = p.p3;
            }
            // a and b hold the minimum corner of the box, and cx and cy hold the maximum corner.
            v->a = minX;
            v->b = minY;
            v->cx = maxX;
            v->cy = maxY;
            if (vg->vects)
                Plotvane_ItemInsertBefore(vg->vects, v);
            else
                vg->vects = v;
        }
        if (first)
            Plotvane_ItemInsertBefore(first, vg);
        else
            first = vg;
    }
    return first;
}

}  // namespace cad::ai

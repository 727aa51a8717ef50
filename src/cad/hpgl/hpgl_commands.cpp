// The HP-GL instructions: the two-letter mnemonic read and acted on, the plot state it changes
// (pen, pen position, scaling, polygon mode) and the shapes it draws (arcs, circles, rectangles,
// wedges, encoded polylines), handed to the strokes point by point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hpgl_detail.h"

namespace cad::hpgl {

namespace {

// Commands that draw nothing this reader keeps (attributes, text set-up, page control). They are
// passed over silently; any other unknown mnemonic is counted in the report.
bool isKnownIgnored(std::string_view m) {
    static constexpr std::string_view kNames[] = {
        "AC", "AD", "AF", "AH", "AP", "BF", "BP", "BR", "CA", "CC", "CF", "CM", "CO", "CP",
        "CR", "CS", "CT", "CV", "DC", "DI", "DL", "DP", "DR", "DS", "DV", "EC", "EP", "ES",
        "FI", "FN", "FP", "FR", "FS", "FT", "GC", "GM", "GP", "IM", "IV", "IW", "KY", "LA",
        "LM", "LO", "LT", "MC", "MG", "MT", "NP", "NR", "OA", "OC", "OD", "OE", "OF", "OG",
        "OH", "OI", "OL", "OO", "OP", "OS", "OT", "OW", "PB", "PC", "PG", "PP", "PT", "PW",
        "QL", "RF", "RO", "SA", "SB", "SD", "SG", "SI", "SL", "SR", "SS", "ST", "SV", "TD",
        "TL", "TR", "UL", "VS", "WU", "XT", "YT", "RP", "MP",
    };
    return std::find(std::begin(kNames), std::end(kNames), m) != std::end(kNames);
}

// Commands this reader acts on.
bool isHandled(std::string_view m) {
    static constexpr std::string_view kNames[] = {
        "PE", "LB", "BL", "WD", "DT", "SM", "IN", "DF", "SP", "PU", "PD", "PA", "PR", "CI", "AA",
        "AR", "AT", "RT", "EA", "ER", "RA", "RR", "EW", "WG", "SC", "IP", "IR", "PS", "PM",
    };
    return std::find(std::begin(kNames), std::end(kNames), m) != std::end(kNames);
}

}  // namespace

void HpglReader::resetPlotState() {
    penDown_ = false;
    relative_ = false;
    polygonMode_ = false;
    newSubpolygon_ = false;
    cur_ = {};
    terminator_ = 3;
    scaling_ = false;
    scaleArgs_.clear();
    p1_ = {0, 0};
    p2_ = {pageW_, pageH_};
}

// DF: attributes back to their defaults; the position, pen and P1/P2 stay.
void HpglReader::defaults() {
    relative_ = false;
    polygonMode_ = false;
    newSubpolygon_ = false;
    terminator_ = 3;
    scaling_ = false;
    scaleArgs_.clear();
}

Pt HpglReader::toPlu(double ux, double uy) const {
    if (!scaling_) return {ux, uy};
    return {ox_ + sx_ * ux, oy_ + sy_ * uy};
}

Pt HpglReader::deltaToPlu(double dx, double dy) const {
    if (!scaling_) return {dx, dy};
    return {sx_ * dx, sy_ * dy};
}

Pt HpglReader::toUser(const Pt& p) const {
    if (!scaling_) return p;
    return {(p.x - ox_) / sx_, (p.y - oy_) / sy_};
}

void HpglReader::note(std::string_view kind) {
    auto [it, fresh] = skippedIndex_.try_emplace(std::string(kind), skipped_.size());
    if (fresh) skipped_.emplace_back(std::string(kind), 0);
    ++skipped_[it->second].second;
}

void HpglReader::command() {
    unsigned char a = upper(in_[pos_]);
    if (pos_ + 1 >= in_.size() || !isLetter(in_[pos_ + 1])) {
        ++pos_;  // a lone letter is not a command
        return;
    }
    unsigned char b = upper(in_[pos_ + 1]);
    pos_ += 2;
    const char name[3] = {static_cast<char>(a), static_cast<char>(b), 0};
    std::string_view m(name, 2);
    if (!judged()) ++(isHandled(m) || isKnownIgnored(m) ? known_ : unknown_);

    if (m == "PE") return polylineEncoded();
    if (m == "LB" || m == "BL" || m == "WD") {
        skipToTerminator(terminator_);
        note(m);
        return;
    }
    if (m == "DT") {
        if (pos_ < in_.size() && in_[pos_] != ';' && in_[pos_] != kEsc) {
            terminator_ = in_[pos_++];
        } else {
            terminator_ = 3;
        }
        params();
        return;
    }
    if (m == "SM") {  // symbol mode: one character, which may be a letter
        if (pos_ < in_.size() && in_[pos_] != ';') ++pos_;
        params();
        return;
    }

    std::vector<double> p = params();
    if (m == "IN") {
        flush(polygonMode_);
        resetPlotState();
    } else if (m == "DF") {
        flush(polygonMode_);
        defaults();
    } else if (m == "SP") {
        setPen(p.empty() ? 0 : static_cast<int>(std::clamp(p[0], -1e9, 1e9)));
    } else if (m == "PU") {
        penDown_ = false;
        flush(polygonMode_);
        plot(p, relative_);
    } else if (m == "PD") {
        if (!penDown_) {
            penDown_ = true;
            startRun();
        }
        plot(p, relative_);
    } else if (m == "PA") {
        relative_ = false;
        plot(p, false);
    } else if (m == "PR") {
        relative_ = true;
        plot(p, true);
    } else if (m == "CI") {
        circle(p);
    } else if (m == "AA" || m == "AR") {
        arc(p, m == "AR");
    } else if (m == "AT" || m == "RT") {
        arc3(p, m == "RT");
    } else if (m == "EA" || m == "ER" || m == "RA" || m == "RR") {
        rectangle(p, m == "ER" || m == "RR");
    } else if (m == "EW" || m == "WG") {
        wedge(p);
    } else if (m == "SC") {
        scale(p);
    } else if (m == "IP" || m == "IR") {
        inputP1P2(p, m == "IR");
    } else if (m == "PS") {
        if (p.size() >= 1 && p[0] > 0) pageW_ = p[0];
        if (p.size() >= 2 && p[1] > 0) pageH_ = p[1];
        p1_ = {0, 0};
        p2_ = {pageW_, pageH_};
    } else if (m == "PM") {
        int mode = p.empty() ? 0 : static_cast<int>(std::clamp(p[0], -1.0, 3.0));
        flush(polygonMode_);
        polygonMode_ = mode == 0 || (mode == 1 && polygonMode_);
        newSubpolygon_ = mode == 1 && polygonMode_;
        if (penDown_) startRun();
    } else if (!isKnownIgnored(m)) {
        note(m);
    }
}

void HpglReader::plot(const std::vector<double>& p, bool relative) {
    for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
        Pt target = relative ? Pt{cur_.x + deltaToPlu(p[i], p[i + 1]).x,
                                  cur_.y + deltaToPlu(p[i], p[i + 1]).y}
                             : toPlu(p[i], p[i + 1]);
        moveTo(target);
    }
}

// PE: values are base-64 (8-bit) or base-32 (7-bit) numbers, least significant digit first, the
// last digit marked by its range, the sign in the lowest bit. Flags: ':' pen, '<' pen up for the
// next pair, '>' fractional bits, '=' next pair absolute, '7' 7-bit mode. The instruction ends at
// ';', at an escape, or where the bytes stop forming a number (a following command whose
// terminator was left out).
void HpglReader::polylineEncoded() {
    bool sevenBit = false;
    int fraction = 0;
    bool upNext = false, absNext = false;
    double pending[2];
    int have = 0;
    bool pendingUp = false, pendingAbs = false;

    auto readValue = [&](double& out) -> bool {
        std::size_t p = pos_;
        std::uint64_t v = 0, mult = 1;
        int digits = 0;
        while (p < in_.size()) {
            unsigned char c = in_[p];
            if (c <= 32 || c == 127) {  // blanks and line breaks inside data are allowed
                if (c == kEsc) return false;
                ++p;
                continue;
            }
            int base = sevenBit ? 32 : 64;
            bool nonTerminal = c >= 63 && c < 63 + base;
            bool terminal = sevenBit ? (c >= 95 && c <= 126) : (c >= 191 && c <= 254);
            if (!nonTerminal && !terminal) return false;
            int d = terminal ? c - (sevenBit ? 95 : 191) : c - 63;
            if (digits < 12) {
                v += static_cast<std::uint64_t>(d) * mult;
                mult *= static_cast<std::uint64_t>(base);
            }
            ++digits;
            ++p;
            if (terminal) {
                double mag = static_cast<double>(v >> 1);
                out = (v & 1) ? -mag : mag;
                pos_ = p;
                return true;
            }
        }
        return false;
    };

    while (pos_ < in_.size()) {
        unsigned char c = in_[pos_];
        if (c == ';') {
            ++pos_;
            break;
        }
        if (c == kEsc) break;
        if (c <= 32) {
            ++pos_;
            continue;
        }
        if (have == 0 && (c == ':' || c == '>' || c == '<' || c == '=' || c == '7')) {
            ++pos_;
            if (c == '<') {
                upNext = true;
            } else if (c == '=') {
                absNext = true;
            } else if (c == '7') {
                sevenBit = true;
            } else {
                double v = 0;
                if (!readValue(v)) break;
                if (c == ':') {
                    setPen(static_cast<int>(std::clamp(v, -1e9, 1e9)));
                } else {
                    fraction = static_cast<int>(std::clamp(v, 0.0, 52.0));
                }
            }
            continue;
        }
        double v = 0;
        if (!readValue(v)) break;
        if (have == 0) {
            pendingUp = upNext;
            pendingAbs = absNext;
            upNext = absNext = false;
        }
        pending[have++] = std::ldexp(v, -fraction);
        if (have == 2) {
            have = 0;
            Pt target = pendingAbs ? toPlu(pending[0], pending[1])
                                   : Pt{cur_.x + deltaToPlu(pending[0], pending[1]).x,
                                        cur_.y + deltaToPlu(pending[0], pending[1]).y};
            if (pendingUp) {
                penDown_ = false;
                flush(polygonMode_);
            } else if (!penDown_) {
                penDown_ = true;
                startRun();
            }
            moveTo(target);
        }
    }
}

// Points of an arc in user units mapped to plotter units; the chord count keeps the chord's
// distance from the arc within the tolerance, with a cap so that huge radii stay bounded.
void HpglReader::arcPoints(const Pt& c, double r, double start, double sweep,
                           std::vector<Pt>& out) const {
    double rPlu =
        std::fabs(r) * std::max(scaling_ ? std::fabs(sx_) : 1.0, scaling_ ? std::fabs(sy_) : 1.0);
    double turn = std::fabs(sweep) / (2 * kPi);
    int cap = std::max(1, static_cast<int>(std::ceil(kMaxArcPoints * turn)));
    int n = cap;
    if (tolerance_ < rPlu) {
        double step = 2 * std::acos(1 - tolerance_ / rPlu);
        if (step > 0)
            n = static_cast<int>(std::min<double>(cap, std::ceil(std::fabs(sweep) / step)));
    } else {
        n = std::max(1, static_cast<int>(std::ceil(4 * turn)));
    }
    n = std::max(n, 1);
    for (int i = 0; i <= n; ++i) {
        double t = start + sweep * i / n;
        out.push_back(toPlu(c.x + r * std::cos(t), c.y + r * std::sin(t)));
    }
}

void HpglReader::circle(const std::vector<double>& p) {
    if (p.empty() || p[0] == 0) return;
    if (full_) {  // nothing more fits: the circle is only counted
        ++cut_;
        return;
    }
    Pt c = toUser(cur_);
    std::vector<Pt> pts;
    // A negative radius starts the circle at 180 degrees.
    arcPoints(c, std::fabs(p[0]), p[0] < 0 ? kPi : 0, 2 * kPi, pts);
    pts.back() = pts.front();
    addShape(pts);
}

void HpglReader::arc(const std::vector<double>& p, bool relative) {
    if (p.size() < 3) return;
    Pt from = toUser(cur_);
    Pt c = relative ? Pt{from.x + p[0], from.y + p[1]} : Pt{p[0], p[1]};
    double sweepDeg = std::clamp(p[2], -360.0, 360.0);
    double r = std::hypot(from.x - c.x, from.y - c.y);
    if (r == 0 || !std::isfinite(r) || sweepDeg == 0) return;
    double start = std::atan2(from.y - c.y, from.x - c.x);
    if (full_) {  // only the end point matters now
        double end = start + sweepDeg * kPi / 180;
        moveTo(toPlu(c.x + r * std::cos(end), c.y + r * std::sin(end)));
        return;
    }
    std::vector<Pt> pts;
    arcPoints(c, r, start, sweepDeg * kPi / 180, pts);
    for (std::size_t i = 1; i < pts.size(); ++i) moveTo(pts[i]);
}

// AT/RT: the arc from the current point through an intermediate point to the end point.
void HpglReader::arc3(const std::vector<double>& p, bool relative) {
    if (p.size() < 4) return;
    Pt a = toUser(cur_);
    Pt b = relative ? Pt{a.x + p[0], a.y + p[1]} : Pt{p[0], p[1]};
    Pt e = relative ? Pt{a.x + p[2], a.y + p[3]} : Pt{p[2], p[3]};
    double d = 2 * (a.x * (b.y - e.y) + b.x * (e.y - a.y) + e.x * (a.y - b.y));
    double span = std::max(
        {std::fabs(b.x - a.x), std::fabs(b.y - a.y), std::fabs(e.x - a.x), std::fabs(e.y - a.y)});
    if (!(std::fabs(d) > 1e-12 * span * span)) {  // on one line: a straight move
        moveTo(toPlu(e.x, e.y));
        return;
    }
    double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, e2 = e.x * e.x + e.y * e.y;
    Pt c{(a2 * (b.y - e.y) + b2 * (e.y - a.y) + e2 * (a.y - b.y)) / d,
         (a2 * (e.x - b.x) + b2 * (a.x - e.x) + e2 * (b.x - a.x)) / d};
    double r = std::hypot(a.x - c.x, a.y - c.y);
    double t0 = std::atan2(a.y - c.y, a.x - c.x);
    double t2 = std::atan2(e.y - c.y, e.x - c.x);
    double sweep = std::remainder(t2 - t0, 2 * kPi);
    if (sweep <= 0) sweep += 2 * kPi;  // counter-clockwise candidate
    if (d < 0) sweep -= 2 * kPi;       // the three points turn clockwise
    if (a == e) sweep = d > 0 ? 2 * kPi : -2 * kPi;
    if (full_) {
        moveTo(toPlu(e.x, e.y));
        return;
    }
    std::vector<Pt> pts;
    arcPoints(c, r, t0, sweep, pts);
    pts.back() = toPlu(e.x, e.y);
    for (std::size_t i = 1; i < pts.size(); ++i) moveTo(pts[i]);
}

void HpglReader::rectangle(const std::vector<double>& p, bool relative) {
    if (p.size() < 2) return;
    Pt a = toUser(cur_);
    Pt b = relative ? Pt{a.x + p[0], a.y + p[1]} : Pt{p[0], p[1]};
    if (a.x == b.x || a.y == b.y) return;
    addShape({toPlu(a.x, a.y), toPlu(b.x, a.y), toPlu(b.x, b.y), toPlu(a.x, b.y), toPlu(a.x, a.y)});
}

// EW/WG r, start, sweep: a pie slice about the current point.
void HpglReader::wedge(const std::vector<double>& p) {
    if (p.size() < 3 || p[0] == 0) return;
    if (full_) {
        ++cut_;
        return;
    }
    Pt c = toUser(cur_);
    double r = std::fabs(p[0]);
    double start = p[1] * kPi / 180 + (p[0] < 0 ? kPi : 0);
    double sweep = std::clamp(p[2], -360.0, 360.0) * kPi / 180;
    std::vector<Pt> pts{cur_};
    arcPoints(c, r, start, sweep, pts);
    pts.push_back(cur_);
    addShape(pts);
}

// SC: user units mapped onto P1..P2. Types: 0 anisotropic, 1 isotropic (left/bottom percentages
// place the picture), 2 point factor. Without parameters scaling is off.
void HpglReader::scale(const std::vector<double>& p) {
    if (p.size() < 4) {
        scaling_ = false;
        scaleArgs_.clear();
        return;
    }
    int type = p.size() >= 5 ? static_cast<int>(std::clamp(p[4], -1.0, 3.0)) : 0;
    double x1 = p[0], x2 = p[1], y1 = p[2], y2 = p[3];
    double w = p2_.x - p1_.x, h = p2_.y - p1_.y;
    double sx, sy, ox, oy;
    if (type == 2) {
        sx = x2;
        sy = y2;
        if (sx == 0 || sy == 0) return;
        ox = p1_.x - x1 * sx;
        oy = p1_.y - y1 * sy;
    } else {
        if (x2 == x1 || y2 == y1) return;
        sx = w / (x2 - x1);
        sy = h / (y2 - y1);
        if (sx == 0 || sy == 0) return;
        ox = p1_.x - x1 * sx;
        oy = p1_.y - y1 * sy;
        if (type == 1) {
            double left = p.size() >= 6 ? std::clamp(p[5], 0.0, 100.0) : 50;
            double bottom = p.size() >= 7 ? std::clamp(p[6], 0.0, 100.0) : 50;
            double f = std::min(std::fabs(sx), std::fabs(sy));
            double nsx = std::copysign(f, sx), nsy = std::copysign(f, sy);
            // The picture keeps its aspect; the spare room is shared by the percentages.
            double spareX = w - nsx * (x2 - x1), spareY = h - nsy * (y2 - y1);
            sx = nsx;
            sy = nsy;
            ox = p1_.x + spareX * left / 100 - x1 * sx;
            oy = p1_.y + spareY * bottom / 100 - y1 * sy;
        }
    }
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(ox) || !std::isfinite(oy))
        return;
    scaling_ = true;
    sx_ = sx;
    sy_ = sy;
    ox_ = ox;
    oy_ = oy;
    scaleArgs_ = p;
}

// IP sets P1/P2 in plotter units, IR in percent of the page. With only P1 given, P2 keeps its
// offset from P1. An active SC is re-applied to the new points.
void HpglReader::inputP1P2(const std::vector<double>& p, bool percent) {
    auto at = [&](double a, double b) {
        return percent ? Pt{pageW_ * a / 100, pageH_ * b / 100} : Pt{a, b};
    };
    if (p.size() < 2) {
        p1_ = {0, 0};
        p2_ = {pageW_, pageH_};
    } else {
        Pt d{p2_.x - p1_.x, p2_.y - p1_.y};
        p1_ = at(p[0], p[1]);
        p2_ = p.size() >= 4 ? at(p[2], p[3]) : Pt{p1_.x + d.x, p1_.y + d.y};
    }
    if (scaling_) {
        std::vector<double> args = scaleArgs_;
        scale(args);
    }
}

}  // namespace cad::hpgl

/*
 * Turns a motion program into a list of points, one statement per line. Each line's leading word,
 * upper-cased, picks the command, and its parenthesised numbers are parsed and checked. The Tracer
 * then appends the resulting positions while keeping the current position in x_ and y_. Straight
 * moves add one point, and circles and ellipses are cut into chords fine enough for the sag
 * tolerance. Axis-setup words are accepted silently, other words are listed by line in passedOver,
 * and argument problems are collected as errors instead of stopping the run, so one call reports
 * every bad line.
 */
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

#include "controller/motion.h"

namespace controller {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Strips spaces, tabs and carriage returns from both ends, so a line ending in CR LF parses the
// same as one ending in LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// ASCII-only upper-casing that does not depend on the C locale, so command words match whatever
// their case.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

// "(n, n, ...)" followed by nothing but blanks or a comment.
std::optional<std::vector<double>> parseArgs(std::string_view s) {
    // Example: "(1, +2.5) ' note" gives {1, 2.5}. "()" and "(1,)" fail because an empty item is
    // rejected, and "(1,2) x" fails on the text after the bracket. The first ')' always closes the
    // list.
    s = trim(s);
    if (s.empty() || s.front() != '(') return std::nullopt;
    const std::size_t close = s.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = trim(s.substr(close + 1));
    if (!rest.empty() && rest.front() != '\'') return std::nullopt;
    std::string_view inner = s.substr(1, close - 1);
    std::vector<double> out;
    while (true) {
        const std::size_t comma = inner.find(',');
        std::string_view item = trim(inner.substr(0, comma));
        // from_chars does not accept a leading '+', so it is dropped here; a leading '-' is read
        // by from_chars itself.
        if (!item.empty() && item.front() == '+') item.remove_prefix(1);
        double v = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        // The whole item must be consumed, so "1.5mm" is rejected rather than read as 1.5.
        if (item.empty() || ec != std::errc() || end != item.data() + item.size()) {
            return std::nullopt;
        }
        out.push_back(v);
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    return out;
}

class Tracer {
public:
    explicit Tracer(const MotionOptions& o) : opt_(o) { trace_.points.push_back({0, 0, 0, false}); }

    void statement(std::string_view text, int line) {
        text = trim(text);
        if (text.empty() || text.front() == '\'') return;
        std::size_t n = 0;
        // The command word is the longest run of letters, digits and underscores. "MOVEABS(1,2)"
        // therefore reads as MOVEABS, not MOVE, and a line starting with '(' has an empty word and
        // is passed over.
        while (n < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_')) {
            ++n;
        }
        const std::string word = upper(text.substr(0, n));
        const std::string_view rest = text.substr(n);
        if (word == "MOVEABS") {
            if (auto a = args(rest, 2, line)) to({(*a)[0], (*a)[1]}, line, true);
        } else if (word == "MOVE") {
            // MOVE is relative: both offsets are added to the current position.
            if (auto a = args(rest, 2, line)) to({x_ + (*a)[0], y_ + (*a)[1]}, line, false);
        } else if (word == "MOVECIRC") {
            if (auto a = args(rest, 5, line)) {
                // The radius is the distance from the start to the centre, whose offset is given
                // by the third and fourth numbers; the fifth number is the direction.
                const double r = std::hypot((*a)[2], (*a)[3]);
                curve(*a, r, r, line);
            }
        } else if (word == "MECLIPSE") {
            // MECLIPSE adds the x and y radii as sixth and seventh numbers; both must be positive.
            if (auto a = args(rest, 7, line)) {
                if (!((*a)[5] > 0) || !((*a)[6] > 0)) {
                    fail(line, "ellipse radii must be positive");
                } else {
                    curve(*a, (*a)[5], (*a)[6], line);
                }
            }
        } else if (word == "BASE" || word == "DPOS" || word == "SPEED" || word == "ACCEL" ||
                   word == "DECEL" || word == "MOVE_OP") {
            // Axis setup and outputs: no motion.
        } else {
            trace_.passedOver.push_back(line);
        }
    }

    MotionTrace take() { return std::move(trace_); }

private:
    struct P {
        double x, y;
    };

    // Returns the numbers only when there are exactly count of them and all are finite, so text
    // such as inf or nan parses but is refused here.
    std::optional<std::vector<double>> args(std::string_view rest, std::size_t count, int line) {
        auto a = parseArgs(rest);
        if (!a || a->size() != count) {
            fail(line, "expected " + std::to_string(count) + " numbers in parentheses");
            return std::nullopt;
        }
        for (double v : *a) {
            if (!std::isfinite(v)) {
                fail(line, "number out of range");
                return std::nullopt;
            }
        }
        return a;
    }

    void fail(int line, std::string text) { trace_.errors.push_back({line, std::move(text)}); }

    void to(P p, int line, bool absolute) {
        x_ = p.x;
        y_ = p.y;
        trace_.points.push_back({x_, y_, line, absolute});
    }

    // A circle (rx = ry = the start's distance from the centre) or an axis-aligned ellipse from
    // the current position to the end offset around the centre offset. Where rounded numbers put
    // the start or the end slightly off the curve, the difference is spread along the way so
    // that the path starts and ends exactly where the program says.
    void curve(const std::vector<double>& a, double rx, double ry, int line) {
        const int dir = static_cast<int>(a[4]);
        if (a[4] != 0 && a[4] != 1) {
            fail(line, "direction must be 0 or 1");
            return;
        }
        const P s{x_, y_};
        const P c{x_ + a[2], y_ + a[3]};
        const P e{x_ + a[0], y_ + a[1]};
        // Only a zero radius reaches this branch, from a MOVECIRC whose centre offset is (0,0),
        // and it becomes a straight move to the end.
        if (!(rx > 0) || !(ry > 0)) {
            to(e, line, false);
            return;
        }
        // Angles are taken after scaling by the radii, so t is the ellipse's own parameter and
        // on(t) below lands back on the ellipse.
        const double t0 = std::atan2((s.y - c.y) / ry, (s.x - c.x) / rx);
        const double t1 = std::atan2((e.y - c.y) / ry, (e.x - c.x) / rx);
        double sweep;
        // An end offset of exactly (0,0) means one full turn. Otherwise the sweep is brought into
        // (0, 2π], with direction 0 turning counter-clockwise. Example: t0 = 0 and t1 = π/2 give
        // π/2 for direction 0 and 3π/2 for direction 1.
        if (a[0] == 0 && a[1] == 0) {
            sweep = kTwoPi;
        } else {
            sweep = dir == 0 ? t1 - t0 : t0 - t1;
            while (sweep <= 0) sweep += kTwoPi;
            while (sweep > kTwoPi) sweep -= kTwoPi;
        }
        const double sign = dir == 0 ? 1 : -1;
        const double big = std::max(rx, ry);
        // This is the chord angle whose sag equals the tolerance on the larger radius. With a
        // tolerance of 0.001 and a radius of 1 the step is about 0.0894, so a full circle needs
        // ceil(70.2) = 71 chords. A tolerance at or above the radius falls back to quarter turns.
        const double step =
            opt_.sagTolerance < big ? 2 * std::acos(1 - opt_.sagTolerance / big) : kTwoPi / 4;
        // There is at least one chord, and at most maxSamplesPerCommand, even when that option is
        // zero or negative.
        const int n = std::clamp(static_cast<int>(std::ceil(sweep / step)), 1,
                                 std::max(1, opt_.maxSamplesPerCommand));
        auto on = [&](double t) { return P{c.x + rx * std::cos(t), c.y + ry * std::sin(t)}; };
        const double tEnd = t0 + sign * sweep;
        const P startGap{s.x - on(t0).x, s.y - on(t0).y};
        const P endGap{e.x - on(tEnd).x, e.y - on(tEnd).y};
        // The n−1 inner points get the start gap blended towards the end gap by the fraction f;
        // the final point is the exact end, added after the loop.
        for (int i = 1; i < n; ++i) {
            const double f = static_cast<double>(i) / n;
            const P q = on(t0 + sign * sweep * f);
            to({q.x + startGap.x + (endGap.x - startGap.x) * f,
                q.y + startGap.y + (endGap.y - startGap.y) * f},
               line, false);
        }
        to(e, line, false);
    }

    MotionOptions opt_;
    MotionTrace trace_;
    double x_ = 0, y_ = 0;
};

}  // namespace

MotionTrace interpretMotion(std::string_view program, const MotionOptions& options) {
    Tracer tracer(options);
    int line = 0;
    // Lines are numbered from 1, and the loop stops once the text is used up, so a final newline
    // adds no empty extra line.
    while (!program.empty()) {
        const std::size_t nl = program.find('\n');
        ++line;
        tracer.statement(program.substr(0, nl), line);
        if (nl == std::string_view::npos) break;
        program.remove_prefix(nl + 1);
    }
    return tracer.take();
}

}  // namespace controller

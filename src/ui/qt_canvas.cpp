#include "qt_canvas.h"

#include <QPaintEngine>
#include <QPolygon>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace pv::ui {

static_assert(sizeof(ScreenPoint) == sizeof(QPoint) && alignof(ScreenPoint) == alignof(QPoint),
              "screen points go to the painter as they are");

QtCanvas::QtCanvas(QPainter& painter, QSize size) : painter_(painter), size_(size) {
    if (painter_.device()) dpr_ = painter_.device()->devicePixelRatioF();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setBrush(Qt::NoBrush);
}

QtCanvas::~QtCanvas() {
    flush();
}

void QtCanvas::flush() {
    drawHeld();
    flushPending();
}

void QtCanvas::flushPending() {
    if (pending_.empty()) return;
    painter_.drawLines(pending_.data(), static_cast<int>(pending_.size()));
    pending_.clear();
}

namespace {

// Clips the segment to the box (Liang-Barsky); false when nothing of it is inside.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, const QRect& box) {
    double t0 = 0, t1 = 1;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - box.left(), box.right() - x1, y1 - box.top(), box.bottom() - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

}  // namespace

// Thin opaque lines straight into the image the painter draws on: on a large drawing most pieces
// are a few pixels long, and the painter's set-up per line would cost far more than the pixels.
// Used only where the result is the same kind of picture: a plain image, no scaling, a clip that
// is one rectangle; otherwise the painter draws.
const QtCanvas::Target* QtCanvas::target() {
    if (targetChecked_) return target_.image ? &target_ : nullptr;
    targetChecked_ = true;
    if (painter_.opacity() < 1 ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPaintEngine* engine = painter_.paintEngine();
    if (!engine || !engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 &&
        f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform t = painter_.deviceTransform();
    if (t.type() > QTransform::TxTranslate) return nullptr;
    QRect box = image->rect();
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1) return nullptr;
        box &= system.boundingRect();
    }
    if (painter_.hasClipping()) {
        const QRegion user = painter_.clipRegion();
        if (user.rectCount() != 1) return nullptr;
        box &= t.mapRect(user.boundingRect());
    }
    if (box.isEmpty()) return nullptr;  // nothing may be drawn: the painter keeps to that
    target_.image = image;
    target_.bits = image->bits();
    target_.stride = image->bytesPerLine();
    target_.box = box;
    target_.dx = static_cast<int>(t.dx());
    target_.dy = static_cast<int>(t.dy());
    return &target_;
}

// One line of the pen, both ends drawn, with only the pixels in the rows of `band` set (the band
// lies inside the target's box). Where a pixel goes depends on the whole line and the box alone,
// so bands drawn apart make the same picture as one pass. `dashPos` counts the pixels of a dashed
// line from the start of its polyline: 6 drawn, 3 left out.
void QtCanvas::line(const Target& t, const QRect& band, QRgb colour, bool dashed, int x1i, int y1i,
                    int x2i, int y2i, int& dashPos) {
    const QRect& box = t.box;
    if (box.isEmpty()) return;
    const int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    {
        // Most lines lie wholly inside: they go without clipping or a test per pixel, stepping
        // along their longer axis with the other coordinate kept in 16.16 fixed point, so that no
        // pixel waits for the one before it. On a large drawing this loop is most of the
        // painting.
        const int ax = x1i + t.dx, ay = y1i + t.dy, bx = x2i + t.dx, by = y2i + t.dy;
        if (std::min(ax, bx) >= left && std::max(ax, bx) <= right && std::min(ay, by) >= top &&
            std::max(ay, by) <= bottom) {
            const int ddx = bx - ax, ddy = by - ay;
            const bool xMajor = std::abs(ddx) >= std::abs(ddy);
            const int n = xMajor ? std::abs(ddx) : std::abs(ddy);
            const int rowLow = std::min(ay, by), rowHigh = std::max(ay, by);
            if (rowHigh < band.top() || rowLow > band.bottom()) {
                if (dashed) dashPos += n;  // another band's
                return;
            }
            const qsizetype stride = t.stride;
            const qsizetype rowPixels = stride / qsizetype(sizeof(QRgb));
            QRgb* const first = reinterpret_cast<QRgb*>(t.bits + ay * stride) + ax;
            const qsizetype major =
                xMajor ? (ddx < 0 ? -1 : 1) : (ddy < 0 ? -rowPixels : rowPixels);
            const qsizetype minor = xMajor ? rowPixels : 1;
            // Rounded toward zero: the far end then lands on its own pixel (n stays far below
            // 32768 inside an image).
            const long long slope =
                n == 0 ? 0
                       : static_cast<long long>(static_cast<double>(xMajor ? ddy : ddx) * 65536.0 /
                                                static_cast<double>(n));
            // The steps whose pixels lie in the band's rows: the row never goes back along a
            // line, so they are one run of steps.
            int lo = 0, hi = n;
            if (rowLow < band.top() || rowHigh > band.bottom()) {
                const auto row = [&](int i) {
                    return xMajor ? ay + static_cast<int>((0x8000 + i * slope) >> 16)
                                  : ay + (ddy < 0 ? -i : i);
                };
                const bool down = by >= ay;
                // First step for which `past(i)` holds, when it holds from some step on.
                const auto firstStep = [&](auto past) {
                    int a = 0, b = n + 1;
                    while (a < b) {
                        const int m = a + (b - a) / 2;
                        if (past(row(m)))
                            b = m;
                        else
                            a = m + 1;
                    }
                    return a;
                };
                if (down) {
                    lo = firstStep([&](int r) { return r >= band.top(); });
                    hi = firstStep([&](int r) { return r > band.bottom(); }) - 1;
                } else {
                    lo = firstStep([&](int r) { return r <= band.bottom(); });
                    hi = firstStep([&](int r) { return r < band.top(); }) - 1;
                }
                if (lo > hi) {
                    if (dashed) dashPos += n;
                    return;
                }
            }
            long long acc = 0x8000 + lo * slope;  // half a pixel: the nearest pixel to the line
            if (!dashed) {
                for (int i = lo; i <= hi; ++i, acc += slope)
                    first[i * major + (acc >> 16) * minor] = colour;
                return;
            }
            // Dashes: runs of 6 pixels drawn, 3 stepped over.
            int phase = (dashPos % 9 + lo) % 9;
            for (int i = lo; i <= hi;) {
                const int run = std::min((phase < 6 ? 6 : 9) - phase, hi + 1 - i);
                if (phase < 6) {
                    for (int k = 0; k < run; ++k, acc += slope)
                        first[(i + k) * major + (acc >> 16) * minor] = colour;
                } else {
                    acc += run * slope;
                }
                i += run;
                phase += run;
                if (phase == 9) phase = 0;
            }
            dashPos += n;
            return;
        }
    }
    double x1 = x1i + t.dx, y1 = y1i + t.dy, x2 = x2i + t.dx, y2 = y2i + t.dy;
    const double fullX = x1, fullY = y1;
    if (!clipSegment(x1, y1, x2, y2, box)) {
        dashPos += std::max(std::abs(x2i - x1i), std::abs(y2i - y1i));
        return;
    }
    int ax = static_cast<int>(std::lround(x1)), ay = static_cast<int>(std::lround(y1));
    const int bx = static_cast<int>(std::lround(x2)), by = static_cast<int>(std::lround(y2));
    // Pixels skipped before the visible part still count for the dash pattern.
    dashPos += static_cast<int>(std::max(std::abs(ax - fullX), std::abs(ay - fullY)));
    const int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
    const int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
    const int bandTop = band.top(), bandBottom = band.bottom();
    if (std::max(ay, by) < bandTop || std::min(ay, by) > bandBottom) {
        dashPos += std::max(dx, -dy);  // one count per step, as below
        return;
    }
    uchar* bits = t.bits;
    const qsizetype stride = t.stride;
    int err = dx + dy;
    for (;;) {
        if ((!dashed || dashPos % 9 < 6) && ax >= left && ax <= right && ay >= bandTop &&
            ay <= bandBottom)
            reinterpret_cast<QRgb*>(bits + ay * stride)[ax] = colour;
        if (ax == bx && ay == by) break;
        ++dashPos;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += sx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += sy;
        }
    }
}

namespace {

std::atomic<int> bandCount{0};

// Words of the held work. A pen: kPen, style | width << 8, colour. A polyline with the pen in
// force: kPoly, count, then x and y of each point. An outline: kEllipse, left, top, width, height.
// A filled box: kFill, left, top, width, height, colour.
enum : int { kPen, kPoly, kEllipse, kFill };

int packColor(Color c) {
    return static_cast<int>(c.r) << 16 | static_cast<int>(c.g) << 8 | static_cast<int>(c.b);
}

Color unpackColor(int v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

}  // namespace

void QtCanvas::setBands(int bands) {
    bandCount.store(std::max(0, bands), std::memory_order_relaxed);
}

// Carries out held work in the rows of one band, keeping the pen from one block to the next.
// Outlines of ellipses and filled boxes go through a painter of the band's own: the painter sets
// the same pixels in a band as in the whole image.
class QtCanvas::BandDrawer {
public:
    BandDrawer(const Target& t, const QRect& band, const Pen& pen) : t_(t), band_(band) {
        setPen(pen);
    }

    void draw(const Block& block) {
        const int* w = block.words.data();
        const int* const end = w + block.words.size();
        while (w < end) {
            switch (w[0]) {
                case kPen:
                    setPen({static_cast<PenStyle>(w[1] & 0xff), w[1] >> 8, unpackColor(w[2])});
                    w += 3;
                    break;
                case kPoly: {
                    const int n = w[1];
                    const int* p = w + 2;
                    int dash = 0;
                    for (int i = 1; i < n; ++i, p += 2)
                        line(t_, band_, colour_, dashed_, p[0], p[1], p[2], p[3], dash);
                    w += 2 + 2 * n;
                    break;
                }
                case kEllipse:
                    // An outline stays within its box (a pixel of pen either side at most).
                    if (w[2] + t_.dy - 2 <= band_.bottom() &&
                        w[2] + w[4] + t_.dy + 1 >= band_.top())
                        painter().drawEllipse(QRect(w[1], w[2], w[3], w[4]));
                    w += 5;
                    break;
                default:  // kFill
                    painter().fillRect(QRect(w[1], w[2], w[3], w[4]),
                                       QColor(QRgb(0xff000000u | static_cast<unsigned>(w[5]))));
                    w += 6;
                    break;
            }
        }
    }

private:
    void setPen(const Pen& pen) {
        pen_ = pen;
        colour_ = qRgb(pen.color.r, pen.color.g, pen.color.b);
        dashed_ = pen.style == PenStyle::Dash;
        painterPen_ = false;
    }

    QPainter& painter() {
        if (!painter_) {
            image_.emplace(t_.bits + band_.top() * t_.stride, t_.image->width(), band_.height(),
                           t_.stride, t_.image->format());
            painter_.emplace(&*image_);
            painter_->setRenderHint(QPainter::Antialiasing, false);
            painter_->setBrush(Qt::NoBrush);
            if (t_.box.left() > 0 || t_.box.right() < image_->width() - 1)
                painter_->setClipRect(QRect(t_.box.left(), 0, t_.box.width(), band_.height()));
            painter_->setTransform(QTransform::fromTranslate(t_.dx, t_.dy - band_.top()));
        }
        if (!painterPen_) {
            painter_->setPen(toQPen(pen_, 1));
            painterPen_ = true;
        }
        return *painter_;
    }

    const Target& t_;
    QRect band_;
    Pen pen_{};
    QRgb colour_ = 0;
    bool dashed_ = false;
    bool painterPen_ = false;
    std::optional<QImage> image_;
    std::optional<QPainter> painter_;
};

// Room for the next `words` words of held work: a new block when the open one is full. A full
// block is handed to the drawing thread, which starts with the second block.
std::vector<int>& QtCanvas::room(std::size_t words) {
    if (open_ && open_->words.size() + words <= open_->words.capacity()) return open_->words;
    publish();
    open_ = std::make_unique<Block>();
    open_->words.reserve(std::max(kBlockWords, words));
    open_->startPen = pen_;
    return open_->words;
}

void QtCanvas::publish() {
    if (!open_ || open_->words.empty()) return;
    const int asked = bandCount.load(std::memory_order_relaxed);
    if (!drawer_.joinable() && !blocks_.empty() && asked != 1 &&
        (asked > 1 || tasks::processors() > 1)) {
        // Drawing starts on a thread of its own, on the whole image, while the view goes on:
        // what it has not reached when the work ends is then drawn in bands. With no thread to
        // be had, everything is drawn at the end.
        taken_ = 0;
        finishing_ = false;
        drawer_.start([this, start = blocks_.front()->startPen] { drawAhead(start); });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(std::move(open_));
    blocksReady_.notify_one();
}

void QtCanvas::drawAhead(Pen start) {
    BandDrawer drawer(target_, target_.box, start);
    for (;;) {
        const Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            blocksReady_.wait(lock, [&] { return taken_ < blocks_.size() || finishing_; });
            if (finishing_) return;
            block = blocks_[taken_].get();
        }
        drawer.draw(*block);
        std::lock_guard<std::mutex> lock(mutex_);
        ++taken_;
    }
}

void QtCanvas::drawHeld() {
    publish();
    std::size_t from = 0;
    if (drawer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finishing_ = true;
        }
        blocksReady_.notify_one();
        drawer_.join();
        from = taken_;
    }
    if (from < blocks_.size()) {
        std::size_t words = 0;
        for (std::size_t i = from; i < blocks_.size(); ++i) words += blocks_[i]->words.size();
        const QRect box = target_.box;
        // A band per processor when the work pays for a thread; small pictures (an overlay, a
        // few figures) are drawn here at once.
        int bands = bandCount.load(std::memory_order_relaxed);
        if (bands <= 0) {
            const auto processors =
                static_cast<std::size_t>(std::clamp(tasks::processors(), 1u, 8u));
            bands = static_cast<int>(std::min(words / (4 * kBlockWords) + 1, processors));
        }
        bands = std::clamp(bands, 1, std::max(1, box.height()));
        const Pen start = blocks_[from]->startPen;
        const auto drawBand = [&](const QRect& band) {
            BandDrawer drawer(target_, band, start);
            for (std::size_t i = from; i < blocks_.size(); ++i) drawer.draw(*blocks_[i]);
        };
        std::vector<QRect> parts;
        for (int i = 0; i < bands; ++i) {
            const int top =
                box.top() + static_cast<int>(static_cast<long long>(box.height()) * i / bands);
            const int bottom = box.top() + static_cast<int>(static_cast<long long>(box.height()) *
                                                            (i + 1) / bands);
            parts.emplace_back(box.left(), top, box.width(), bottom - top);
        }
        // A band a thread, this one's among them; bands no thread can be had for are drawn here.
        tasks::parallelFor(parts.size(), static_cast<unsigned>(parts.size()),
                           [&](std::size_t i) { drawBand(parts[i]); });
    }
    blocks_.clear();
}

QPen QtCanvas::toQPen(const Pen& pen, qreal devicePixelRatio) {
    QPen q(QColor(pen.color.r, pen.color.g, pen.color.b));
    q.setWidth(
        std::max(1, static_cast<int>(std::lround(std::max(1, pen.width) * devicePixelRatio))));
    q.setCosmetic(true);
    q.setCapStyle(Qt::FlatCap);
    q.setJoinStyle(Qt::MiterJoin);
    switch (pen.style) {
        case PenStyle::Solid:
            q.setStyle(Qt::SolidLine);
            break;
        case PenStyle::Dash:
            // Long dashes, as travel lines are drawn on the desktop: 6 on, 3 off per pen width.
            q.setDashPattern({6.0, 3.0});
            break;
        case PenStyle::Dot:
            q.setDashPattern({1.0, 2.0});
            break;
        case PenStyle::Null:
            q.setStyle(Qt::NoPen);
            break;
    }
    return q;
}

void QtCanvas::setPen(const Pen& pen) {
    const QPen q = toQPen(pen, dpr_);
    pen_ = pen;
    solid_ = pen.style == PenStyle::Solid;
    dashed_ = pen.style == PenStyle::Dash;
    thinPen_ = q.width() == 1;
    if (holding()) {
        flushPending();
        std::vector<int>& w = room(3);
        w.insert(w.end(), {kPen, static_cast<int>(pen.style) | std::max(0, pen.width) << 8,
                           packColor(pen.color)});
        painterPenStale_ = true;
        return;
    }
    flush();
    painter_.setPen(q);
    painterPenStale_ = false;
}

QPainter& QtCanvas::painterNow() {
    flush();
    if (painterPenStale_) {
        painter_.setPen(toQPen(pen_, dpr_));
        painterPenStale_ = false;
    }
    return painter_;
}

void QtCanvas::moveTo(int x, int y) {
    current_ = QPoint(x, y);
}

void QtCanvas::lineTo(int x, int y) {
    const QPoint to(x, y);
    if (solid_ && holding()) {
        std::vector<int>& w = room(6);
        w.insert(w.end(), {kPoly, 2, current_.x(), current_.y(), x, y});
    } else if (solid_) {
        pending_.emplace_back(current_, to);
    } else {
        painterNow().drawLine(current_, to);
    }
    current_ = to;
}

void QtCanvas::polyline(const ScreenPoint* points, std::size_t count) {
    if (count < 2 || points == nullptr) return;
    if ((solid_ || dashed_) && holding() && count <= kMaxHeldPoints) {
        std::vector<int>& w = room(2 + 2 * count);
        w.push_back(kPoly);
        w.push_back(static_cast<int>(count));
        const std::size_t at = w.size();
        w.resize(at + 2 * count);
        std::memcpy(w.data() + at, points, count * sizeof(ScreenPoint));
        return;
    }
    if (solid_ && !holding()) {
        for (std::size_t i = 1; i < count; ++i)
            pending_.emplace_back(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        return;
    }
    QPainter& painter = painterNow();
    // A dash pattern runs on across the corners: the whole polyline in one call. ScreenPoint has
    // QPoint's layout, so it goes to the painter without a copy.
    const auto* q = reinterpret_cast<const QPoint*>(points);
    constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
    while (count >= 2) {
        const std::size_t n = std::min(count, kMax);
        painter.drawPolyline(q, static_cast<int>(n));
        q += n - 1;
        count -= n - 1;
        if (n < kMax) break;
    }
}

void QtCanvas::ellipse(int left, int top, int right, int bottom) {
    // The outline lies inside the box: right and bottom are its outer edge.
    const QRect box =
        QRect(QPoint(left, top), QPoint(right, bottom)).normalized().adjusted(0, 0, -1, -1);
    // A dashed outline is left to the painter: where its dashes fall depends on how much of it
    // the painter clips away, so a band would not give the same dashes.
    if (holding() && solid_) {
        std::vector<int>& w = room(5);
        w.insert(w.end(), {kEllipse, box.left(), box.top(), box.width(), box.height()});
        return;
    }
    QPainter& painter = painterNow();
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);
}

void QtCanvas::fillRect(int left, int top, int right, int bottom, Color color) {
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
    if (holding()) {
        std::vector<int>& w = room(6);
        w.insert(w.end(),
                 {kFill, box.left(), box.top(), box.width(), box.height(), packColor(color)});
        return;
    }
    flush();
    painter_.fillRect(box, QColor(color.r, color.g, color.b));
}

}  // namespace pv::ui

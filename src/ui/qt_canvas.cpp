#include "qt_canvas.h"

#include <QPaintEngine>
#include <QPolygon>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>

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
    if (pending_.empty()) return;
    if (const Target* t = thinPen_ ? target() : nullptr) {
        for (const QLine& l : pending_) {
            int dash = 0;
            line(*t, l.x1(), l.y1(), l.x2(), l.y2(), dash);
        }
    } else {
        painter_.drawLines(pending_.data(), static_cast<int>(pending_.size()));
    }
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
    target_.image = image;
    target_.bits = image->bits();
    target_.stride = image->bytesPerLine();
    target_.box = box;
    target_.dx = static_cast<int>(t.dx());
    target_.dy = static_cast<int>(t.dy());
    return &target_;
}

// One line of the pen, both ends drawn (Bresenham). `dashPos` counts the pixels of a dashed
// line from the start of its polyline: 6 drawn, 3 left out.
void QtCanvas::line(const Target& t, int x1i, int y1i, int x2i, int y2i, int& dashPos) {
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
            const qsizetype stride = t.stride;
            const qsizetype rowPixels = stride / qsizetype(sizeof(QRgb));
            QRgb* const first = reinterpret_cast<QRgb*>(t.bits + ay * stride) + ax;
            const int ddx = bx - ax, ddy = by - ay;
            const bool xMajor = std::abs(ddx) >= std::abs(ddy);
            const int n = xMajor ? std::abs(ddx) : std::abs(ddy);
            const qsizetype major =
                xMajor ? (ddx < 0 ? -1 : 1) : (ddy < 0 ? -rowPixels : rowPixels);
            const qsizetype minor = xMajor ? rowPixels : 1;
            // Rounded toward zero: the far end then lands on its own pixel (n stays far below
            // 32768 inside an image).
            const long long slope =
                n == 0 ? 0
                       : static_cast<long long>(static_cast<double>(xMajor ? ddy : ddx) * 65536.0 /
                                                static_cast<double>(n));
            const QRgb colour = penRgb_;
            long long acc = 0x8000;  // half a pixel: the nearest pixel to the true line
            if (!dashed_) {
                for (int i = 0; i <= n; ++i, acc += slope)
                    first[i * major + (acc >> 16) * minor] = colour;
                return;
            }
            // Dashes: runs of 6 pixels drawn, 3 stepped over.
            int phase = dashPos % 9;
            for (int i = 0; i <= n;) {
                const int run = std::min((phase < 6 ? 6 : 9) - phase, n + 1 - i);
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
    uchar* bits = t.bits;
    const qsizetype stride = t.stride;
    const QRgb colour = penRgb_;
    const bool dashed = dashed_;
    const int dx = std::abs(bx - ax), sx = ax < bx ? 1 : -1;
    const int dy = -std::abs(by - ay), sy = ay < by ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if ((!dashed || dashPos % 9 < 6) && ax >= left && ax <= right && ay >= top && ay <= bottom)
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
    flush();
    const QPen q = toQPen(pen, dpr_);
    painter_.setPen(q);
    solid_ = pen.style == PenStyle::Solid;
    dashed_ = pen.style == PenStyle::Dash;
    thinPen_ = q.width() == 1;
    penRgb_ = qRgb(pen.color.r, pen.color.g, pen.color.b);
}

void QtCanvas::moveTo(int x, int y) {
    current_ = QPoint(x, y);
}

void QtCanvas::lineTo(int x, int y) {
    const QPoint to(x, y);
    if (solid_) {
        pending_.emplace_back(current_, to);
    } else {
        painter_.drawLine(current_, to);
    }
    current_ = to;
}

void QtCanvas::polyline(const ScreenPoint* points, std::size_t count) {
    if (count < 2 || points == nullptr) return;
    if (solid_) {
        for (std::size_t i = 1; i < count; ++i)
            pending_.emplace_back(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        return;
    }
    if (dashed_ && thinPen_) {
        if (const Target* t = target()) {
            int dash = 0;
            for (std::size_t i = 1; i < count; ++i)
                line(*t, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, dash);
            return;
        }
    }
    // A dash pattern runs on across the corners: the whole polyline in one call. ScreenPoint has
    // QPoint's layout, so it goes to the painter without a copy.
    const auto* q = reinterpret_cast<const QPoint*>(points);
    constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
    while (count >= 2) {
        const std::size_t n = std::min(count, kMax);
        painter_.drawPolyline(q, static_cast<int>(n));
        q += n - 1;
        count -= n - 1;
        if (n < kMax) break;
    }
}

void QtCanvas::ellipse(int left, int top, int right, int bottom) {
    const QRect box = QRect(QPoint(left, top), QPoint(right, bottom)).normalized();
    // The outline lies inside the box: right and bottom are its outer edge.
    flush();
    painter_.setBrush(Qt::NoBrush);
    painter_.drawEllipse(box.adjusted(0, 0, -1, -1));
}

void QtCanvas::fillRect(int left, int top, int right, int bottom, Color color) {
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized();
    flush();
    painter_.fillRect(box, QColor(color.r, color.g, color.b));
}

}  // namespace pv::ui

#include "qt_canvas.h"

#include <QPolygon>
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
    painter_.drawLines(pending_.data(), static_cast<int>(pending_.size()));
    pending_.clear();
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
    painter_.setPen(toQPen(pen));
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

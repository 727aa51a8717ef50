// The picture port on a QPainter: the view widget, the image export and the benchmarks paint the
// drawing through it. Coordinates and pen widths are logical pixels; on a high-density screen the
// painter's own scaling turns them into device pixels, so a 1-pixel pen stays one logical pixel
// wide and every pixel rule of the view keeps its meaning.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QSize>

#include "platform/ports.h"

namespace pv::ui {

class QtCanvas : public Canvas {
public:
    // `size` is the client area in logical pixels.
    QtCanvas(QPainter& painter, QSize size);

    void setPen(const Pen& pen) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void polyline(const ScreenPoint* points, std::size_t count) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void fillRect(int left, int top, int right, int bottom, Color color) override;
    Size clientSize() const override { return {size_.width(), size_.height()}; }

    static QPen toQPen(const Pen& pen);

private:
    QPainter& painter_;
    QSize size_;
    QPoint current_;
};

}  // namespace pv::ui

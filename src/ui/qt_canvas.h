// The picture port on a QPainter: the view widget, the image export and the benchmarks paint the
// drawing through it. Coordinates are logical pixels, which the painter scales on a high-density
// screen; pens are drawn in device pixels (the painter's fast path for thin lines) with their
// widths multiplied by the device pixel ratio, so a 1-pixel pen stays one logical pixel wide and
// every pixel rule of the view keeps its meaning.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <vector>

#include "platform/ports.h"

namespace pv::ui {

class QtCanvas : public Canvas {
public:
    // `size` is the client area in logical pixels.
    QtCanvas(QPainter& painter, QSize size);
    ~QtCanvas() override;
    QtCanvas(const QtCanvas&) = delete;
    QtCanvas& operator=(const QtCanvas&) = delete;
    // Draws what is still held back (also done by the destructor).
    void flush();

    void setPen(const Pen& pen) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void polyline(const ScreenPoint* points, std::size_t count) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void fillRect(int left, int top, int right, int bottom, Color color) override;
    Size clientSize() const override { return {size_.width(), size_.height()}; }
    double pixelRatio() const override { return dpr_; }

    static QPen toQPen(const Pen& pen, qreal devicePixelRatio = 1);

private:
    QPainter& painter_;
    QSize size_;
    qreal dpr_ = 1;
    QPoint current_;
    // Solid lines wait here and go to the painter in one call per pen: a call per figure would
    // cost more than the drawing itself on large drawings.
    bool solid_ = true;
    std::vector<QLine> pending_;
    QRgb penRgb_ = 0;
    bool thinPen_ = true;  // one device pixel wide

    // The image the painter draws on, when lines may be set there directly.
    struct Target {
        QImage* image = nullptr;
        uchar* bits = nullptr;  // taken once: each call of QImage::bits() checks for sharing
        qsizetype stride = 0;
        QRect box;  // where drawing may go, in image pixels
        int dx = 0, dy = 0;
    };
    const Target* target();
    void line(const Target& t, int x1, int y1, int x2, int y2, int& dashPos);
    bool targetChecked_ = false;
    Target target_;
    bool dashed_ = false;
};

}  // namespace pv::ui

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
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/ports.h"
#include "platform/tasks/tasks.h"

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
    // How many bands of the image, each on its own thread, a large picture is drawn in: 0, the
    // default, chooses from the amount of work and the processors; a positive count is used as
    // it is (for tests and measurements). The picture does not depend on it.
    static void setBands(int bands);

private:
    // The image the painter draws on, when lines may be set there directly.
    struct Target {
        QImage* image = nullptr;
        uchar* bits = nullptr;  // taken once: each call of QImage::bits() checks for sharing
        qsizetype stride = 0;
        QRect box;  // where drawing may go, in image pixels
        int dx = 0, dy = 0;
    };
    // Work held back for the image, in the order it was asked for, as words in blocks (the
    // layout is in the source). Drawing starts on a second thread on the whole image as soon as
    // a block is full, while the view goes on; at flush(), what that thread has not reached is
    // drawn in horizontal bands of the image, a thread each. Every band goes through the same
    // work, so the picture is the one a single pass gives.
    struct Block {
        std::vector<int> words;
        Pen startPen{};  // the pen in force where the block begins
    };
    class BandDrawer;
    static constexpr std::size_t kBlockWords = 16384;
    // Longer polylines are drawn through the painter at once (their words would overflow).
    static constexpr std::size_t kMaxHeldPoints = 1u << 28;
    const Target* target();
    bool holding() { return thinPen_ && target() != nullptr; }
    std::vector<int>& room(std::size_t words);
    void publish();
    void drawAhead(Pen start);
    void drawHeld();
    void flushPending();
    // The painter, with what was held drawn and the current pen set, for drawing through it.
    QPainter& painterNow();
    static void line(const Target& t, const QRect& band, QRgb colour, bool dashed, int x1, int y1,
                     int x2, int y2, int& dashPos);

    QPainter& painter_;
    QSize size_;
    qreal dpr_ = 1;
    QPoint current_;
    Pen pen_{};
    bool solid_ = true;
    bool dashed_ = false;
    bool thinPen_ = true;           // one device pixel wide
    bool painterPenStale_ = false;  // the painter's pen lags behind held pen changes
    // Solid lines for the painter, when the image cannot be drawn on directly: one call per pen,
    // as a call per figure would cost more than the drawing itself on large drawings.
    std::vector<QLine> pending_;
    bool targetChecked_ = false;
    Target target_;
    std::unique_ptr<Block> open_;                 // being filled
    std::vector<std::unique_ptr<Block>> blocks_;  // full, in order; guarded by mutex_
    std::size_t taken_ = 0;   // blocks the drawing thread has drawn (guarded by mutex_)
    bool finishing_ = false;  // the drawing thread is to stop (guarded by mutex_)
    tasks::Thread drawer_;
    std::mutex mutex_;
    std::condition_variable blocksReady_;
};

}  // namespace pv::ui

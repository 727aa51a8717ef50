#include "drawing_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "qt_canvas.h"
#include "view/view.h"

namespace pv::ui {

namespace {

bool toButton(Qt::MouseButton b, MouseButton& out) {
    switch (b) {
        case Qt::LeftButton:
            out = MouseButton::Left;
            return true;
        case Qt::RightButton:
            out = MouseButton::Right;
            return true;
        case Qt::MiddleButton:
            out = MouseButton::Middle;
            return true;
        default:
            return false;
    }
}

// Window pixels as whole numbers, like the mouse positions of the desktop.
int px(double v) {
    return static_cast<int>(std::floor(v));
}

// The view's whole picture at `size` logical pixels, on any thread.
QImage drawPicture(CDezavaduvuView& view, QSize size, qreal dpr) {
    QImage image(size * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    // The canvas hands over what it holds back when it goes, before the painter ends.
    QPainter p(&image);
    {
        QtCanvas canvas(p, size);
        view.paint(canvas);
    }
    p.end();
    return image;
}

}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drawingView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The view paints every pixel of the client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

DrawingView::~DrawingView() {
    waitForRender();
}

void DrawingView::setView(CDezavaduvuView* view) {
    if (view_) view_->overlayChanged = nullptr;
    view_ = view;
    if (view_) {
        view_->resize(width(), height());
        view_->overlayChanged = [this] { update(); };
    }
    invalidatePicture();
}

void DrawingView::invalidatePicture() {
    if (rendering_) renderAgain_ = true;
    pictureStale_ = true;
    composedValid_ = false;
    if (view_ && !frozen_) view_->clearOverlay();
    update();
}

void DrawingView::setFrozen(bool frozen) {
    // A worker is drawing from the view: the widget thaws when its picture is delivered.
    if (frozen == frozen_ || rendering_) return;
    if (frozen && view_) {
        // What the widget shows now; drawn anew only when it holds no picture of this size (a
        // large drawing would otherwise cost a whole repaint just to stand still).
        const qreal dpr = devicePixelRatioF();
        const bool held =
            !pictureStale_ && picture_.size() == size() * dpr && picture_.devicePixelRatio() == dpr;
        if (held && view_->overlay().empty())
            snapshot_ = picture_;
        else if (held && composedValid_)
            snapshot_ = composed_;
        else
            snapshot_ = drawPicture(*view_, size(), dpr);
    }
    frozen_ = frozen;
    if (!frozen_) {
        snapshot_ = QImage();
        if (view_) view_->resize(width(), height());
    }
    invalidatePicture();
}

void DrawingView::renderPicture(qreal dpr) {
    picture_ = drawPicture(*view_, size(), dpr);
    pictureStale_ = false;
    composedValid_ = false;
}

// Who touches what while a worker draws the picture:
// - The worker runs the view's paint(), which reads the document shown, the drawing, origin,
//   settings and run state, and writes the view's fit (width, height, scale, origin point, pan
//   shift, last point) and the origin offsets. It reports nothing: the view keeps the status
//   pane meanwhile (keepStatus), and the caller sets it after.
// - The user-interface thread does none of that until the picture is delivered: the widget is
//   frozen (paints its held picture, and hands no input or size to the view), and the caller
//   holds the program busy, so every command, an open, an import and a close are refused. The
//   view is resized and its overlay cleared here, before the worker starts.
// - Delivery comes back on the user-interface thread through its event loop, after the worker
//   has finished; the destructor waits for the worker, so the view it paints outlives it.
void DrawingView::renderInBackground(std::function<void()> shown) {
    if (rendering_) {
        // One worker at a time: this picture is drawn again once the one under way is shown.
        renderAgain_ = true;
        shown_.push_back(std::move(shown));
        return;
    }
    if (!view_) {
        setFrozen(false);
        if (shown) shown();
        return;
    }
    if (!frozen_) setFrozen(true);
    view_->resize(width(), height());
    view_->clearOverlay();
    keepStatusBefore_ = view_->keepStatus;
    view_->keepStatus = true;
    renderAgain_ = false;
    const QSize size = this->size();
    const qreal dpr = devicePixelRatioF();
    CDezavaduvuView* view = view_;
    rendering_ = true;
    shown_.push_back(std::move(shown));
    auto deliver = [this, size, dpr] {
        renderThread_.join();
        rendering_ = false;
        QImage image = std::move(rendered_);
        rendered_ = QImage();
        view_->keepStatus = keepStatusBefore_;
        frozen_ = false;
        snapshot_ = QImage();
        picture_ = std::move(image);
        composedValid_ = false;
        // A picture the worker could not draw (out of memory) is drawn again at the next paint.
        pictureStale_ = renderAgain_ || renderFailed_;
        renderFailed_ = false;
        if (this->size() != size || devicePixelRatioF() != dpr) {
            // Resized meanwhile: the view learns its new size and draws again.
            view_->resize(width(), height());
            pictureStale_ = true;
        }
        update();
        std::vector<std::function<void()>> calls;
        calls.swap(shown_);
        for (auto& call : calls)
            if (call) call();
    };
    // Drawn on a thread of its own, handed back through this thread's event loop; with no thread
    // to be had, drawn here and handed back the same way.
    auto draw = [this, view, size, dpr, deliver] {
        try {
            rendered_ = drawPicture(*view, size, dpr);
        } catch (...) {
            rendered_ = QImage();
            renderFailed_ = true;
        }
        QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
    };
    if (!renderThread_.start(draw)) draw();
}

void DrawingView::waitForRender() {
    renderThread_.join();
}

void DrawingView::composeOverlay() {
    const std::vector<OverlayLine>& lines = view_->overlay();
    const bool appended =
        composedValid_ && view_->overlayGeneration() == overlayGeneration_ &&
        overlayLines_ <= lines.size() &&
        (overlayLines_ == 0 || lines[overlayLines_ - 1].points.size() >= overlayPoints_);
    if (!appended) {
        composed_ = picture_.copy();
        overlayGeneration_ = view_->overlayGeneration();
        overlayLines_ = 0;
        overlayPoints_ = 0;
        composedValid_ = true;
    }
    QPainter p(&composed_);
    QtCanvas canvas(p, size());
    // The last line drawn may have grown: go on from its last drawn point.
    std::size_t i = overlayLines_ == 0 ? 0 : overlayLines_ - 1;
    for (; i < lines.size(); ++i) {
        const OverlayLine& l = lines[i];
        const std::size_t from =
            (i + 1 == overlayLines_ && overlayPoints_ > 0) ? overlayPoints_ - 1 : 0;
        if (l.points.size() >= from + 2) {
            canvas.setPen(l.pen);
            canvas.polyline(l.points.data() + from, l.points.size() - from);
        }
        overlayLines_ = i + 1;
        overlayPoints_ = l.points.size();
    }
}

void DrawingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (frozen_) {
        painter.fillRect(rect(), QColor(240, 240, 240));
        painter.drawImage(QPoint(0, 0), snapshot_);
        return;
    }
    if (!view_) {
        painter.fillRect(rect(), QColor(240, 240, 240));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    if (pictureStale_ || picture_.size() != size() * dpr || picture_.devicePixelRatio() != dpr)
        renderPicture(dpr);
    if (view_->overlay().empty()) {
        painter.drawImage(QPoint(0, 0), picture_);
        return;
    }
    composeOverlay();
    painter.drawImage(QPoint(0, 0), composed_);
}

void DrawingView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_ && !frozen_) view_->resize(width(), height());
    pictureStale_ = true;
    composedValid_ = false;
}

void DrawingView::mousePressEvent(QMouseEvent* event) {
    MouseButton b;
    if (view_ && !frozen_ && toButton(event->button(), b)) {
        const QPointF p = event->position();
        view_->mousePress(b, px(p.x()), px(p.y()));
        updateCursor();
    }
    QWidget::mousePressEvent(event);
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
    if (view_ && !frozen_) {
        const QPointF p = event->position();
        view_->mouseMove(px(p.x()), px(p.y()));
        updateCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
    MouseButton b;
    if (view_ && !frozen_ && toButton(event->button(), b)) {
        const QPointF p = event->position();
        view_->mouseRelease(b, px(p.x()), px(p.y()));
        updateCursor();
    }
    QWidget::mouseReleaseEvent(event);
}

void DrawingView::wheelEvent(QWheelEvent* event) {
    if (!view_ || frozen_) return;
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        const QPointF p = event->position();
        view_->wheel(delta, px(p.x()), px(p.y()));
    }
    event->accept();
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
    if (view_ && !frozen_) {
        // Characters as the desktop types them; Esc is character 27.
        bool handled = false;
        if (event->key() == Qt::Key_Escape) {
            view_->charKey(27);
            handled = true;
        } else if (!event->text().isEmpty()) {
            const QChar c = event->text().front();
            view_->charKey(c.unicode());
            handled = c == QLatin1Char(' ');
        }
        updateCursor();
        if (handled) {
            // Not on to the window as well: it would take the key a second time.
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void DrawingView::updateCursor() {
    if (!view_) return;
    switch (view_->cursor()) {
        case ViewCursor::Arrow:
            unsetCursor();
            break;
        case ViewCursor::PanArmed:
            setCursor(Qt::OpenHandCursor);
            break;
        case ViewCursor::PanDragging:
            setCursor(Qt::ClosedHandCursor);
            break;
    }
}

}  // namespace pv::ui

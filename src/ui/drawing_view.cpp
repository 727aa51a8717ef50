#include "drawing_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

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

}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drawingView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The view paints every pixel of the client area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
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
    pictureStale_ = true;
    composedValid_ = false;
    if (view_ && !frozen_) view_->clearOverlay();
    update();
}

void DrawingView::setFrozen(bool frozen) {
    if (frozen == frozen_) return;
    if (frozen && view_) {
        const qreal dpr = devicePixelRatioF();
        snapshot_ = QImage(size() * dpr, QImage::Format_RGB32);
        snapshot_.setDevicePixelRatio(dpr);
        QPainter p(&snapshot_);
        QtCanvas canvas(p, size());
        view_->paint(canvas);
    }
    frozen_ = frozen;
    if (!frozen_) {
        snapshot_ = QImage();
        if (view_) view_->resize(width(), height());
    }
    invalidatePicture();
}

void DrawingView::renderPicture(qreal dpr) {
    picture_ = QImage(size() * dpr, QImage::Format_RGB32);
    picture_.setDevicePixelRatio(dpr);
    picture_.fill(Qt::white);
    {
        // The canvas hands over what it holds back when it goes, before the painter ends.
        QPainter p(&picture_);
        QtCanvas canvas(p, size());
        view_->paint(canvas);
    }
    pictureStale_ = false;
    composedValid_ = false;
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

// The view widget: translates Qt's input events for the core's view and paints it through a
// QPainter canvas. It decides nothing itself.
//
// The picture of the drawing is kept in an image and drawn again only when the program asks for
// it (invalidatePicture(), the Ui port's repaint) or the size changes; the view's overlay lines
// (the simulation's trace, a highlighted figure) are drawn on a copy of it, only the newly added
// pieces at each paint, so a growing trace costs little whatever the size of the drawing.
//
// A new drawing's first picture may be drawn on a worker (renderInBackground()): the widget goes
// on showing the picture it held and answers meanwhile, and shows the new one when it is done.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/tasks/tasks.h"

namespace pv {
class CDezavaduvuView;
}

namespace pv::ui {

class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);
    ~DrawingView() override;
    void setView(CDezavaduvuView* view);
    CDezavaduvuView* view() const { return view_; }
    // While frozen the widget shows the picture it had and leaves the view alone: a worker owns
    // the drawing meanwhile. Unfreezing hands the view the current size again.
    void setFrozen(bool frozen);
    bool frozen() const { return frozen_; }
    // The picture is out of date: it is drawn again at the next paint, and the overlay goes.
    void invalidatePicture();
    // Draws the whole picture on a worker while the widget stays frozen on the picture it held,
    // then shows it, unfreezes and calls `shown` on the user-interface thread. The caller keeps
    // the user-interface thread off the view and the drawing model until then: see the .cpp.
    void renderInBackground(std::function<void()> shown);
    bool rendering() const { return rendering_; }
    // Waits until a picture being drawn on a worker is done (before the view goes away).
    void waitForRender();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateCursor();
    void renderPicture(qreal dpr);
    void composeOverlay();

    CDezavaduvuView* view_ = nullptr;
    bool frozen_ = false;
    // A picture being drawn on a worker: `rendering_` until it is shown.
    tasks::Thread renderThread_;
    bool rendering_ = false;
    QImage rendered_;            // the worker's picture, read once it is joined
    bool renderFailed_ = false;  // the worker could not draw it (read once it is joined)
    bool renderAgain_ = false;   // the picture was invalidated while a worker drew it
    std::vector<std::function<void()>> shown_;  // to call once the worker's picture shows
    bool keepStatusBefore_ = false;
    QImage snapshot_;
    QImage picture_;  // the drawing as the view painted it
    bool pictureStale_ = true;
    QImage composed_;  // the picture with the overlay lines drawn so far
    bool composedValid_ = false;
    quint64 overlayGeneration_ = 0;
    std::size_t overlayLines_ = 0;  // overlay lines drawn on composed_ (the last one maybe in part)
    std::size_t overlayPoints_ = 0;  // points of the last of them drawn
};

}  // namespace pv::ui

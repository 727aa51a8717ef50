// The view widget: translates Qt's input events for the core's view and paints it through a
// QPainter canvas. It decides nothing itself.
#pragma once

#include <QImage>
#include <QWidget>

namespace pv {
class CDezavaduvuView;
}

namespace pv::ui {

class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);
    void setView(CDezavaduvuView* view);
    CDezavaduvuView* view() const { return view_; }
    // While frozen the widget shows the picture it had and leaves the view alone: a worker owns
    // the drawing meanwhile. Unfreezing hands the view the current size again.
    void setFrozen(bool frozen);
    bool frozen() const { return frozen_; }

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

    CDezavaduvuView* view_ = nullptr;
    bool frozen_ = false;
    QImage snapshot_;
};

}  // namespace pv::ui

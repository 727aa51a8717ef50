// Imports on a worker thread. The window hands over a path whose questions are answered (the
// file dialog, the plot unit); the reading, ordering and conversion run on a worker into a
// document of their own while the window keeps painting its last picture and answering, with a
// progress dialog after half a second. The user-interface thread touches neither the drawing
// model nor the shared state until the worker is done; then it adopts the new drawing, or, after
// Cancel, puts the shared state back as it was and keeps the drawing it had.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <string>

namespace pv {
class CDezavaduvuApp;
class Ui;
}  // namespace pv

class QWidget;

namespace pv::ui {

class ImportRunner : public QObject {
    Q_OBJECT
public:
    // `ui` is the window's Ui; messages of the worker reach it on the user-interface thread.
    ImportRunner(CDezavaduvuApp& app, Ui& ui, QWidget* window);

    // Imports `path` into the view's drawing (as a drop or the Import command does once its
    // dialogs are answered). Returns when the work is done: true when the drawing was imported
    // and adopted, false when the import failed or was cancelled.
    bool run(const std::string& path);
    bool busy() const { return busy_; }
    // Asks a running import to stop; its result is then dropped.
    void cancel() { cancelled_ = true; }

    // Called with true when the work starts and false when the window may use the drawing again.
    std::function<void(bool)> busyChanged;
    // Milliseconds before the progress dialog shows.
    int progressDelayMs = 500;

private:
    CDezavaduvuApp& app_;
    Ui& ui_;
    QWidget* window_;
    bool busy_ = false;
    std::atomic<bool> cancelled_{false};
};

}  // namespace pv::ui

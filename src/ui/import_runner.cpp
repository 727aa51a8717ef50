#include "import_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>
#include <utility>

#include "app/application.h"
#include "app/runstate.h"
#include "app/settings.h"
#include "document/doc.h"
#include "document/formats.h"
#include "document/import.h"
#include "document/state.h"

namespace pv::ui {

namespace {

// The Ui of the worker: every call runs on the user-interface thread, which waits in its event
// loop meanwhile. The plot unit has been asked before the work started.
class WorkerUi : public Ui {
public:
    explicit WorkerUi(Ui& ui) : ui_(ui) {}

    Answer messageBox(const std::string& text, Buttons buttons) override {
        return onUiThread([&] { return ui_.messageBox(text, buttons); });
    }
    std::optional<std::string> fileDialog(FileDialog& d) override {
        return onUiThread([&] { return ui_.fileDialog(d); });
    }
    void setStatus(int pane, const std::string& text) override {
        onUiThread([&] { ui_.setStatus(pane, text); });
    }
    void setTitle(const std::string& title) override {
        onUiThread([&] { ui_.setTitle(title); });
    }
    bool runDialog(CAboutDlg& m) override {
        return onUiThread([&] { return ui_.runDialog(m); });
    }
    bool runDialog(CSet& m) override {
        return onUiThread([&] { return ui_.runDialog(m); });
    }
    bool runDialog(COrgin& m) override {
        return onUiThread([&] { return ui_.runDialog(m); });
    }
    bool runDialog(CSetUnit&) override { return false; }
    bool runDialog(CSetBinDlg& m) override {
        return onUiThread([&] { return ui_.runDialog(m); });
    }
    bool runDialog(CBinDlgEdit& m) override {
        return onUiThread([&] { return ui_.runDialog(m); });
    }
    bool runDialog(CBinNameDlg& m) override {
        return onUiThread([&] { return ui_.runDialog(m); });
    }
    // An import asks nothing of the controller link.
    bool runDialog(Connect&) override { return false; }
    bool runDialog(CSend&) override { return false; }
    bool runDialog(CQrjNameDlg&) override { return false; }
    bool runDialog(CChangeNum&) override { return false; }
    bool runDialog(CSendToTable&) override { return false; }
    // The window repaints once the drawing is adopted.
    void requestRepaint() override {}

private:
    template <class F>
    auto onUiThread(F&& f) -> decltype(f()) {
        using R = decltype(f());
        if (QThread::currentThread() == qApp->thread()) return f();
        if constexpr (std::is_void_v<R>) {
            QMetaObject::invokeMethod(
                qApp, [&] { f(); }, Qt::BlockingQueuedConnection);
        } else {
            R result{};
            QMetaObject::invokeMethod(
                qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
            return result;
        }
    }

    Ui& ui_;
};

// Everything an import changes besides the document it imports into.
struct SharedState {
    DrawingState drawing;
    ImportState import;
    RunState run;

    static SharedState take() { return {pv::drawing(), importState(), runState()}; }
    void restore() const {
        pv::drawing() = drawing;
        importState() = import;
        runState() = run;
    }
};

}  // namespace

ImportRunner::ImportRunner(CDezavaduvuApp& app, Ui& ui, QWidget* window)
    : app_(app), ui_(ui), window_(window) {}

bool ImportRunner::run(const std::string& path) {
    if (busy_) return false;
    const FileFormat* format = formatOfPath(path);
    // Questions first, on this thread: the unit of a plotter file.
    if (format && format->units == FileFormat::Units::PlotUnit) askPlotUnit(ui_);

    // The worker's own document starts as a copy of the drawing, because imports add up.
    CDezavaduvuDoc& viewDoc = app_.session().viewDoc;
    auto scratch = std::make_shared<CDezavaduvuDoc>();
    if (importState().groupCount != 0) {
        Plotvane_CopyChain(viewDoc.importGroups, scratch->importGroups);
        Plotvane_CopyChain(viewDoc.groups, scratch->groups);
    }
    scratch->text = viewDoc.text;
    const SharedState before = SharedState::take();

    busy_ = true;
    cancelled_ = false;
    if (busyChanged) busyChanged(true);

    auto workerUi = std::make_shared<WorkerUi>(ui_);
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(
        [scratch, workerUi, path] { return importPath(*scratch, path, *workerUi); }));

    QProgressDialog progress(window_);
    progress.setWindowTitle(QStringLiteral("Plotvane"));
    progress.setLabelText(
        QString::fromUtf8(say("正在加载...请稍后...", "Being loaded...Please later...")));
    progress.setCancelButtonText(QString::fromUtf8(say("取消", "Cancel")));
    progress.setRange(0, 0);  // the readers do not report how far they are
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.reset();
    progress.hide();
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [this, &progress] {
        cancelled_ = true;
        progress.setLabelText(QString::fromUtf8(say("正在取消...", "Cancelling...")));
        progress.setCancelButton(nullptr);
    });
    QTimer show;
    show.setSingleShot(true);
    QObject::connect(&show, &QTimer::timeout, &progress, [&progress, &watcher] {
        if (!watcher.isFinished()) progress.show();
    });
    show.start(progressDelayMs);
    if (!watcher.isFinished()) loop.exec();
    show.stop();
    progress.hide();

    const bool imported = watcher.result();
    bool adopted = false;
    if (cancelled_) {
        // The drawing stays as it was; the shared state is put back.
        before.restore();
        ui_.setStatus(0, say("就绪", "Ready"));
    } else if (imported) {
        std::swap(viewDoc.graph, scratch->graph);
        std::swap(viewDoc.importGroups, scratch->importGroups);
        std::swap(viewDoc.orderCandidates, scratch->orderCandidates);
        std::swap(viewDoc.groups, scratch->groups);
        std::swap(viewDoc.text, scratch->text);
        adopted = true;
    }
    // A failed import keeps the drawing it had: nothing to adopt.
    scratch.reset();
    busy_ = false;
    if (busyChanged) busyChanged(false);
    app_.view().drawingChanged();
    ui_.requestRepaint();
    return adopted;
}

}  // namespace pv::ui

#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

#include "app/application.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "base/texts.h"
#include "document/formats.h"
#include "document/import.h"
#include "base/drawing_state.h"
#include "drawing_view.h"
#include "job_runner.h"
#include "link_host.h"
#include "output_windows.h"
#include "qt_ticker.h"
#include "resources.h"
#include "view/view.h"
#include "widget_text.h"

namespace pv::ui {

namespace {

struct IconOf {
    int command;
    const char* file;
};
constexpr IconOf kIcons[] = {
    {kCmdNew, "new"},
    {kCmdOpen, "open"},
    {kCmdSave, "save"},
    {kCmdConnect, "connect"},
    {kCmdDisconnect, "disconnect"},
    {kCmdDownload, "download"},
    {kCmdSettings, "settings"},
    {kCmdOriginCorner, "origin-corner"},
    {kCmdOriginCentre, "origin-centre"},
    {kCmdLock, "lock"},
    {kCmdUnlock, "unlock"},
    {kCmdPan, "pan"},
    {kCmdFit, "fit"},
    {kCmdZoomIn, "zoom-in"},
    {kCmdZoomOut, "zoom-out"},
    {kCmdRedraw, "redraw"},
};

}  // namespace

QString toolBarIconPath(int command) {
    for (const IconOf& i : kIcons) {
        if (i.command == command)
            return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(i.file));
    }
    return {};
}

MainWindow::MainWindow() : ui_(this, this) {
    initResources();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/plotvane.svg")));
    setAcceptDrops(true);
    app_ = std::make_unique<CDezavaduvuApp>(ui_);
    // Long work runs on a worker; the window greys the commands out meanwhile.
    jobs_ = std::make_unique<QtJobRunner>(ui_, this);
    app_->setJobRunner(jobs_.get());
    // The view draws the picture again after every job (see `adopting` below).
    connect(jobs_.get(), &QtJobRunner::finished, this, &MainWindow::refreshActions);

    // Link calls run on a worker of their own; the poll timer lives with them.
    link_ = std::make_unique<QtLinkHost>(ui_, app_->workspace().link, this);
    link_->poll = [this] { app_->pollLink(); };
    app_->setLinkHost(link_.get());
    connect(link_.get(), &QtLinkHost::started, this, &MainWindow::refreshActions);
    connect(link_.get(), &QtLinkHost::finished, this, &MainWindow::refreshActions);

    // The simulation moves on at the ticks of a window timer, between the window's other events.
    ticker_ = std::make_unique<QtTicker>();
    app_->setTicker(ticker_.get());

    view_ = new DrawingView(this);
    view_->setView(&app_->view());
    setCentralWidget(view_);
    outputs_ = new OutputWindowsUi(app_->outputWindows(), this, view_);
    // The view holds its picture while a job's result is taken over. The new drawing's first
    // picture is then drawn on a worker, so that a large drawing does not stop the window: the
    // program stays busy until it shows (nothing else may touch the model meanwhile).
    jobs_->adopting = [this](bool on) {
        if (on) {
            view_->setFrozen(true);
            return;
        }
        app_->hold(true);
        view_->renderInBackground([this] {
            app_->hold(false);
            // The status the view's paint gives a drawing shown whole, which the worker left.
            const CDezavaduvuView& v = app_->view();
            if (!v.keepStatus && (v.showAll || !v.layerGroup()))
                ui_.setStatus(0, ui_.say("就绪", "Ready"));
            refreshActions();
        });
    };

    // Three panes of equal share, none with an indicator of its own.
    for (int i = 0; i < 3; ++i) {
        panes_[i] = new QLabel(this);
        panes_[i]->setObjectName(QStringLiteral("statusPane%1").arg(i));
        panes_[i]->setMinimumWidth(40);
        statusBar()->addWidget(panes_[i], 1);
    }
    statusBar()->setSizeGripEnabled(true);

    buildMenus();
    buildToolBar();

    AppHooks& h = app_->hooks;
    h.languageChanged = [this](const LanguageChange& c) { applyLanguage(c); };
    h.showToolBar = [this](bool shown) { toolBar_->setVisible(shown); };
    h.showStatusBar = [this](bool shown) { statusBar()->setVisible(shown); };
    h.openHelp = [this](const std::string& path) { openHelp(path); };
    h.quit = [this] {
        quitting_ = true;
        close();
    };
    h.recentFilesChanged = [this] { refreshActions(); };
    h.simulationRunning = [this](bool running) { simulationRunning(running); };

    showTitle(QString::fromUtf8("无标题"));
    lastState_ = windowState();
    refreshActions();
}

MainWindow::~MainWindow() {
    // A picture drawn on a worker reads the view the program owns, which goes before the widget.
    view_->waitForRender();
    // The link goes first: its worker may still report to the window.
    app_->setLinkHost(nullptr);
    link_.reset();
}

bool MainWindow::startUp(const std::string& fileArgument) {
    const bool ok = app_->startUp(fileArgument);
    refreshActions();
    return ok;
}

QLabel* MainWindow::statusPane(int pane) const {
    return pane >= 0 && pane < 3 ? panes_[pane] : nullptr;
}

void MainWindow::buildMenus() {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& r : app_->commands().rows()) {
        if (r.menu >= 0) rows.push_back(&r);
    }
    // Menu order, then place; the recent-file entries share one place and keep their order.
    std::stable_sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
        return a->menu != b->menu ? a->menu < b->menu : a->item < b->item;
    });
    menus_.assign(kMenuCount, nullptr);
    std::vector<MenuItem> items = menuItems();
    for (int p = 0; p < kMenuCount; ++p) {
        menus_[static_cast<std::size_t>(p)] = menuBar()->addMenu(QString());
        menus_[static_cast<std::size_t>(p)]->setObjectName(QStringLiteral("menu%1").arg(p));
        connect(menus_[static_cast<std::size_t>(p)], &QMenu::aboutToShow, this,
                &MainWindow::refreshActions);
    }
    std::vector<int> lastItem(kMenuCount, -1);
    for (const CommandRow* r : rows) {
        QMenu* menu = menus_[static_cast<std::size_t>(r->menu)];
        int& last = lastItem[static_cast<std::size_t>(r->menu)];
        // A gap in the places is where the menu has a separator.
        for (int gap = last + 1; gap < r->item; ++gap) menu->addSeparator();
        last = std::max(last, r->item);
        auto* a = new QAction(qs(r->caption(ui_.texts())), this);
        a->setObjectName(QStringLiteral("action%1").arg(r->id));
        a->setData(r->id);
        if (r->shortcut && *r->shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(r->shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setCheckable(static_cast<bool>(r->checked));
        const int id = r->id;
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        menu->addAction(a);
        actions_.insert(id, a);
    }
    // Keys without a menu item still belong to the window.
    for (const CommandRow& r : app_->commands().rows()) {
        if (r.menu >= 0 || !r.shortcut || !*r.shortcut) continue;
        auto* a = new QAction(this);
        a->setObjectName(QStringLiteral("action%1").arg(r.id));
        a->setShortcut(QKeySequence(QString::fromLatin1(r.shortcut)));
        const int id = r.id;
        connect(a, &QAction::triggered, this, [this, id] { runCommand(id); });
        addAction(a);
        actions_.insert(id, a);
    }
}

void MainWindow::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(true);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    for (int command : toolBarCommands()) {
        if (command == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* a = actions_.value(command);
        if (!a) continue;
        a->setIcon(QIcon(toolBarIconPath(command)));
        toolBar_->addAction(a);
    }
    // Tool tips are asked for when they are about to show, in the language in force.
    toolBar_->installEventFilter(this);
    for (QToolButton* b : toolBar_->findChildren<QToolButton*>()) b->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QAction* a = nullptr;
        if (auto* b = qobject_cast<QToolButton*>(watched)) a = b->defaultAction();
        if (!a && watched == toolBar_) a = toolBar_->actionAt(help->pos());
        const int id = a ? a->data().toInt() : 0;
        const std::string tip = toolTipText(ui_.texts(), id);
        if (tip.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), qs(tip), qobject_cast<QWidget*>(watched));
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::runCommand(int command) {
    const bool ran = app_->run(command);
    refreshActions();
    return ran;
}

bool MainWindow::openOrImport(const QString& path) {
    const bool ok = app_->openOrImport(path.toStdString());
    refreshActions();
    return ok;
}

void MainWindow::refreshActions() {
    for (const CommandRow& r : app_->commands().rows()) {
        QAction* a = actions_.value(r.id);
        if (!a) continue;
        a->setEnabled(r.isEnabled());
        if (a->isCheckable()) a->setChecked(r.isChecked());
        a->setVisible(r.isVisible());
        if (r.captionOverride) a->setText(qs(r.caption(ui_.texts())));
    }
}

void MainWindow::applyLanguage(const LanguageChange& change) {
    for (int p = 0; p < kMenuCount && p < static_cast<int>(change.menus.titles.size()); ++p)
        menus_[static_cast<std::size_t>(p)]->setTitle(
            qs(change.menus.titles[static_cast<std::size_t>(p)]));
    for (const CommandRow& r : app_->commands().rows()) {
        QAction* a = actions_.value(r.id);
        if (!a) continue;
        if (r.menu >= 0) a->setText(qs(r.caption(ui_.texts())));
        a->setStatusTip(qs(commandPrompt(ui_.texts(), r.id)));
        a->setToolTip(QString());
    }
    refreshActions();
}

void MainWindow::showStatus(int pane, const QString& text) {
    if (pane == 0) paneZeroText_ = text;
    if (QLabel* l = statusPane(pane)) l->setText(text);
}

void MainWindow::showTitle(const QString& documentTitle) {
    setWindowTitle(documentTitle + QStringLiteral(" - Plotvane"));
}

void MainWindow::repaintView() {
    view_->invalidatePicture();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // A highlighted menu item or button shows its prompt in pane 0; leaving it brings back
        // what the program put there.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        panes_[0]->setText(tip.isEmpty() ? paneZeroText_ : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void MainWindow::simulationRunning(bool running) {
    if (running) {
        // The frame keeps its size while the trace is drawn in window pixels; its state changes
        // are taken back in changeEvent. A move does the picture no harm and is let pass.
        minimumBeforeRun_ = minimumSize();
        maximumBeforeRun_ = maximumSize();
        setFixedSize(size());
        lastState_ = windowState();
        view_->setFocus(Qt::OtherFocusReason);
    } else {
        setMinimumSize(minimumBeforeRun_);
        setMaximumSize(maximumBeforeRun_);
    }
    refreshActions();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Esc and Space reach a running simulation wherever the focus is; not while the view is
    // frozen (a worker may be drawing from it).
    if (!view_->frozen() && (event->key() == Qt::Key_Escape ||
                             (event->key() == Qt::Key_Space && app_->workspace().run.simulating))) {
        app_->view().charKey(event->key() == Qt::Key_Escape ? 27 : ' ');
        refreshActions();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (app_->busy()) {
        // A job is still to be adopted: stop it and stay open; the next close asks as usual.
        jobs_->cancelAll();
        event->ignore();
        return;
    }
    if (quitting_ || app_->closeRequest()) {
        quitting_ = true;
        // A running simulation ends at once with the program.
        app_->abandonSimulation();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // While a simulation runs the window keeps its state: minimise, maximise and restore are
        // taken back, with the reason in pane 0.
        if (windowState() != lastState_ && !app_->windowChangeAllowed()) {
            const Qt::WindowStates keep = lastState_;
            QMetaObject::invokeMethod(
                this, [this, keep] { setWindowState(keep); }, Qt::QueuedConnection);
        } else {
            lastState_ = windowState();
        }
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* m = event->mimeData();
    if (!m->hasUrls()) return;
    for (const QUrl& u : m->urls()) {
        if (u.isLocalFile() && formatOfPath(u.toLocalFile().toStdString())) {
            event->acceptProposedAction();
            return;
        }
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* m = event->mimeData();
    if (!m->hasUrls()) return;
    // The first file the program reads; the others are left alone, as one drawing is shown.
    for (const QUrl& u : m->urls()) {
        if (!u.isLocalFile()) continue;
        const QString path = u.toLocalFile();
        if (!formatOfPath(path.toStdString())) continue;
        event->acceptProposedAction();
        activateWindow();
        // After the drop has finished: the open may ask questions in message boxes.
        QMetaObject::invokeMethod(
            this, [this, path] { openOrImport(path); }, Qt::QueuedConnection);
        return;
    }
}

void MainWindow::openHelp(const std::string& path) {
    const QString file = qs(path);
    if (!QFileInfo::exists(file) || !QDesktopServices::openUrl(QUrl::fromLocalFile(file))) {
        ui_.messageBox(ui_.say("无法打开帮助文件：", "Cannot open the help file: ") + path,
                       Buttons::Ok);
    }
}

}  // namespace pv::ui

// The main window: menus and tool bar built from the program's command table, the view widget,
// the three status panes and the window title. Every command goes to the application object by
// its number; the window keeps no command logic of its own.
#pragma once

#include <QMainWindow>
#include <QMap>
#include <memory>
#include <string>
#include <vector>

#include "qt_ui.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace pv {
class CDezavaduvuApp;
struct LanguageChange;
}  // namespace pv

namespace pv::ui {

class DrawingView;
class OutputWindowsUi;
class QtTicker;
class QtJobRunner;
class QtLinkHost;

class MainWindow : public QMainWindow, public UiHost {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    // Start-up once the window exists: settings, the file named on the command line, language.
    bool startUp(const std::string& fileArgument);

    CDezavaduvuApp& app() { return *app_; }
    QtUi& ui() { return ui_; }
    DrawingView* drawingView() const { return view_; }
    QAction* action(int command) const { return actions_.value(command); }
    QToolBar* toolBar() const { return toolBar_; }
    QtJobRunner& jobs() { return *jobs_; }
    OutputWindowsUi& outputWindows() { return *outputs_; }
    QtLinkHost& link() { return *link_; }
    QLabel* statusPane(int pane) const;
    // Runs a command as its menu item, key or button does. False when it is unknown or disabled.
    bool runCommand(int command);
    // A file dropped on the window or named on the command line.
    bool openOrImport(const QString& path);
    // Asks every action for its enabled, checked and visible state.
    void refreshActions();

    // UiHost
    void showStatus(int pane, const QString& text) override;
    void showTitle(const QString& documentTitle) override;
    void repaintView() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void applyLanguage(const LanguageChange& change);
    void openHelp(const std::string& path);
    void simulationRunning(bool running);

    QtUi ui_;
    std::unique_ptr<CDezavaduvuApp> app_;
    std::unique_ptr<QtJobRunner> jobs_;
    std::unique_ptr<QtLinkHost> link_;
    std::unique_ptr<QtTicker> ticker_;
    DrawingView* view_ = nullptr;
    OutputWindowsUi* outputs_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* panes_[3] = {};
    QString paneZeroText_;  // pane 0 as set by the program, shown again after a menu prompt
    std::vector<QMenu*> menus_;
    QMap<int, QAction*> actions_;
    bool quitting_ = false;
    QSize minimumBeforeRun_, maximumBeforeRun_;
    Qt::WindowStates lastState_;
};

// The tool-bar icon of a command, or an empty string when it has none.
QString toolBarIconPath(int command);

}  // namespace pv::ui

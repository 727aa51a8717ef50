// The application object: owns the session (the two documents and the document commands), the
// view model and the command table, and holds the program's start-up and close handling.
//
// How a front end uses it:
//  1. Implement the Ui port (message boxes, file dialogs, one runDialog per dialog model, status
//     panes, title, repaint) and construct CDezavaduvuApp with it. Fill `hooks` with what only the
//     front end can do (show or hide the bars, open a help page, re-title the menus, quit).
//  2. Call startUp() with the file named on the command line (or empty) once the main window
//     exists; it reads the settings, opens the file and runs the language command.
//  3. Build the menus and the tool bar from commands().rows(): one action per row, placed by
//     `menu`/`item` and `toolBarSlot`, its text from caption(), its key from `shortcut`. When an
//     action fires, call run(id); before a menu shows, ask enabled()/checked()/visible() per row.
//  4. Forward the view widget's events to view() (see view/view.h).
//  5. On the window's close request call closeRequest(): false means the window stays open.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/jobs.h"
#include "app/output_windows.h"
#include "base/texts.h"
#include "document/commands.h"
#include "link/link.h"
#include "base/ports.h"
#include "sim/simulation.h"
#include "view/view.h"

namespace pv {

// What the program asks of the front end beyond the Ui port. Each may be left empty.
struct AppHooks {
    std::function<void(const LanguageChange&)> languageChanged;  // re-title menus and windows
    std::function<void(bool shown)> showToolBar;
    std::function<void(bool shown)> showStatusBar;
    std::function<void(const std::string& path)> openHelp;  // with the desktop's default handler
    std::function<void()> quit;                             // Exit: end the program
    std::function<void()> recentFilesChanged;               // rebuild the recent-file entries
    // A simulation started (true) or its run has returned (false): the frame keeps its size and
    // state meanwhile.
    std::function<void(bool running)> simulationRunning;
};

// One command of the command map.
struct CommandRow {
    int id = 0;
    int menu = -1;         // 0-based menu of the menu bar; -1 for a key without a menu item
    int item = -1;         // 0-based place in that menu, separators counted
    const char* shortcut;  // "Ctrl+N", "F6", "Ctrl+Alt+C"; empty for none
    int toolBarSlot = -1;  // 0-based button index (separators not counted); -1 for none
    std::function<void()> handler;
    std::function<bool()> enabled;  // empty: always enabled
    std::function<bool()> checked;  // empty: never checked
    std::function<bool()> visible;  // empty: always shown (the recent-file entries use it)
    std::function<std::string()> captionOverride;  // empty: the text of captionKey()
    std::function<bool()> blocked;                 // set by the application: true while a job runs

    // "IDD_MENU_<id>": the text key of the menu caption.
    std::string captionKey() const;
    // The caption in the language of the text tables `texts`.
    std::string caption(const TextState& texts) const;
    bool isEnabled() const { return (!enabled || enabled()) && !(blocked && blocked()); }
    bool isChecked() const { return checked && checked(); }
    bool isVisible() const { return !visible || visible(); }
};

class CommandTable {
public:
    // Every row, menus first in menu order, then the keys without a menu item.
    const std::vector<CommandRow>& rows() const { return rows_; }
    CommandRow* find(int id);
    const CommandRow* find(int id) const;
    // Replaces the handler (and, when given, the enabled rule) of a command implemented
    // elsewhere, e.g. by the controller link.
    void setHandler(int id, std::function<void()> handler, std::function<bool()> enabled = {});

    std::vector<CommandRow> rows_;
};

// Command numbers the program refers to by name.
enum CommandId : int {
    kCmdNew = 57600,
    kCmdOpen = 57601,
    kCmdSave = 57603,
    kCmdSaveAs = 57604,
    kCmdRecentFirst = 57616,  // 57616..57619
    kCmdExit = 57665,
    kCmdAbout = 57664,
    kCmdImport = 32841,
    kCmdExport = 32843,
    kCmdTableExport = 32886,
    kCmdConnect = 32820,
    kCmdDisconnect = 32821,
    kCmdDownload = 32822,
    kCmdOriginCorner = 32813,
    kCmdOriginCentre = 32814,
    kCmdPan = 32847,
    kCmdZoomIn = 32815,
    kCmdZoomOut = 32816,
    kCmdFit = 32817,
    kCmdLock = 32818,
    kCmdUnlock = 32819,
    kCmdRedraw = 32811,
    kCmdCurrentLayer = 32812,
    kCmdPreviousLayer = 32878,
    kCmdNextLayer = 32874,
    kCmdAllLayers = 32875,
    kCmdPathOrder = 32802,
    kCmdOptimiseOrder = 32960,  // ours: reorder every layer for less travel
    kCmdSettings = 32800,
    kCmdOriginDialog = 32801,
    kCmdBinFormats = 32884,
    kCmdFont = 32803,
    kCmdSimulate = 32845,
    kCmdToolBar = 59392,
    kCmdStatusBar = 59393,
    kCmdBasicWindow = 32804,
    kCmdBinWindow = 32805,
    kCmdPicWindow = 32806,
    kCmdHelp = 32808,
    kCmdPvnHelp = 32852,
    kCmdChinese = 32809,
    kCmdEnglish = 32810,
    // The simulation's speed (Processing menu): ×1, ×4, ×16 and to the end.
    kCmdSimSpeed1 = 33010,
    kCmdSimSpeed4 = 33011,
    kCmdSimSpeed16 = 33012,
    kCmdSimSpeedToEnd = 33013,
};

class CDezavaduvuApp {
public:
    explicit CDezavaduvuApp(Ui& ui);
    ~CDezavaduvuApp();
    CDezavaduvuApp(const CDezavaduvuApp&) = delete;
    CDezavaduvuApp& operator=(const CDezavaduvuApp&) = delete;

    // Start-up once the main window exists: settings, the recent files, the file named on the
    // command line (a pvn opens, a DXF/PLT/AI file imports), then the language. False when the
    // named file could not be used (the program still runs with an empty document).
    bool startUp(const std::string& fileArgument = {});

    // Runs a command by number when it exists and is enabled. False otherwise.
    bool run(int id);
    // The window's close request: the save prompt, then settings and recent files are written.
    // False when the user stays (Cancel, a cancelled or failed save).
    bool closeRequest();
    // While a simulation runs the window refuses to move, resize, minimise or maximise: false
    // then, with the reason in status pane 0.
    bool windowChangeAllowed();
    // A file dropped on the window or named on the command line: a pvn opens, a drawing imports.
    // False when the file was refused (its message has been shown) or, with a runner that works
    // at once, when its import failed.
    bool openOrImport(const std::string& path);
    // Imports a drawing file as a job: the unit dialog for a PLT file first, then the reading
    // on the runner's worker. False when the file was refused or its import failed at once.
    bool startImport(const std::string& path);

    // Generates and writes the export into `path` (its kind by the extension) as a job. False
    // when it failed at once.
    bool startExport(const std::string& path);

    // The runner of long work; without one set, jobs run at once on the calling thread.
    void setJobRunner(JobRunner* runner) { runner_ = runner ? runner : &inlineRunner_; }
    // True while a job runs: every command is refused and greyed out until it is adopted.
    bool busy() const { return busy_ || held_; }
    // The front end holds the program busy in the same way while a worker of its own reads the
    // drawing model (the first picture of a new drawing): nothing on the user-interface thread
    // changes the model or the view meanwhile.
    void hold(bool held) { held_ = held; }

    Ui& ui() { return ui_; }
    Session& session() { return session_; }
    Workspace& workspace() { return workspace_; }
    CDezavaduvuView& view() { return view_; }
    CommandTable& commands() { return commands_; }
    const CommandTable& commands() const { return commands_; }
    // The Basic, Bin and graphic data windows (32804-32806, the font command 32803). Others
    // (the download) show, place, refresh and hide them through it.
    OutputWindows& outputWindows() { return outputWindows_; }

    AppHooks hooks;

    // The controller link's calls run through this host (a worker thread and the poll timer in
    // the desktop program); until one is set they run at once on the calling thread.
    void setLinkHost(LinkHost* host) { linkHost_ = host ? host : &inlineLinkHost_; }
    // View timer 1: polls the open link.
    void pollLink();

    // The window's timer that moves a simulation on; without one a simulation runs whole at once,
    // pausing through the Delay port (without one set the pauses take no time).
    void setTicker(Ticker* ticker) { ticker_ = ticker; }
    void setDelay(Delay* delay) { simulation_.setDelay(delay); }
    Simulation& simulation() { return simulation_; }
    // True from the start of a simulation until it has ended.
    bool simulationInProgress() const { return simulation_.inProgress(); }
    // Stops a running simulation (commands that rebuild the drawing call it first): it ends at
    // the next tick.
    void stopSimulation() { simulation_.stop(); }
    // Ends a running simulation at once because the program is ending (a close accepted).
    void abandonSimulation() {
        if (ticker_) ticker_->stop();
        simulation_.abandon();
    }

private:
    void buildCommands();
    void afterModelChange();
    void pathOrderCommand();
    void language(bool chinese);
    void openRecent(std::size_t index);
    void loadRecentFiles();
    void saveRecentFiles();
    void setSimSpeed(SimSpeed speed);

    Ui& ui_;
    Workspace workspace_;  // the program state: the application holds the one value
    Session session_;
    CDezavaduvuView view_;
    OutputWindows outputWindows_;
    Simulation simulation_;
    CommandTable commands_;
    InlineJobRunner inlineRunner_;
    JobRunner* runner_ = &inlineRunner_;
    bool busy_ = false;
    bool held_ = false;
    bool lastImportOk_ = false;
    bool lastExportOk_ = false;
    InlineLinkHost inlineLinkHost_;
    LinkHost* linkHost_ = &inlineLinkHost_;
    Ticker* ticker_ = nullptr;
};

// The help pages installed with the program: the user guide (32808) and the pvn format
// reference (32852).
std::string helpPagePath(int command);

}  // namespace pv

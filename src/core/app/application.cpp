/*
 * Gives the program one object that owns the workspace, session, view, output windows and
 * simulation, and builds the command table that menus, keys and tool buttons run through.
 * buildCommands pairs each menu-resource item with a handler, enabled rule and checked rule, and
 * gives every row a blocked rule tied to busy(). run() is the single entry for commands: it
 * refuses while busy, stops a running simulation before commands that rebuild the model, then
 * calls the handler. Import and export run as jobs on a JobRunner, with busy_ set until the job's
 * onFinished runs. Recent files and the simulation speed are read from the settings store at
 * start-up and written back when a close is accepted.
 */
#include "app/application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/dialogs.h"
#include "base/runstate.h"
#include "base/settings.h"
#include "app/startup.h"
#include "document/formats.h"
#include "document/import.h"
#include "document/import_job.h"
#include "document/optimise.h"
#include "document/order_dialog.h"
#include "base/drawing_state.h"
#include "generate/binformat.h"
#include "generate/export.h"
#include "generate/export_job.h"
#include "generate/job_time.h"
#include "generate/settings_dialog.h"
#include "platform/settings_store.h"

namespace pv {

namespace {

// Largest value, in characters, asked of the settings store for one recent-file path.
constexpr std::size_t kRecentValueBuffer = 4096;

// The simulation speed in the settings store: "1", "4", "16" or "0" (to the end).
constexpr const char* kSimSpeedValue = "Plotvane_SimSpeed";

// Commands that rebuild the drawing model stop a running simulation before they run.
bool rebuildsModel(int id) {
    // Recent-file commands count too; with kCmdRecentFirst = 57616 the range runs from 57616 up to
    // 57616 + Session::kRecentFiles - 1.
    return id == kCmdNew || id == kCmdOpen || id == kCmdRedraw || id == kCmdImport ||
           (id >= kCmdRecentFirst &&
            id < kCmdRecentFirst + static_cast<int>(Session::kRecentFiles));
}

// Store names are 1-based: index 0 gives "Plotvane_Recent1", index 2 gives "Plotvane_Recent3".
std::string recentValueName(std::size_t i) {
    return "Plotvane_Recent" + std::to_string(i + 1);
}

// Only '/' is treated as a separator: "/home/u/plan.dxf" gives "plan.dxf", and a path with no
// slash comes back whole.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Command 32841 gives the key "IDD_MENU_32841".
std::string CommandRow::captionKey() const {
    return "IDD_MENU_" + std::to_string(id);
}

// A row with a captionOverride (the recent-file entries) never consults the text tables.
std::string CommandRow::caption(const TextState& texts) const {
    return captionOverride ? captionOverride() : lookupText(texts, captionKey());
}

// Linear search over all rows that returns the first row with the id, or null when no row has it.
CommandRow* CommandTable::find(int id) {
    for (CommandRow& r : rows_)
        if (r.id == id) return &r;
    return nullptr;
}

const CommandRow* CommandTable::find(int id) const {
    for (const CommandRow& r : rows_)
        if (r.id == id) return &r;
    return nullptr;
}

// An unknown id is ignored without error, and an empty `enabled` keeps the row's existing rule
// rather than clearing it.
void CommandTable::setHandler(int id, std::function<void()> handler,
                              std::function<bool()> enabled) {
    CommandRow* r = find(id);
    if (!r) return;
    r->handler = std::move(handler);
    if (enabled) r->enabled = std::move(enabled);
}

// A non-empty PLOTVANE_DOC_DIR environment variable overrides the built-in directory; kCmdPvnHelp
// picks the format page and any other number picks the user guide.
std::string helpPagePath(int command) {
    const char* env = std::getenv("PLOTVANE_DOC_DIR");
    const std::string dir = env && env[0] ? env : PLOTVANE_DOC_DIR;
    return dir + (command == kCmdPvnHelp ? "/pvn-format.html" : "/user-guide.html");
}

// The initialisers depend on each other (session_ on workspace_, view_ on session_.viewDoc,
// outputWindows_ on view_), which works because members are initialised in their declaration order
// in the class.
CDezavaduvuApp::CDezavaduvuApp(Ui& ui)
    : ui_(ui),
      session_(ui, workspace_),
      view_(session_.viewDoc, ui),
      outputWindows_(session_.viewDoc, ui,
                     [this] {
                         return Size{view_.width, view_.height};
                     }),
      simulation_(view_, ui) {
    // Passes the simulation's start and end on to the front end, if it set the hook.
    simulation_.runningChanged = [this](bool running) {
        if (hooks.simulationRunning) hooks.simulationRunning(running);
    };
    ui_.speakWith(&workspace_.settings, &workspace_.texts);
    // Lets the session clear the view's state when it redraws.
    session_.resetView = [this] { view_.resetForRedraw(); };
    buildCommands();
}

// Closes the controller link when the application object is destroyed.
CDezavaduvuApp::~CDezavaduvuApp() {
    closeLinkAtExit(workspace_.link);
}

void CDezavaduvuApp::pollLink() {
    pv::pollLink(workspace_, ui_, *linkHost_);
}

void CDezavaduvuApp::afterModelChange() {
    view_.drawingChanged();
    view_.repaint();
}

void CDezavaduvuApp::language(bool chinese) {
    LanguageChange c = runLanguageCommand(workspace_.settings, workspace_.texts, chinese, ui_,
                                          workspace_.link.linkStatusId);
    if (hooks.languageChanged) hooks.languageChanged(c);
    outputWindows_.languageChanged();
}

// Shares the same lock refusal as the optimise command; a locked image leaves the document and
// view untouched apart from the status message.
void CDezavaduvuApp::pathOrderCommand() {
    if (workspace_.run.locked) {
        ui_.setStatus(
            0, ui_.say("图像已锁定，不能进行此操作！", "The image has been locked, can't do this!"));
        return;
    }
    // Clears any pending drag offset before the dialog takes over the view.
    view_.dragX = view_.dragY = 0;
    CDezavaduvuDoc& doc = session_.viewDoc;
    COrder dialog(doc);
    // While the dialog is open, each change of its selection highlights the chosen paths in the
    // view and asks for a repaint.
    dialog.viewChanged = [this, &dialog] {
        view_.setOrderHighlight(dialog.highlighted());
        ui_.requestRepaint();
    };
    const bool ok = ui_.runDialog(dialog);
    // The highlight is cleared whatever the dialog's outcome.
    view_.setOrderHighlight(std::nullopt);
    if (ok && !dialog.orderText.empty()) {
        // Simulating is cleared before the new order is applied, and the model is refreshed only
        // when ApplyOrder reports success; otherwise only a repaint is requested.
        workspace_.run.simulating = false;
        if (ApplyOrder(doc, dialog.orderText, ui_)) {
            afterModelChange();
            return;
        }
    }
    ui_.requestRepaint();
}

void CDezavaduvuApp::buildCommands() {
    Session& s = session_;
    CDezavaduvuView& v = view_;
    // Used as the enabled rule of commands that must not run during a simulation.
    auto notSimulating = [this] { return !workspace_.run.simulating; };
    // While a link call is under way the other link commands wait for it.
    auto linkIdle = [this] { return !workspace_.link.busy; };

    // Handlers by command number; the rows themselves follow the menu resource.
    struct Handling {
        int id;
        std::function<void()> handler;
        std::function<bool()> enabled;
        std::function<bool()> checked;
    };
    // At most one entry per command number; a menu command with no entry here gets an empty
    // handler, and run() refuses it.
    const std::vector<Handling> handling = {
        {kCmdNew,
         [this, &s] {
             if (s.newDocument()) afterModelChange();
         },
         {},
         {}},
        {kCmdOpen,
         [this, &s] {
             if (s.open()) afterModelChange();
         },
         {},
         {}},
        {kCmdSave, [&s] { s.save(); }, {}, {}},
        {kCmdSaveAs, [&s] { s.saveAs(); }, {}, {}},
        {kCmdImport,
         [this, &s] {
             importCommand(s.viewDoc, ui_, [this] { view_.resetForImport(); });
             afterModelChange();
         },
         notSimulating,
         {}},
        {kCmdExport,
         [this] {
             // A cancelled file dialog gives an empty optional, and no export job starts.
             if (auto path = askExportFile(workspace_.exportState, ui_)) startExport(*path);
         },
         notSimulating,
         {}},
        {kCmdTableExport,
         [this, &s] { tableExportCommand(s.viewDoc, ui_, *linkHost_); },
         linkIdle,
         {}},
        {kCmdExit,
         [this] {
             if (closeRequest() && hooks.quit) hooks.quit();
         },
         {},
         {}},
        {kCmdConnect, [this] { connectCommand(workspace_, ui_, *linkHost_); },
         [this] { return connectEnabled(workspace_.link); }, {}},
        {kCmdDisconnect, [this] { disconnectCommand(workspace_, ui_, *linkHost_); },
         [this] { return disconnectEnabled(workspace_.link); }, {}},
        {kCmdDownload,
         [this, &s] {
             // The output window of the kind shows beside the kind dialog while it is open.
             DownloadWindows windows;
             windows.viewSize = [this] { return Size{view_.width, view_.height}; };
             // Only one output window kind is shown at a time: showing Bin hides Basic and the
             // reverse, then the shown kind's contents are refreshed.
             windows.show = [this](bool bin, const WindowPlace& p) {
                 const WindowRect place{p.x, p.y, p.width, p.height};
                 OutputWindows& w = outputWindows_;
                 w.show(bin ? OutputKind::Bin : OutputKind::Basic, place);
                 w.hide(bin ? OutputKind::Basic : OutputKind::Bin);
                 if (bin)
                     w.refreshBinWindow();
                 else
                     w.refreshBasicWindows();
             };
             windows.hideBoth = [this] {
                 outputWindows_.hide(OutputKind::Basic);
                 outputWindows_.hide(OutputKind::Bin);
             };
             downloadCommand(s.viewDoc, ui_, *linkHost_, &windows);
         },
         linkIdle,
         {}},
        {kCmdOriginCorner, [&v] { v.originAtCorner(); }, {}, {}},
        {kCmdOriginCentre, [&v] { v.originAtCentre(); }, {}, {}},
        {kCmdPan, [&v] { v.panCommand(); }, {}, {}},
        {kCmdZoomIn, [&v] { v.zoomIn(); }, {}, {}},
        {kCmdZoomOut, [&v] { v.zoomOut(); }, {}, {}},
        {kCmdFit, [&v] { v.fitToScreen(); }, {}, {}},
        {kCmdLock, [&v] { v.lockImage(); }, {}, {}},
        {kCmdUnlock, [&v] { v.unlockImage(); }, {}, {}},
        {kCmdRedraw,
         [this, &s] {
             s.redraw();
             afterModelChange();
         },
         [this] { return workspace_.run.redrawEnabled; },
         {}},
        {kCmdCurrentLayer, [&v] { v.showCurrentLayer(); }, {}, {}},
        {kCmdPreviousLayer, [&v] { v.showPreviousLayer(); }, [&v] { return !v.showAll; }, {}},
        {kCmdNextLayer, [&v] { v.showNextLayer(); }, [&v] { return !v.showAll; }, {}},
        {kCmdAllLayers, [&v] { v.showAllLayers(); }, {}, {}},
        {kCmdPathOrder,
         [this] { pathOrderCommand(); },
         [this] { return workspace_.import.groupCount != 0; },
         {}},
        {kCmdOptimiseOrder,
         [this, &s] {
             // Checked inside the handler rather than in the enabled rule, so the command stays
             // enabled and reports the lock on the status bar.
             if (workspace_.run.locked) {
                 ui_.setStatus(0, ui_.say("图像已锁定，不能进行此操作！",
                                      "The image has been locked, can't do this!"));
                 return;
             }
             optimiseCommand(s.viewDoc, ui_);
         },
         notSimulating,
         {}},
        {kCmdSettings,
         [this, &s] {
             // OK rewrites the drawing text; the run waits in its pause until the dialog ends.
             if (settingsCommand(s.viewDoc, ui_)) stopSimulation();
         },
         {},
         {}},
        {kCmdOriginDialog, [&v] { v.originDialog(); }, {}, {}},
        {kCmdBinFormats, [this] { setBinFormatCommand(workspace_, ui_); }, {}, {}},
        {kCmdFont, [this] { outputWindows_.fontCommand(); }, {}, {}},
        {kCmdSimulate,
         [this, &s] {
             // With a window's timer the run is moved on between the window's events; without
             // one (the tests, the image export) it runs whole through the Delay port.
             if (!ticker_) {
                 // A run with no ticker completes before the handler returns.
                 simulation_.run(s.viewDoc.groups);
                 return;
             }
             // When start refuses, no ticker is started.
             if (!simulation_.start(s.viewDoc.groups)) return;
             ticker_->start([this](int ms) {
                 // Each tick moves the run on by the elapsed milliseconds; the ticker stops itself
                 // once advance reports the run has ended.
                 if (!simulation_.advance(ms)) ticker_->stop();
             });
         },
         [this] {
             // Needs at least one imported group and no run already under way, by either flag.
             return workspace_.import.groupCount != 0 && !workspace_.run.simulating &&
                    !simulation_.inProgress();
         },
         {}},
        {kCmdSimSpeed1,
         [this] { setSimSpeed(SimSpeed::Normal); },
         {},
         [this] { return simulation_.speed == SimSpeed::Normal; }},
        {kCmdSimSpeed4,
         [this] { setSimSpeed(SimSpeed::Fast); },
         {},
         [this] { return simulation_.speed == SimSpeed::Fast; }},
        {kCmdSimSpeed16,
         [this] { setSimSpeed(SimSpeed::Faster); },
         {},
         [this] { return simulation_.speed == SimSpeed::Faster; }},
        {kCmdSimSpeedToEnd,
         [this] { setSimSpeed(SimSpeed::ToEnd); },
         {},
         [this] { return simulation_.speed == SimSpeed::ToEnd; }},
        {kCmdToolBar,
         [this, &v] {
             if (v.toggleToolBar() && hooks.showToolBar) hooks.showToolBar(v.toolBarShown);
         },
         {},
         [&v] { return v.toolBarShown; }},
        {kCmdStatusBar,
         [this, &v] {
             if (v.toggleStatusBar() && hooks.showStatusBar) hooks.showStatusBar(v.statusBarShown);
         },
         {},
         [&v] { return v.statusBarShown; }},
        {kCmdBasicWindow, [this] { outputWindows_.basicCommand(); }, {}, {}},
        {kCmdBinWindow, [this] { outputWindows_.binCommand(); }, {}, {}},
        {kCmdPicWindow, [this] { outputWindows_.picCommand(); }, {}, {}},
        {kCmdHelp,
         [this] {
             if (hooks.openHelp) hooks.openHelp(helpPagePath(kCmdHelp));
         },
         {},
         {}},
        {kCmdPvnHelp,
         [this] {
             if (hooks.openHelp) hooks.openHelp(helpPagePath(kCmdPvnHelp));
         },
         {},
         {}},
        {kCmdAbout,
         [this] {
             CAboutDlg about;
             ui_.runDialog(about);
         },
         {},
         {}},
        {kCmdChinese, [this] { language(true); }, {}, [this] { return workspace_.settings.chinese; }},
        {kCmdEnglish, [this] { language(false); }, {}, [this] { return !workspace_.settings.chinese; }},
    };

    // One counter per menu, advanced for every item including separators, so `item` is the 0-based
    // place counting separators.
    std::vector<int> itemOfMenu(kMenuCount, 0);
    const std::vector<int>& bar = toolBarCommands();
    // Tool-bar separators (command 0) are skipped when counting: with a bar of New, Open, 0, Save,
    // Save gets slot 2 and a command not on the bar gets -1.
    auto slotOf = [&bar](int id) {
        int slot = 0;
        for (int c : bar) {
            if (c == 0) continue;
            if (c == id) return slot;
            ++slot;
        }
        return -1;
    };
    for (const MenuItem& m : menuItems()) {
        const int item = itemOfMenu[static_cast<std::size_t>(m.position)]++;
        // Separators advance the counter above but get no row.
        if (m.command == 0) continue;
        CommandRow r;
        r.id = m.command;
        r.menu = m.position;
        r.item = item;
        r.shortcut = m.shortcut;
        r.toolBarSlot = slotOf(m.command);
        // The recent-file item expands into Session::kRecentFiles rows that share its menu place,
        // shortcut and tool-bar slot.
        if (m.command == kCmdRecentFirst) {
            // The recent-file list: 57616 holds its place (and its caption while the list is
            // empty); 57617..57619 follow it while files are listed.
            for (int k = 0; k < static_cast<int>(Session::kRecentFiles); ++k) {
                CommandRow e = r;
                e.id = kCmdRecentFirst + k;
                e.item = item;  // all at the list's place, in order
                const std::size_t index = static_cast<std::size_t>(k);
                // Each entry captures its index by value, so its rules and handler always look at
                // the current recent-file list.
                e.handler = [this, index] { openRecent(index); };
                // With index 2, the entry is enabled only while at least three files are listed;
                // the first entry stays visible even when the list is empty, but disabled.
                e.enabled = [this, index] { return index < session_.recentFiles.size(); };
                if (k > 0)
                    e.visible = [this, index] { return index < session_.recentFiles.size(); };
                e.captionOverride = [this, index] {
                    if (index >= session_.recentFiles.size())
                        return lookupText(workspace_.texts, "IDD_MENU_%d", kCmdRecentFirst);
                    // Entry 0 for "/data/plan.pvn" reads "1 plan.pvn".
                    return std::to_string(index + 1) + " " + baseName(session_.recentFiles[index]);
                };
                commands_.rows_.push_back(std::move(e));
            }
            continue;
        }
        // The whole table is scanned, so if two entries shared an id the later one would win.
        for (const Handling& sp : handling) {
            if (sp.id != m.command) continue;
            r.handler = sp.handler;
            r.enabled = sp.enabled;
            r.checked = sp.checked;
        }
        commands_.rows_.push_back(std::move(r));
    }
    // Every row, recent-file entries included, greys out while a job runs or the front end holds
    // the program.
    for (CommandRow& row : commands_.rows_) row.blocked = [this] { return busy(); };
}

// The busy check comes before the lookup, so nothing runs while a job or hold is active, even with
// a stale enabled state in the front end.
bool CDezavaduvuApp::run(int id) {
    if (busy()) return false;
    CommandRow* r = commands_.find(id);
    if (!r || !r->handler || !r->isEnabled()) return false;
    // The path order refuses while the image is locked; after an Unlock it rebuilds the drawing.
    if (rebuildsModel(id) || (id == kCmdPathOrder && !workspace_.run.locked)) stopSimulation();
    // Copy: a handler may replace rows (a language change does not, but a link may).
    auto handler = r->handler;
    handler();
    return true;
}

// An index past the list does nothing.
void CDezavaduvuApp::openRecent(std::size_t index) {
    if (index >= session_.recentFiles.size()) return;
    // Copied into a local so the argument does not refer into recentFiles while openFile runs.
    const std::string path = session_.recentFiles[index];
    if (session_.openFile(path)) afterModelChange();
    // The hook fires whether or not the open succeeded.
    if (hooks.recentFilesChanged) hooks.recentFilesChanged();
}

// A file of unknown format falls through to startImport, which shows the failure message.
bool CDezavaduvuApp::openOrImport(const std::string& path) {
    if (busy()) return false;
    const FileFormat* f = formatOfPath(path);
    stopSimulation();
    // Drawing files open directly and refresh the model only when the open succeeds.
    if (f && f->kind == FileFormat::Kind::Drawing) {
        const bool ok = session_.openFile(path);
        if (ok) afterModelChange();
        if (hooks.recentFilesChanged) hooks.recentFilesChanged();
        return ok;
    }
    // The view and run flags are reset before startImport decides whether to accept the file, so
    // they stay reset even when it refuses.
    view_.resetForImport();
    workspace_.run.simulating = false;
    workspace_.run.redrawEnabled = true;
    return startImport(path);
}

// The checks run in this order: format, special file, then the unit question for plot-unit
// formats, and only then the source path changes.
bool CDezavaduvuApp::startImport(const std::string& path) {
    if (busy()) return false;
    const FileFormat* f = formatOfPath(path);
    if (!f || f->kind != FileFormat::Kind::Import) {
        ui_.messageBox(ui_.say("打开文件失败", "Failed to open file"), Buttons::Ok);
        return false;
    }
    if (refuseSpecialFile(path, ui_)) return false;
    if (f->units == FileFormat::Units::PlotUnit) askPlotUnit(workspace_.settings, ui_);
    DrawingState& d = workspace_.drawing;
    // The previous source path is kept so a failed or unadopted import can restore it.
    std::string previous = d.sourcePath;
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    // Falls back to the path as given when it cannot be made absolute.
    d.sourcePath = ec ? path : full.string();

    auto job = std::make_shared<ImportJob>(session_.viewDoc, path, f->import, ui_);
    // The raw pointer lets onFinished ask the job for its result without keeping the job alive
    // through its own callback.
    ImportJob* raw = job.get();
    busy_ = true;
    view_.keepStatus = true;
    lastImportOk_ = false;
    ui_.setStatus(0, job->description);
    // busy_ is released only here, so every command stays blocked until the runner reports the job
    // adopted or not.
    job->onFinished = [this, raw, previous](bool adopted) {
        busy_ = false;
        view_.keepStatus = false;
        lastImportOk_ = adopted && raw->succeeded();
        // lastImportOk_ is true only if the result was adopted and the reading succeeded.
        if (!lastImportOk_) workspace_.drawing.sourcePath = previous;
        afterModelChange();
    };
    runner_->start(std::move(job));
    // A runner that works at once has finished by now; a threaded one reports later.
    return busy_ || lastImportOk_;
}

// Follows the same job pattern as startImport, including the meaning of the returned value.
bool CDezavaduvuApp::startExport(const std::string& path) {
    if (busy()) return false;
    auto job = std::make_shared<ExportJob>(session_.viewDoc, path, ui_);
    ExportJob* raw = job.get();
    busy_ = true;
    view_.keepStatus = true;
    lastExportOk_ = false;
    ui_.setStatus(0, job->description);
    job->onFinished = [this, raw](bool adopted) {
        busy_ = false;
        view_.keepStatus = false;
        // Success needs both adoption and an ExportResult::Written result.
        lastExportOk_ = adopted && raw->result() == ExportResult::Written;
        // A Basic program was generated (for a .bas or .csv file): tell how long it will run.
        const std::string& kind = workspace_.exportState.lastExportKind;
        // On failure, for a bin export, or with no Basic text, the status falls back to "Ready".
        if (lastExportOk_ && kind != "bin" && !session_.viewDoc.basicText.empty())
            ui_.setStatus(
                0, jobTimeText(ui_, estimateProgramTime(session_.viewDoc.basicText,
                                                       motionLimits(workspace_.settings))));
        else
            ui_.setStatus(0, ui_.say("就绪", "Ready"));
    };
    runner_->start(std::move(job));
    return busy_ || lastExportOk_;
}

// Settings are read before the recent files and the language, and the file argument is opened
// last.
bool CDezavaduvuApp::startUp(const std::string& fileArgument) {
    startUpSettings(workspace_.settings);
    loadRecentFiles();
    // The language comes first, so that opening the named file speaks it (its progress, its
    // messages).
    const Settings& st = workspace_.settings;
    // A settings store found on disk decides the language; otherwise Chinese is chosen only when
    // the system language is Chinese (PRC).
    const bool chinese = st.settingsFound ? st.chinese : systemLanguageId() == kLanguageChinesePrc;
    language(chinese);
    bool ok = true;
    if (!fileArgument.empty()) ok = openOrImport(fileArgument);
    return ok;
}

// The recent files and speed are written only after closeFrame accepts, so a cancelled close
// writes nothing.
bool CDezavaduvuApp::closeRequest() {
    // A running job holds a copy of the drawing: the program stays until it has been adopted or
    // cancelled.
    if (busy()) return false;
    if (!session_.closeFrame()) return false;
    saveRecentFiles();
    return true;
}

// Has no effect on a simulation; it only answers the front end and explains the refusal.
bool CDezavaduvuApp::windowChangeAllowed() {
    if (!workspace_.run.simulating) return true;
    ui_.setStatus(0, ui_.say("模拟加工过程中不能进行该操作，可按ESC键退出...",
                         "The operation can not be carried out in the simulation process, and "
                         "the ESC key can exit..."));
    return false;
}

// The list is cleared first, so an unreadable store leaves it empty rather than keeping stale
// entries.
void CDezavaduvuApp::loadRecentFiles() {
    SettingsStore store(settingsStorePath());
    session_.recentFiles.clear();
    if (!store.openForReading()) return;
    for (std::size_t i = 0; i < Session::kRecentFiles; ++i) {
        auto v = store.read(recentValueName(i), kRecentValueBuffer);
        // Missing or empty values are skipped, so listed files close up in order without gaps.
        if (v && !v->empty()) session_.recentFiles.push_back(*v);
    }
    // The speed is changed only when the value exists, with reads limited to 16 characters.
    if (auto v = store.read(kSimSpeedValue, 16)) simulation_.speed = simSpeedFromText(*v);
}

void CDezavaduvuApp::setSimSpeed(SimSpeed speed) {
    // Also for a run under way: its next pause has the new length.
    simulation_.speed = speed;
}

// Failing to open the store for writing silently skips saving.
void CDezavaduvuApp::saveRecentFiles() {
    SettingsStore store(settingsStorePath());
    if (!store.openForWriting()) return;
    for (std::size_t i = 0; i < Session::kRecentFiles; ++i)
        store.write(recentValueName(i),
                    i < session_.recentFiles.size() ? session_.recentFiles[i] : std::string());
    // Written after the recent files and before the single commit, so all the values are stored
    // together.
    store.write(kSimSpeedValue, simSpeedText(simulation_.speed));
    store.commit();
}

}  // namespace pv

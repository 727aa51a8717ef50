// The program's link to the controller: Connect, Disconnect and the poll of the open link, the
// download of the drawing (QBX, QRJ, BIN) and the export of a curve into the controller's Table.
//
// Every command is split the same way: the user-interface part (checks, dialogs, generation,
// local files) runs where the command is called; the library calls go to the LinkHost as work
// that takes its inputs by value and returns a code; the result is then handled on the
// user-interface thread. The front end's LinkHost runs the work on a worker thread while the
// window shows that it is busy; the default host runs it at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/workspace.h"
#include "document/doc.h"
#include "base/ports.h"

namespace pv {

// What a piece of link work does, so that the front end can say so while it runs.
enum class LinkActivity {
    Search,    // asking the listed addresses for controllers
    Open,      // opening the link
    Poll,      // the timer's question whether the link is alive
    Download,  // a program, a QRJ file or a flash block on its way
    Table,     // Table values on their way
};

// The status text of an activity in the language in force ("正在下载到控制器...").
std::string linkActivityText(LinkActivity what, const Ui& ui);
// Whether the activity sends data whose progress is reported.
inline bool isTransfer(LinkActivity what) {
    return what == LinkActivity::Download || what == LinkActivity::Table;
}

// What a link command asks of the front end beyond the Ui port.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    // Runs `work` away from the user-interface thread, then `done` with its result on it.
    virtual void run(LinkActivity what, std::function<int()> work,
                     std::function<void(int)> done) = 0;
    // The view's timer 1: calls pollLink every `ms` milliseconds until stopped.
    virtual void startPollTimer(int ms) = 0;
    virtual void stopPollTimer() = 0;
    // Progress of a long transfer, called from the thread that runs the work: bytes sent and the
    // total. A front end hands it over to its user-interface thread.
    virtual void progress(std::uint64_t done, std::uint64_t total) {
        (void)done;
        (void)total;
    }
};

// Runs the work at once on the calling thread; the timer only records its state (the command
// line and the tests drive the poll themselves).
class InlineLinkHost : public LinkHost {
public:
    void run(LinkActivity, std::function<int()> work, std::function<void(int)> done) override {
        int r = work();
        done(r);
    }
    void startPollTimer(int ms) override { timerMs = ms; }
    void stopPollTimer() override { timerMs = 0; }
    int timerMs = 0;  // 0 while stopped
};


// The addresses a search asks: the settings value "Plotvane_SearchList" (space separated),
// default "127.0.0.1".
std::string storedSearchList();

// Cuts a search text into at most 20 entries: tokens of at most 255 characters separated by
// spaces and tabs.
std::vector<std::string> splitSearchText(const std::string& text);

// The link commands. Each refuses to start while another link call is under way.
void connectCommand(Workspace& ws, Ui& ui, LinkHost& host);     // 32820
void disconnectCommand(Workspace& ws, Ui& ui, LinkHost& host);  // 32821
void pollLink(Workspace& ws, Ui& ui, LinkHost& host);           // view timer 1
struct DownloadWindows;
void downloadCommand(CDezavaduvuDoc& doc, Ui& ui, LinkHost& host,
                     const DownloadWindows* windows = nullptr);        // 32822
void tableExportCommand(CDezavaduvuDoc& doc, Ui& ui, LinkHost& host);  // 32886

bool connectEnabled(const LinkState& ls);     // only while not linked
bool disconnectEnabled(const LinkState& ls);  // only while linked

// The view's destruction: closes an open link.
void closeLinkAtExit(LinkState& ls);

// ---- Download, step by step (the command line runs the same steps) ----

// A window's place in pixels, relative to the top left of the view's client area.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The output windows while CSend is open (the desktop program has them; the command line not).
// The Basic code window shows when the dialog opens and for QBX and QRJ, the Bin data window for
// BIN; both are hidden when it closes.
struct DownloadWindows {
    std::function<Size()> viewSize;  // the view's client size
    // Shows the Bin data window (`bin`) or the Basic code window at `place`, fills it anew and
    // hides the other one.
    std::function<void(bool bin, const WindowPlace& place)> show;
    std::function<void()> hideBoth;
};

// Where the download puts the window of a kind in a view of `view` size: the Basic code window
// 50 pixels from the left, the Bin data window 50 from the right; both at a quarter of the
// height, a quarter of the width wide and two thirds of the height high (whole pixels).
WindowPlace downloadWindowPlace(bool bin, Size view);

enum class DownloadKind { Qbx, Qrj, Bin };

struct DownloadJob {
    DownloadKind kind = DownloadKind::Qbx;
    std::uintptr_t handle = 0;
    std::string path;         // the local Basic or QRJ file
    std::string storeName;    // QRJ: the name in the controller
    int block = 1;            // BIN: the flash block
    std::vector<float> data;  // BIN: the Bin image
};

// Result codes of a kind besides the library's: a cancel (no message) and nothing to send.
inline constexpr int kDownloadCancelled = -1;
inline constexpr int kNothingToSend = 2032;

// The user-interface part of a kind: generation, the save dialog and the local file, the name or
// block dialog. Returns the job, or nothing with `code` set: kDownloadCancelled (a cancelled
// dialog or a failed local write, the user has been told what there is to tell) or
// kNothingToSend ("无内容，下载失败！" has been shown when it applies).
std::optional<DownloadJob> prepareDownload(CDezavaduvuDoc& doc, DownloadKind kind, Ui& ui,
                                           int& code);
// The library part: QBX makes the project and its package beside the Basic file and downloads
// the Basic file; QRJ stores the file under its name; BIN writes the flash block.
int performDownload(const DownloadJob& job);
// The messages of a result: "成功!" / "Successful!", the code in decimal, nothing for a cancel.
void reportDownload(int code, Ui& ui);

// ---- Table export, step by step ----

struct TableJob {
    std::uintptr_t handle = 0;
    int start = 0;
    std::vector<float> values;  // `count` values
};

// Checks, the group's lengths, the CSendToTable dialog (run through `ui`), the refusals of
// input the sampling cannot take, the points and their sampling.
std::optional<TableJob> prepareTableExport(CDezavaduvuDoc& doc, Ui& ui);
int performTableExport(const TableJob& job);
// "成功！" / "success!" or the code in decimal.
void reportTableExport(int code, Ui& ui);

}  // namespace pv

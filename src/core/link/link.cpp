/*
 * Drives the controller link: searching and connecting, polling the open link, downloading Basic,
 * qrj or flash data, and exporting a spline to the controller's Table. Every controller call goes
 * through runLinkWork, which sets LinkState::busy, hands the work to LinkHost::run and clears the
 * flag before the completion runs, so other commands and the poll return early meanwhile. Download
 * and Table export are split into a prepare step (dialogs and data), a perform step (the
 * controller call, run as link work) and a report step (a message box with the result code). The
 * poll acts on its result only if the handle it started with is still current.
 */
#include "link/link.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/workspace.h"
#include "controller/link.h"
#include "document/model.h"
#include "base/drawing_state.h"
#include "generate/basic.h"
#include "generate/bindata.h"
#include "generate/binlisting.h"
#include "generate/export.h"
#include "generate/inputs.h"
#include "generate/split.h"
#include "link/dialogs.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"

namespace pv {

namespace {

// Result codes are shown to the user as plain decimal text.
std::string decimal(int code) {
    return std::to_string(code);
}

std::string linkLostText(const Ui& ui) {
    return ui.say("链接已断开", "The link is disconnected");
}

// Runs link work with the busy flag set, so that other link commands and the poll wait.
void runLinkWork(LinkState& ls, LinkHost& host, LinkActivity what, std::function<int()> work,
                 std::function<void(int)> done) {
    // The flag is set before host.run, so a command issued while the work is pending already sees
    // the link as busy.
    ls.busy = true;
    // The link in use when the work starts is the one a transfer goes over.
    auto reporting = [&host, handle = ls.linkHandle, work = std::move(work)] {
        // The progress callback is installed only for a nonzero handle and removed after the work,
        // so later calls on that handle report no progress.
        if (handle)
            controller::setTransferProgress(handle, [&host](std::uint64_t sent,
                                                            std::uint64_t total) {
                host.progress(sent, total);
            });
        int r = work();
        if (handle) controller::setTransferProgress(handle, {});
        return r;
    };
    // The flag is cleared before done runs, so done may start further link work, as the search
    // completion in connectCommand does.
    host.run(what, std::move(reporting), [&ls, done = std::move(done)](int r) {
        ls.busy = false;
        done(r);
    });
}

}  // namespace

// Gives the caption for each kind of link work. A value outside the switch yields an empty string.
std::string linkActivityText(LinkActivity what, const Ui& ui) {
    switch (what) {
        case LinkActivity::Search:
            return ui.say("正在查找控制器...", "Searching for controllers...");
        case LinkActivity::Open:
            return ui.say("正在连接控制器...", "Connecting to the controller...");
        case LinkActivity::Poll:
            return ui.say("正在检查连接...", "Checking the link...");
        case LinkActivity::Download:
            return ui.say("正在下载到控制器...", "Downloading to the controller...");
        case LinkActivity::Table:
            return ui.say("正在导出到Table...", "Exporting to the Table...");
    }
    return {};
}

// Falls back to the loopback address when the store cannot be opened, the entry is missing, or it
// holds only spaces and tabs.
std::string storedSearchList() {
    SettingsStore store(settingsStorePath());
    if (store.openForReading()) {
        if (auto v = store.read("Plotvane_SearchList", 4096)) {
            if (v->find_first_not_of(" \t") != std::string::npos) return *v;
        }
    }
    return "127.0.0.1";
}

// Splits the search result into address tokens separated by spaces and tabs. For example, "a\tb c"
// gives three entries.
std::vector<std::string> splitSearchText(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    // At most 20 entries are kept, and anything further in the text is ignored.
    while (out.size() < 20) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::size_t end = i;
        // A token ends at any whitespace or after 255 characters.
        while (end < text.size() && end - i < 255 &&
               !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        out.push_back(text.substr(i, end - i));
        i = end;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;  // rest of a long token
    }
    return out;
}

// Connecting needs no open link and no link work under way.
bool connectEnabled(const LinkState& ls) {
    return ls.linkHandle == 0 && !ls.busy;
}
// Disconnecting needs only an open link, so it stays available during a transfer and its close
// ends that transfer.
bool disconnectEnabled(const LinkState& ls) {
    return ls.linkHandle != 0;
}

// Searches as link work, then offers the loopback address plus each found address in the Connect
// dialog, and opens the chosen address as further link work.
void connectCommand(Workspace& ws, Ui& ui, LinkHost& host) {
    if (ws.link.busy) return;
    controller::setSearchList(storedSearchList());
    // This string is shared by both lambdas: the search work writes into it and the completion
    // reads it afterwards.
    auto found = std::make_shared<std::string>();
    runLinkWork(ws.link, host, LinkActivity::Search,
        [found] {
            std::vector<char> buf(10240, '\0');
            int r = Tarn_SearchEthlist(buf.data(), int(buf.size()), 100);
            // Only a zero result copies the buffer out, so a failed search leaves found empty.
            if (r == 0) *found = buf.data();
            return r;
        },
        [found, &ws, &ui, &host](int searchResult) {
            Connect dlg;
            // Loopback is always offered first, even when the search fails.
            dlg.addresses.push_back("127.0.0.1");
            if (searchResult == 0)
                for (auto& e : splitSearchText(*found)) dlg.addresses.push_back(e);
            if (!ui.runDialog(dlg)) return;
            LinkState& ls = ws.link;
            // Any link already open is closed before the new one is opened, so the handle is 0
            // even if the open then fails.
            if (ls.linkHandle != 0) {
                Tarn_Close(ls.linkHandle);
                ls.linkHandle = 0;
            }
            ls.controllerIp = dlg.address;
            // The open writes the new handle here. It reaches LinkState only on success, so a
            // failed open leaves linkHandle at 0.
            auto handle = std::make_shared<std::uintptr_t>(0);
            runLinkWork(ws.link, host, LinkActivity::Open,
                [ip = dlg.address, handle] { return Tarn_OpenEth(ip.c_str(), handle.get()); },
                [handle, &ws, &ui, &host](int r) {
                    LinkState& s = ws.link;
                    if (r != 0) {
                        s.linkHandle = 0;
                        char text[64];
                        // The result code is appended to the text: a result of 5 shows "Link
                        // failure!5".
                        std::snprintf(text, sizeof text, ui.say("链接失败!%d", "Link failure!%d"), r);
                        ui.messageBox(text, Buttons::Ok);
                        return;
                    }
                    s.linkHandle = *handle;
                    s.linkStatusId = 0;
                    // The poll timer starts only after a successful open.
                    host.startPollTimer(1000);
                });
        });
}

void disconnectCommand(Workspace& ws, Ui& ui, LinkHost& host) {
    LinkState& s = ws.link;
    if (s.linkHandle == 0) return;
    // The poll is stopped first, so no new poll starts against the handle being closed.
    host.stopPollTimer();
    // Closing also ends a call still under way on the link.
    Tarn_Close(s.linkHandle);
    s.linkHandle = 0;
    ui.setStatus(1, ui.say("未连接", "Disconnected"));
    s.linkStatusId = 601;
}

void pollLink(Workspace& ws, Ui& ui, LinkHost& host) {
    LinkState& s = ws.link;
    if (s.busy) return;  // a transfer is under way: not a lost link
    // The handle is captured so that the completion can tell whether the link changed while the
    // state call ran.
    const std::uintptr_t polled = s.linkHandle;
    runLinkWork(ws.link, host, LinkActivity::Poll,
        [polled] {
            unsigned char state = 0;
            return RVC_GetState(polled, &state);
        },
        [polled, &ws, &ui, &host](int r) {
            LinkState& ls = ws.link;
            if (ls.linkHandle != polled) return;  // connected or disconnected meanwhile
            // A busy result is not taken as a lost link, and the timer keeps running.
            if (r == controller::kBusy) return;
            // Success only refreshes the status text with the stored controller address.
            if (r == 0 && ls.linkHandle != 0) {
                char text[512];
                std::snprintf(text, sizeof text, ui.say("已连接至%s", "Connected to %s"),
                              ls.controllerIp.c_str());
                ui.setStatus(1, text);
                return;
            }
            // Any other result closes the link if it is still open, stops the timer and reports
            // the loss in a box and in the status bar. A successful poll of handle 0 also ends up
            // here.
            if (r != 0 && ls.linkHandle != 0) {
                Tarn_Close(ls.linkHandle);
                ls.linkHandle = 0;
            }
            host.stopPollTimer();
            ui.messageBox(linkLostText(ui), Buttons::Ok);
            ui.setStatus(1, linkLostText(ui));
        });
}

// Closes any open link without touching the poll timer or the busy flag.
void closeLinkAtExit(LinkState& s) {
    if (s.linkHandle != 0) Tarn_Close(s.linkHandle);
    s.linkHandle = 0;
}

// ---- Download ----

namespace {

// Fills the file counter into the pattern: "qrjFile%d" with counter 3 gives "qrjFile3".
std::string proposed(const LinkState& ls, const char* pattern) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, ls.fileCounter);
    return buf;
}

// Asks for the local file and writes the text into it. False when the dialog was cancelled or
// the file could not be written (the user has been told then).
bool saveText(LinkState& ls, const std::string& text, bool qrj, Ui& ui, std::string& path) {
    FileDialog fd;
    fd.save = true;
    fd.defaultExt = qrj ? "qrj" : "bas";
    fd.proposedName = proposed(ls, qrj ? "qrjFile%d" : "BasicFile%d");
    fd.filter = qrj ? ui.say("qrj 文件(*.qrj)|*.qrj|", "qrj File(*.qrj)|*.qrj|")
                    : ui.say("Basic 文件(*.bas)|*.bas|", "Basic File(*.bas)|*.bas|");
    fd.overwritePrompt = true;
    auto chosen = ui.fileDialog(fd);
    if (!chosen) return false;
    // The counter advances as soon as a name is chosen, even if writing then fails, so the next
    // proposal differs.
    ++ls.fileCounter;
    path = *chosen;
    if (!writeFileAtomically(path, textFileBytes(text))) {
        ui.messageBox(ui.say("导出文件失败！", "Export file failed!"), Buttons::Ok);
        return false;
    }
    return true;
}

}  // namespace

// Gathers everything a download needs before any link work starts, and reports through code. code
// is kNothingToSend when there is no content; otherwise it keeps kDownloadCancelled for a
// cancelled dialog or refused entry, and reportDownload stays silent for that value.
std::optional<DownloadJob> prepareDownload(CDezavaduvuDoc& doc, DownloadKind kind, Ui& ui,
                                           int& code) {
    Workspace& ws = doc.ws;
    DownloadJob job;
    job.kind = kind;
    // The handle is taken now, and the job later runs on this handle.
    job.handle = ws.link.linkHandle;
    code = kDownloadCancelled;
    const char* noContent = ui.say("无内容，下载失败！", "No content, failed download!");
    if (kind == DownloadKind::Bin) {
        const BinInputs in = binInputsInForce(ws);
        listBinInForce(doc, in, ui);
        if (!buildBinDataInForce(doc, in, ui) || doc.binData.empty()) {
            // Without imported groups no box is shown, but the code is set either way.
            if (ws.import.groupCount != 0) ui.messageBox(noContent, Buttons::Ok);
            code = kNothingToSend;
            return std::nullopt;
        }
        CChangeNum dlg;
        dlg.blockNumber = 1;
        dlg.blockText = "1";
        // Cancelling the block dialog leaves code at kDownloadCancelled.
        if (!ui.runDialog(dlg)) return std::nullopt;
        // The dialog checks its entry before it closes; a front end that did not is answered here.
        const std::string wrong = dlg.check(ui);
        if (!wrong.empty()) {
            ui.messageBox(wrong, Buttons::Ok);
            return std::nullopt;
        }
        job.block = dlg.blockNumber;
        job.data = doc.binData;
        return job;
    }
    const std::string text = GenerateBasic(doc, basicInputsInForce(ws), ui);
    if (text.empty()) {
        ui.messageBox(noContent, Buttons::Ok);
        code = kNothingToSend;
        return std::nullopt;
    }
    if (!saveText(ws.link, text, kind == DownloadKind::Qrj, ui, job.path)) return std::nullopt;
    // For qrj the proposed controller name is the saved file's title. If the user empties the name
    // the download stops, though the empty name is still stored in LinkState.
    if (kind == DownloadKind::Qrj) {
        ws.link.qrjName = fileTitle(job.path);
        CQrjNameDlg dlg;
        dlg.qrjName = ws.link.qrjName;
        if (!ui.runDialog(dlg)) return std::nullopt;
        ws.link.qrjName = dlg.qrjName;
        if (dlg.qrjName.empty()) return std::nullopt;
        job.storeName = dlg.qrjName;
    }
    return job;
}

// Called as link work. It returns the first nonzero controller result, or else the result of the
// final call.
int performDownload(const DownloadJob& job) {
    switch (job.kind) {
        case DownloadKind::Qbx: {
            std::vector<char> record(40960, '\0');
            char projectName[64] = {};
            if (int r = RVC_MakeOneFileVrt(record.data(), projectName, job.path.c_str())) return r;
            // The package name is the project name the first call filled in, followed by the file
            // title and ".qbx".
            const std::string package = std::string(projectName) + fileTitle(job.path) + ".qbx";
            if (int r = RVC_MakeQbx2(record.data(), projectName, package.c_str(), 0, 0)) return r;
            return Tarn_BasDown(job.handle, job.path.c_str(), 0);
        }
        case DownloadKind::Qrj:
            return RVC_Down3File(job.handle, job.path.c_str(), job.storeName.c_str());
        case DownloadKind::Bin:
            return Tarn_FlashWritef(job.handle, job.block, int(job.data.size()), job.data.data());
    }
    // Reached only for a kind outside the enum.
    return controller::kBadArgument;
}

void reportDownload(int code, Ui& ui) {
    if (code == kDownloadCancelled) return;
    if (code == 0)
        ui.messageBox(ui.say("成功!", "Successful!"), Buttons::Ok);
    else
        ui.messageBox(decimal(code), Buttons::Ok);
}

// The window is a quarter of the view wide, two thirds high (integer division first) and a quarter
// down. Basic sits at x 50; bin sits at the right with a 50 margin. An 800×600 view gives width
// 200, height 400, y 150, and x 50 or 550.
WindowPlace downloadWindowPlace(bool bin, Size view) {
    const int W = view.width, H = view.height;
    WindowPlace p;
    p.width = int(W * 0.25);
    p.x = bin ? int(W - W * 0.25 - 50) : 50;
    p.y = int(H * 0.25);
    p.height = H / 3 * 2;
    return p;
}

void downloadCommand(CDezavaduvuDoc& doc, Ui& ui, LinkHost& host, const DownloadWindows* windows) {
    Workspace& ws = doc.ws;
    if (ws.link.busy) return;
    if (ws.link.linkHandle == 0) {
        ui.messageBox(linkLostText(ui), Buttons::Ok);
        return;
    }
    if (ws.run.simulating) {
        ui.messageBox(ui.say("正在模拟加工，不能进行此操作！",
                          "This operation is being simulated and processed!"),
                      Buttons::Ok);
        return;
    }
    CSend send;
    if (windows && windows->show) {
        // The windows follow the kind while the dialog is open, the Basic one first.
        auto place = [windows](int radio) {
            const bool bin = radio == CSend::kBinId;
            const Size view = windows->viewSize ? windows->viewSize() : Size{};
            windows->show(bin, downloadWindowPlace(bin, view));
        };
        // The Basic window is shown before the dialog runs, because the dialog opens with QBX
        // chosen.
        place(CSend::kQbxId);
        send.chosen = place;
    }
    const bool confirmed = ui.runDialog(send);
    // Cleared after the dialog so that no later radio change reaches the windows.
    send.chosen = {};
    if (windows && windows->hideBoth) windows->hideBoth();
    if (!confirmed) return;
    // Bin is checked first, then qrj, and QBX is used otherwise. choose keeps exactly one flag
    // set.
    const DownloadKind kind = send.isBin   ? DownloadKind::Bin
                              : send.isQrj ? DownloadKind::Qrj
                                           : DownloadKind::Qbx;
    int code = 0;
    auto job = prepareDownload(doc, kind, ui, code);
    if (!job) {
        // A nothing-to-send code is shown as a number, while a cancelled one shows nothing.
        reportDownload(code, ui);
        return;
    }
    // The job is moved into the work lambda, which owns it from then on.
    runLinkWork(ws.link, host, LinkActivity::Download, [j = std::move(*job)] { return performDownload(j); },
        [&ui](int r) { reportDownload(r, ui); });
}

// ---- Table export ----

namespace {

struct TablePoint {
    double x = 0, y = 0;
};

// A chain of split pieces, given back to the library when it goes.
struct SegChain {
    Seg* first = Plotvane_NewSeg();
    ~SegChain() { Plotvane_DeleteChain(first); }
};

// The program points of the current layer's figure, from the coordinates and split settings
// the caller hands in.
std::vector<TablePoint> buildTablePoints(CDezavaduvuDoc& doc, const ProgramCoords& coords,
                                         SplitSettings st) {
    std::vector<TablePoint> pts;
    if (!doc.groups) return pts;
    const AxisSigns sg = coords.signs;
    const double ox = coords.offsetX, oy = coords.offsetY;
    // Each point is mirrored by the axis signs and then shifted: x 5 with sx -1 and offsetX 10
    // gives 5.
    auto add = [&](double x, double y) { pts.push_back({ox + sg.sx * x, oy + sg.sy * y}); };
    // A zero precision becomes 0.01, so the split functions never receive 0.
    if (st.precision == 0) st.precision = 0.01f;
    VectGroup* current = doc.groups;
    // Visits the groups after the first in list order, then the first one last. A lone group is
    // visited once.
    VectGroup* g = current->next ? current->next : current;
    for (;;) {
        if (Vect* w = g->vects) {
            if (Seg* s = w->segs) {
                // Each group first adds one point from its first figure. For a line this is the
                // start of its first segment when the figure is cut, otherwise its end; for a
                // Bezier it is the start.
                if (w->type == VECT_LINE) {
                    if (w->pathFlag == PATH_CUT)
                        add(s->startX, s->startY);
                    else
                        add(s->endX, s->endY);
                } else if (w->type == VECT_BEZIER) {
                    add(s->startX, s->startY);
                }
            }
            // Then each line or Bezier member is split with the split settings, and the end of
            // every piece is added. A member whose split fails adds nothing.
            forEachMember(w, [&](Vect& v) {
                if (v.type != VECT_LINE && v.type != VECT_BEZIER) return;
                SegChain chain;
                int r = v.type == VECT_LINE ? SimplifyPolyline(chain.first, &v, st)
                                            : FlattenBezier(st, &v, chain.first);
                if (r != 0) return;
                forEachMember(chain.first, [&](const Seg& p) { add(p.endX, p.endY); });
            });
        }
        if (g == current) break;
        g = g->next ? g->next : current;
    }
    return pts;
}

}  // namespace

// Checks the link and the figure, sums the lengths of the cut segments per axis, and runs the
// dialog. It then validates the entries and resamples the figure into follow-axis values at equal
// steps along the lead axis.
std::optional<TableJob> prepareTableExport(CDezavaduvuDoc& doc, Ui& ui) {
    Workspace& ws = doc.ws;
    LinkState& ls = ws.link;
    if (ls.linkHandle == 0) {
        ui.messageBox(linkLostText(ui), Buttons::Ok);
        return std::nullopt;
    }
    // The lengths are reset on every call, before any check, so a refused attempt leaves them at
    // 0.
    ls.splineLengthX = ls.splineLengthY = 0;
    if (ws.import.groupCount == 0 || !doc.groups) {
        ui.messageBox(
            ui.say("请导入图形后再进行此操作！", "Please import the graphics and do this again!"),
            Buttons::Ok);
        return std::nullopt;
    }
    VectGroup* g = doc.groups;
    Vect* v = g->vects;
    // Only a first figure that is a line or Bezier, with a Plotvane_ItemGetListNum count of at
    // most 2, is accepted.
    if (!v || (v->type != VECT_LINE && v->type != VECT_BEZIER) || Plotvane_ItemGetListNum(v) > 2) {
        ui.messageBox(ui.say("图形不为单条样条或贝塞尔曲线",
                          "The graph is not a single spline or Bessel curve."),
                      Buttons::Ok);
        return std::nullopt;
    }
    // Each cut segment adds its absolute X and Y extents: a segment from (0,0) to (3,4) adds 3 to
    // X and 4 to Y.
    walkRing(g->vects, [&](Vect& f) {
        if (f.pathFlag != PATH_CUT || !f.segs) return;
        forEachMember(f.segs, [&](const Seg& s) {
            ls.splineLengthX += std::fabs(s.endX - s.startX);
            ls.splineLengthY += std::fabs(s.endY - s.startY);
        });
    });

    CSendToTable dlg;
    dlg.chinese = ui.chinese();
    dlg.open(ls.splineLengthX, ls.splineLengthY);
    if (!ui.runDialog(dlg)) return std::nullopt;
    dlg.accept();

    const int start = std::atoi(dlg.startText.c_str());
    const int count = std::atoi(dlg.lengthText.c_str());
    // Any caption other than the absolute one counts as relative, in either language.
    const bool relative = dlg.motionText != "绝对运动" && dlg.motionText != "Absolute motion";
    const double N = std::strtod(dlg.splitText.c_str(), nullptr);
    const bool leadX = dlg.axisText == "X轴" || dlg.axisText == "X axis";
    const bool byCount = dlg.byCount;

    // Input the walk cannot take is refused before anything is built.
    int tableSize = 0;
    // When the controller cannot report its size, 500000 entries are assumed.
    if (RVC_GetTableSize(ls.linkHandle, &tableSize) != 0) tableSize = 500000;
    // The sum is widened so that a large start plus count cannot overflow. Start 499990 with count
    // 20 exceeds 500000 and is refused.
    if (start < 0 || count < 0 || std::int64_t(start) + count > tableSize) {
        char text[256];
        std::snprintf(text, sizeof text,
                      ui.say("Table起始位置和导入长度必须在控制器的Table之内（0 到 %d）！",
                          "The Table start and length must lie inside the controller's Table "
                          "(0 to %d)!"),
                      tableSize - 1);
        ui.messageBox(text, Buttons::Ok);
        return std::nullopt;
    }
    // A Y lead leaves its last entry for the end value (see limit), so it needs one entry more.
    if (count < (leadX ? 2 : 3)) {
        ui.messageBox(ui.say("导入长度至少为 2（X轴）或 3（Y轴）！",
                          "The number of entries must be at least 2 (X axis) or 3 (Y axis)!"),
                      Buttons::Ok);
        return std::nullopt;
    }
    const double length = leadX ? ls.splineLengthX : ls.splineLengthY;
    // By count, the lead length is divided by N: length 50 and N 100 give 0.5. By length, N itself
    // is the step.
    double step = byCount ? length / N : N;
    // For a Y lead the step is first rounded to float precision.
    if (!leadX) step = double(float(step));
    // Zero, negative, NaN and infinite steps are refused. N of 0 by count gives infinity or NaN
    // and ends up here.
    if (!(step > 0) || !std::isfinite(step)) {
        ui.messageBox(ui.say("分割后每段的长度必须是大于 0 的数！",
                          "The pieces must have a length greater than 0!"),
                      Buttons::Ok);
        return std::nullopt;
    }

    const std::vector<TablePoint> P =
        buildTablePoints(doc, programCoordsInForce(ws), currentSplitSettings(ws.settings));
    if (P.empty()) return std::nullopt;
    auto lead = [&](const TablePoint& p) { return leadX ? p.x : p.y; };
    auto follow = [&](const TablePoint& p) { return leadX ? p.y : p.x; };
    // L holds the lead values and F the follow values. Only F goes into the job, and all count
    // entries of it are sent.
    std::vector<float> L(std::size_t(count), 0.0f), F(std::size_t(count), 0.0f);
    L[0] = float(lead(P[0]));
    F[0] = float(follow(P[0]));
    std::size_t i = 1;
    double lastL = L[0], lastF = F[0];
    // With an X lead the walk may fill every entry; with a Y lead it stops one entry short.
    const std::size_t limit = leadX ? std::size_t(count) : std::size_t(count) - 1;
    // Writes the figure's last follow value into the next entry, taken as a difference from the
    // last written value when relative.
    auto endValue = [&] {
        F[i] = float(relative ? follow(P.back()) - lastF : follow(P.back()));
        ++i;
    };
    bool ended = false;
    for (std::size_t k = 1; k < P.size() && !ended; ++k) {
        const TablePoint& p = P[k];
        const TablePoint& q = P[k - 1];
        // Whenever the lead has moved at least one step from the last written lead value, the next
        // entry goes one step further in the direction of the move, with its follow value
        // interpolated linearly between q and p. With q=(0,0), p=(2,4) and step 0.5, the entries
        // get lead 0.5, 1, 1.5, 2 and follow 1, 2, 3, 4.
        while (std::fabs(lead(p) - lastL) >= step) {
            L[i] = float(lead(p) >= lead(q) ? double(L[i - 1]) + step : double(L[i - 1]) - step);
            // A move along the follow axis alone has no lead change to divide by: such a
            // step is only taken when the lead value itself cannot be held closer than a
            // float allows, and then it lands on the move's end.
            const double dl = lead(p) - lead(q);
            const double f =
                dl == 0 ? follow(p)
                        : follow(q) + (follow(p) - follow(q)) * (double(L[i]) - lead(q)) / dl;
            // Relative entries are differences from the previous follow value, so the example
            // above gives 1, 1, 1, 1.
            if (relative) {
                F[i] = float(f - lastF);
                lastF = f;
            } else {
                F[i] = float(f);
            }
            ++i;
            // The walk ends when the entries run out.
            if (i == limit) {
                ended = true;
                break;
            }
            // By count, the walk also ends after N entries, and the end value goes into the next
            // entry. The limit check above keeps that index inside F.
            if (byCount && double(i) == N) {
                endValue();
                ended = true;
                break;
            }
            lastL = L[i - 1];
        }
    }
    // By length, any room left receives the end value once. Entries the walk never reaches stay 0.
    if (!byCount && i < std::size_t(count)) endValue();

    TableJob job;
    job.handle = ls.linkHandle;
    job.start = start;
    job.values = std::move(F);
    return job;
}

// Writes all the values in one call, starting at the chosen Table index.
int performTableExport(const TableJob& job) {
    return Tarn_Direct_SetTable(job.handle, job.start, int(job.values.size()), job.values.data());
}

void reportTableExport(int code, Ui& ui) {
    // There is no cancelled code here, so every result is shown.
    ui.messageBox(code == 0 ? std::string(ui.say("成功！", "success!")) : decimal(code), Buttons::Ok);
}

void tableExportCommand(CDezavaduvuDoc& doc, Ui& ui, LinkHost& host) {
    Workspace& ws = doc.ws;
    if (ws.link.busy) return;
    // The prepare step, with its dialogs and checks, runs before the link is marked busy.
    auto job = prepareTableExport(doc, ui);
    if (!job) return;
    runLinkWork(ws.link, host, LinkActivity::Table, [j = std::move(*job)] { return performTableExport(j); },
        [&ui](int r) { reportTableExport(r, ui); });
}

}  // namespace pv

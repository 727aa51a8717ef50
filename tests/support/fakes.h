// Scripted fakes of the core's ports: queued answers, and a record of every prompt and call.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/ports.h"
#include "base/workspace.h"

namespace pv::test {

class FakeUi : public Ui {
public:
    // Speaks Chinese and finds no text, as a front end that was handed no program state.
    FakeUi() = default;
    // Speaks the language and the text tables of `ws`, as the application's front end does.
    explicit FakeUi(const Workspace& ws) { speakWith(&ws.settings, &ws.texts); }

    struct Message {
        std::string text;
        Buttons buttons;
    };

    // Answers given in order; when the queue is empty a message box answers Ok/Yes, a file
    // dialog is cancelled and a dialog is cancelled.
    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> files;
    // Each dialog answer may edit the model before answering.
    std::deque<std::function<bool(DialogModel&)>> dialogs;

    std::vector<Message> messages;
    std::vector<FileDialog> fileDialogs;
    std::vector<std::string> dialogNames;
    std::vector<std::string> titles;
    std::string status[3];
    std::vector<std::string> statusHistory;  // every text put into pane 0
    int repaints = 0;

    Answer messageBox(const std::string& text, Buttons buttons) override;
    std::optional<std::string> fileDialog(FileDialog& dialog) override;
    void setStatus(int pane, const std::string& text) override;
    void setTitle(const std::string& title) override;
    bool runDialog(CAboutDlg& model) override;
    bool runDialog(CSet& model) override;
    bool runDialog(COrgin& model) override;
    bool runDialog(CSetUnit& model) override;
    bool runDialog(CSetBinDlg& model) override;
    bool runDialog(CBinDlgEdit& model) override;
    bool runDialog(CBinNameDlg& model) override;
    bool runDialog(Connect& model) override;
    bool runDialog(CSend& model) override;
    bool runDialog(CQrjNameDlg& model) override;
    bool runDialog(CChangeNum& model) override;
    bool runDialog(CSendToTable& model) override;
    bool runDialog(COrder& model) override;
    // Records the font it was started on; the next queued answer may change it and decides,
    // with none queued the dialog is cancelled.
    bool fontDialog(FontChoice& font) override;
    std::vector<FontChoice> fontDialogs;
    std::deque<std::function<bool(FontChoice&)>> fonts;
    void requestRepaint() override { ++repaints; }

    // Every dialog: records its name, then the next queued answer (which may edit the model)
    // decides; with none queued the dialog is cancelled. When the answer says OK, the model's
    // check() runs as a front end runs it: a refusal is recorded in `refusals` and counts as
    // Cancel, as if the user gave up after the message.
    bool runAny(DialogModel& model);
    std::vector<std::string> refusals;

    std::string title() const { return titles.empty() ? std::string() : titles.back(); }
};

class RecordingCanvas : public Canvas {
public:
    std::vector<std::string> calls;  // e.g. "pen 0 1 255,0,0", "move 1 2", "line 3 4"
    Size size{800, 600};

    // Every polyline as drawn, with the pen in force, beside its text in `calls`
    // ("poly x,y x,y ...").
    struct Polyline {
        Pen pen;
        std::vector<ScreenPoint> points;
    };
    std::vector<Polyline> polylines;
    Pen pen;  // the pen in force

    void setPen(const Pen& pen) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void polyline(const ScreenPoint* points, std::size_t count) override;
    void ellipse(int left, int top, int right, int bottom) override;
    void fillRect(int left, int top, int right, int bottom, Color color) override;
    Size clientSize() const override { return size; }
};

class InstantDelay : public Delay {
public:
    int calls = 0;
    std::function<void(int step)> onWait;  // lets a test inject a key or command at a step
    void wait(int) override {
        ++calls;
        if (onWait) onWait(calls);
    }
};

// A fresh empty folder below the build tree's temporary area, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

}  // namespace pv::test

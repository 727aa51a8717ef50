// The Ui of a worker: its message boxes are kept and shown on the user-interface thread once the
// job is adopted. A worker asks no questions and opens no dialog: those answer No or Cancel.
#pragma once

#include <string>
#include <vector>

#include "base/ports.h"

namespace pv {

class QueuedUi : public Ui {
public:
    struct Message {
        std::string text;
        Buttons buttons;
    };
    std::vector<Message> messages;

    Answer messageBox(const std::string& text, Buttons buttons) override {
        messages.push_back({text, buttons});
        return buttons == Buttons::Ok         ? Answer::Ok
               : buttons == Buttons::OkCancel ? Answer::Cancel
                                              : Answer::No;
    }
    std::optional<std::string> fileDialog(FileDialog&) override { return std::nullopt; }
    bool fontDialog(FontChoice&) override { return false; }
    void setStatus(int, const std::string&) override {}
    void setTitle(const std::string&) override {}
    bool runDialog(CAboutDlg&) override { return false; }
    bool runDialog(CSet&) override { return false; }
    bool runDialog(COrgin&) override { return false; }
    bool runDialog(CSetUnit&) override { return false; }
    bool runDialog(CSetBinDlg&) override { return false; }
    bool runDialog(CBinDlgEdit&) override { return false; }
    bool runDialog(CBinNameDlg&) override { return false; }
    bool runDialog(Connect&) override { return false; }
    bool runDialog(CSend&) override { return false; }
    bool runDialog(CQrjNameDlg&) override { return false; }
    bool runDialog(CChangeNum&) override { return false; }
    bool runDialog(CSendToTable&) override { return false; }
    bool runDialog(COrder&) override { return false; }
    void requestRepaint() override {}

    // Shows the kept messages through `ui`, in order.
    void replay(Ui& ui) const {
        for (const Message& m : messages) ui.messageBox(m.text, m.buttons);
    }
};

}  // namespace pv

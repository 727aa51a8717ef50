// The user interface of the fuzz targets: every question gets one fixed answer, every file and
// modal dialog is cancelled, and nothing is shown.
#pragma once

#include <optional>
#include <string>

#include "base/ports.h"

// Answers every pv::Ui hook without user interaction, so document and output code can run inside a
// fuzz target without waiting for input.
class FuzzUi : public pv::Ui {
public:
    // Every message box gets this one answer, whatever buttons it offers. The Bin format target
    // passes Yes, and the drawing text target passes Ok.
    explicit FuzzUi(pv::Answer answer) : answer_(answer) {}

    pv::Answer messageBox(const std::string&, pv::Buttons) override { return answer_; }
    // Every file dialog returns nullopt, so no file is ever chosen.
    std::optional<std::string> fileDialog(pv::FileDialog&) override { return std::nullopt; }
    void setStatus(int, const std::string&) override {}
    void setTitle(const std::string&) override {}
    // Each modal dialog returns false without reading or changing the dialog object.
    bool runDialog(pv::CAboutDlg&) override { return false; }
    bool runDialog(pv::CSet&) override { return false; }
    bool runDialog(pv::COrgin&) override { return false; }
    bool runDialog(pv::CSetUnit&) override { return false; }
    bool runDialog(pv::CSetBinDlg&) override { return false; }
    bool runDialog(pv::CBinDlgEdit&) override { return false; }
    bool runDialog(pv::CBinNameDlg&) override { return false; }
    bool runDialog(pv::Connect&) override { return false; }
    bool runDialog(pv::CSend&) override { return false; }
    bool runDialog(pv::CQrjNameDlg&) override { return false; }
    bool runDialog(pv::CChangeNum&) override { return false; }
    bool runDialog(pv::CSendToTable&) override { return false; }
    bool runDialog(pv::COrder&) override { return false; }
    bool fontDialog(pv::FontChoice&) override { return false; }
    // Nothing is drawn, so repaint requests are dropped.
    void requestRepaint() override {}

private:
    pv::Answer answer_;
};

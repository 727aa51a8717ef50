// The Qt side of the core's Ui port: message boxes, file dialogs and the program's modal dialogs
// as Qt widgets; status panes, title and repaints go to the window that hosts the program.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/ports.h"

namespace pv::ui {

// What the Ui port needs from the window it serves. The main window implements it; the image
// export and the tests use simpler hosts.
class UiHost {
public:
    virtual ~UiHost() = default;
    virtual void showStatus(int pane, const QString& text) = 0;
    virtual void showTitle(const QString& documentTitle) = 0;
    virtual void repaintView() = 0;
};

// A file-dialog filter of the program ("Name(*.ext)|*.ext|...|") as Qt name filters
// ("Name(*.ext) (*.ext)"), one per pair, in order. A pattern list separated by ";" is kept.
QStringList qtNameFilters(const std::string& filter);
// The pattern of a name filter ("*.bin") as the suffix a typed name without one receives ("bin"),
// or empty when the pattern names no single extension.
QString suffixOfPatterns(const QString& nameFilter);

class QtUi : public Ui {
public:
    QtUi(QWidget* parent, UiHost* host) : parent_(parent), host_(host) {}

    Answer messageBox(const std::string& text, Buttons buttons) override;
    std::optional<std::string> fileDialog(FileDialog& dialog) override;
    bool fontDialog(FontChoice& font) override;
    void setStatus(int pane, const std::string& text) override;
    void setTitle(const std::string& title) override;
    bool runDialog(CAboutDlg& model) override;
    bool runDialog(CSet& model) override;
    bool runDialog(COrgin& model) override;
    bool runDialog(CSetUnit& model) override;
    bool runDialog(CSetBinDlg& model) override;
    bool runDialog(CBinDlgEdit& model) override;
    bool runDialog(CBinNameDlg& model) override;
    bool runDialog(COrder& model) override;
    bool runDialog(Connect& model) override;
    bool runDialog(CSend& model) override;
    bool runDialog(CQrjNameDlg& model) override;
    bool runDialog(CChangeNum& model) override;
    bool runDialog(CSendToTable& model) override;
    void requestRepaint() override;

    QWidget* parentWidget() const { return parent_; }

private:
    QPointer<QWidget> parent_;
    UiHost* host_;
};

}  // namespace pv::ui

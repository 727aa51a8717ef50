// The three Bin format dialogs: the list of formats, the editor of one format (its values in
// the program's own grid) and the naming dialog.
#pragma once

#include <QWidget>

#include "dialogs.h"

class QListWidget;
class QPlainTextEdit;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace pv {
class Ui;
class CSetBinDlg;
class CBinDlgEdit;
class CBinNameDlg;
}  // namespace pv

namespace pv::ui {

class CGridCtrl;

// The editor: radio buttons 1062/1063 above the grid 1074, OK and Cancel below, placed by the
// dialog's size.
class BinEditDialog : public ModelDialog {
    Q_OBJECT
public:
    BinEditDialog(CBinDlgEdit& model, const Ui& ui, QWidget* parent);
    CGridCtrl* grid() const { return grid_; }

protected:
    void writeBack() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CBinDlgEdit& edit_;
    QRadioButton* single_;
    QRadioButton* multi_;
    CGridCtrl* grid_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// The list of formats with its preview.
class BinListDialog : public ModelDialog {
    Q_OBJECT
public:
    BinListDialog(CSetBinDlg& model, Ui& ui, QWidget* parent);
    void refresh();

protected:
    void writeBack() override {}

private:
    CSetBinDlg& list_;
    QListWidget* names_;
    QPlainTextEdit* preview_;
    QLineEdit* current_;
    bool filling_ = false;
};

class BinNameDialog : public ModelDialog {
    Q_OBJECT
public:
    BinNameDialog(CBinNameDlg& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    CBinNameDlg& name_;
    QLineEdit* edit_;
};

bool runBinListDialog(CSetBinDlg& model, Ui& ui, QWidget* parent);
bool runBinEditDialog(CBinDlgEdit& model, const Ui& ui, QWidget* parent);
bool runBinNameDialog(CBinNameDlg& model, const Ui& ui, QWidget* parent);

}  // namespace pv::ui

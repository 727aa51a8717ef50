// The three Bin format dialogs: the list of formats, the editor of one format and the naming
// dialog. The editor's grid is a plain table until the program's own grid control exists.
#pragma once

#include <QWidget>

namespace pv {
class Ui;
class CSetBinDlg;
class CBinDlgEdit;
class CBinNameDlg;
}  // namespace pv

namespace pv::ui {

bool runBinListDialog(CSetBinDlg& model, Ui& ui, QWidget* parent);
bool runBinEditDialog(CBinDlgEdit& model, QWidget* parent);
bool runBinNameDialog(CBinNameDlg& model, QWidget* parent);

}  // namespace pv::ui

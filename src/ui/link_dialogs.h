// The controller link's dialogs as Qt widgets: the address (Connect), the download kind (CSend),
// the QRJ name (CQrjNameDlg), the flash block (CChangeNum) and the Table export (CSendToTable).
// Each shows its core model with the captions of the text tables by control number; the model
// holds the values and the logic of the controls.
#pragma once

#include "dialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace pv::ui {

class ConnectDialog : public ModelDialog {
    Q_OBJECT
public:
    ConnectDialog(Connect& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    Connect& connect_;
    QComboBox* address_;
};

class SendDialog : public ModelDialog {
    Q_OBJECT
public:
    // `view`: the widget whose client area the dialog centres itself on (none: the parent's).
    SendDialog(CSend& model, const Ui& ui, QWidget* parent, QWidget* view = nullptr);

protected:
    void writeBack() override {}
    void showEvent(QShowEvent* event) override;

private:
    CSend& send_;
    QWidget* view_;
};

class QrjNameDialog : public ModelDialog {
    Q_OBJECT
public:
    QrjNameDialog(CQrjNameDlg& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    CQrjNameDlg& name_;
    QLineEdit* edit_;
};

class BlockNumberDialog : public ModelDialog {
    Q_OBJECT
public:
    BlockNumberDialog(CChangeNum& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    CChangeNum& block_;
    QLineEdit* edit_;
};

class TableExportDialog : public ModelDialog {
    Q_OBJECT
public:
    TableExportDialog(CSendToTable& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    // Shows the model's control state after one of its handlers ran; the pieces edit too when
    // `withSplit` (the radio handlers set it).
    void showModel(bool withSplit);

    CSendToTable& table_;
    QLineEdit *start_, *length_, *split_;
    QComboBox *motion_, *axis_;
    QLabel *lengthShown_, *piecesLabel_, *lengthLabel_;
    QRadioButton *byCount_, *byLength_;
};

}  // namespace pv::ui

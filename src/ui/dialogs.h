// The program's modal dialogs as Qt widgets. Each shows a core-side model: captions come from the
// model (the text tables, read at every opening), the edits are written back into the model, and
// OK is taken only when the model's own check has no message. Controls carry their control
// numbers as object names ("edit1007", "radio1005", "label1032", "button1") so that tests and
// screenshots can find them.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "base/ports.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QComboBox;
class QPushButton;
class QBoxLayout;

namespace pv::ui {

class ModelDialog : public QDialog {
    Q_OBJECT
public:
    ModelDialog(DialogModel& model, const Ui& ui, QWidget* parent);

    // Shows the message of a refused OK; a message box unless a test replaces it.
    std::function<void(const QString&)> warn;

    // What the OK button does: write the edits back, run the model's check, accept when it has
    // no message. False when the dialog stays open.
    bool tryAccept();

protected:
    virtual void writeBack() = 0;
    QLabel* captionLabel(int control);
    QPushButton* captionButton(int control);
    // OK (control 1) and, when `withCancel`, Cancel (control 2), right-aligned.
    QBoxLayout* buttonRow(bool withCancel);

    DialogModel& model_;
    const Ui& ui_;  // the language and text tables the dialog speaks with
};

class AboutDialog : public ModelDialog {
    Q_OBJECT
public:
    AboutDialog(CAboutDlg& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override {}
};

class SettingsDialog : public ModelDialog {
    Q_OBJECT
public:
    SettingsDialog(CSet& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    CSet& set_;
    QLineEdit *base_, *speed_, *accel_, *decel_, *precision_;
    QRadioButton *circleYes_, *circleNo_, *ellipseYes_, *ellipseNo_;
    QPlainTextEdit *before_, *after_;
};

class OriginDialog : public ModelDialog {
    Q_OBJECT
public:
    OriginDialog(COrgin& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    COrgin& origin_;
    QLineEdit *x_, *y_;
    QComboBox* side_;
};

class PlotUnitDialog : public ModelDialog {
    Q_OBJECT
public:
    PlotUnitDialog(CSetUnit& model, const Ui& ui, QWidget* parent);

protected:
    void writeBack() override;

private:
    CSetUnit& unit_;
    QLineEdit* value_;
};

}  // namespace pv::ui

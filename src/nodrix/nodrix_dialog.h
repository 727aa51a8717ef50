// Nodrix's window: shows the dialog core's state in Qt widgets and hands every event to it.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "nodrix_dlg.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace nodrix {

void initNodrixResources();

// The program: the start check (string 103 and the end when the controller library cannot work),
// then the dialog until it closes. The exit status.
int runNodrix(Korvo& korvo);

// A combo box that tells before its list drops down, so that the list can be filled first.
class DropDownCombo : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void aboutToDropDown();
};

class NodrixDialog : public QDialog, private NodrixUi {
    Q_OBJECT
public:
    // `korvo`: the controller library (the real one unless a test gives another).
    explicit NodrixDialog(Korvo& korvo, QWidget* parent = nullptr);
    ~NodrixDialog() override;

    CNodrixDlg& core() { return core_; }
    NodrixUi& ui() { return *this; }
    // The control with dialog number `id` (1000, 1001, ...), for tests and screenshots.
    QWidget* control(int id) const;
    QTimer* watchTimer() const { return watch_; }
    // Writes the widgets' texts into the core / shows the core's state in the widgets.
    void pull();
    void push();

    static constexpr int kWatchMs = 500;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Runs one operation of the core between a pull and a push.
    void run(void (CNodrixDlg::*op)());

    // NodrixUi
    void message(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;
    std::optional<std::string> saveFile(const std::string& defaultExt,
                                        const std::string& proposedName) override;
    void about() override;

    CNodrixDlg core_;
    DropDownCombo* port_ = nullptr;
    QComboBox* baud_ = nullptr;
    QComboBox* parity_ = nullptr;
    DropDownCombo* address_ = nullptr;
    QLineEdit* mac_ = nullptr;
    QPushButton* capture_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QTimer* watch_ = nullptr;
    bool pushing_ = false;
};

}  // namespace nodrix

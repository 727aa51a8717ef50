// The Basic code, Bin data and graphic data windows as Qt tool windows. Their state lives in the
// core (app/output_windows.h); these widgets show it: made hidden the first time the core says
// a window exists, placed beside the view, re-captioned at once on a language change, hidden
// when closed.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "app/output_windows.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pv::ui {

QFont qtFont(const FontChoice& font);
FontChoice fontChoice(const QFont& font);

class OutputWindowWidget : public QWidget {
    Q_OBJECT
public:
    OutputWindowWidget(OutputKind kind, OutputWindows& model, QWidget* parent);

    OutputKind kind() const { return kind_; }
    QPlainTextEdit* textBox() const { return text_; }
    QLineEdit* lineCountBox() const { return lines_; }  // Bin window only
    QPushButton* refreshButton() const { return refresh_; }
    QLabel* linesLabel() const { return label_; }

    // Brings the window in line with the model's state.
    void update(const OutputWindow& state, QWidget* view);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutControls();

    OutputKind kind_;
    OutputWindows& model_;
    QPlainTextEdit* text_ = nullptr;
    QLineEdit* lines_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLabel* label_ = nullptr;
    int textRevision_ = -1;
    int placeRevision_ = 0;
    std::optional<FontChoice> font_;
};

class OutputWindowsUi : public QObject {
    Q_OBJECT
public:
    // `parent` owns the windows (the main window); `view` is the drawing view they are placed by.
    OutputWindowsUi(OutputWindows& model, QWidget* parent, QWidget* view);

    // The window of a kind, or null while the core has not made it.
    OutputWindowWidget* window(OutputKind kind) const;
    void update(OutputKind kind);

private:
    OutputWindows& model_;
    QPointer<QWidget> parent_;
    QPointer<QWidget> view_;
    QPointer<OutputWindowWidget> windows_[3];
};

}  // namespace pv::ui

/*
 * Shows the core's output windows as Qt tool windows. OutputWindowsUi takes over the model's
 * `changed` callback and creates a kind's widget only once that kind's state says it exists. It
 * then passes the state to OutputWindowWidget::update. That method rebuilds the text and geometry
 * only when their revision counters change, and applies captions, the line count, the font and
 * visibility on every call. The widget lays out its controls by hand on each resize, and reports a
 * user close to the model.
 */
#include "output_windows.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

#include "widget_text.h"

namespace pv::ui {

namespace {

// Below this a placed window has no room for its text and buttons (a view not laid out yet).
constexpr int kMinWidth = 260;
constexpr int kMinHeight = 160;

}  // namespace

// A point size of zero or below leaves Qt's default size, so a FontChoice with no size keeps none.
QFont qtFont(const FontChoice& f) {
    QFont font(qs(f.family));
    if (f.pointSize > 0) font.setPointSizeF(f.pointSize);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

FontChoice fontChoice(const QFont& font) {
    FontChoice f;
    f.family = font.family().toStdString();
    // pointSizeF() is -1 for a font sized in pixels; it is stored as 0, which qtFont then skips.
    f.pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : 0;
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    return f;
}

OutputWindowWidget::OutputWindowWidget(OutputKind kind, OutputWindows& model, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      kind_(kind),
      model_(model) {
    // The kind picks the control id in the text box's name, e.g. "edit" followed by kBinText for
    // the Bin window.
    const int textId = kind == OutputKind::Basic ? OutputWindows::kBasicText
                       : kind == OutputKind::Bin ? OutputWindows::kBinText
                                                 : OutputWindows::kPicText;
    setObjectName(kind == OutputKind::Basic ? QStringLiteral("basicWindow")
                  : kind == OutputKind::Bin ? QStringLiteral("binWindow")
                                            : QStringLiteral("picWindow"));
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("edit%1").arg(textId));
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The Pic window has no refresh button, and only Bin has the count; absent controls stay null,
    // and update checks for that.
    if (kind != OutputKind::Pic) {
        refresh_ = new QPushButton(this);
        refresh_->setObjectName(QStringLiteral("button%1").arg(OutputWindows::kRefresh));
        connect(refresh_, &QPushButton::clicked, this, [this] {
            if (kind_ == OutputKind::Basic)
                model_.refreshBasicWindows();
            else
                model_.refreshBinWindow();
        });
    }
    if (kind == OutputKind::Bin) {
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("label%1").arg(OutputWindows::kLinesLabel));
        lines_ = new QLineEdit(this);
        lines_->setObjectName(QStringLiteral("edit%1").arg(OutputWindows::kLinesBox));
        lines_->setReadOnly(true);
    }
    // A starting size until the model's first placement sets the real geometry.
    resize(kMinWidth * 2, kMinHeight * 2);
}

void OutputWindowWidget::update(const OutputWindow& state, QWidget* view) {
    setWindowTitle(qs(model_.caption(kind_)));
    if (refresh_) refresh_->setText(qs(OutputWindows::text(model_.texts(), kind_, OutputWindows::kRefresh)));
    if (label_) label_->setText(qs(OutputWindows::text(model_.texts(), kind_, OutputWindows::kLinesLabel)));
    // textRevision_ starts at -1, so the first update always sets the text; after that,
    // setPlainText (which resets the scroll and cursor) runs only on new text.
    if (textRevision_ != state.textRevision) {
        textRevision_ = state.textRevision;
        text_->setPlainText(qs(state.text));
    }
    if (lines_) lines_->setText(qs(state.lineCount));
    const auto& font = model_.editFont();
    // With no font in the model, the box keeps the font it already has.
    if (font && font != font_) {
        font_ = font;
        text_->setFont(qtFont(*font));
    }
    if (placeRevision_ != state.placeRevision) {
        placeRevision_ = state.placeRevision;
        const WindowRect& r = state.place;
        // The place is in view coordinates, and a tool window needs screen ones: r at (10,20) over
        // a view at (300,200) lands at (310,220), and a width of 100 grows to 260.
        const QPoint at = view ? view->mapToGlobal(QPoint(r.x, r.y)) : QPoint(r.x, r.y);
        setGeometry(at.x(), at.y(), std::max(r.width, kMinWidth), std::max(r.height, kMinHeight));
    }
    if (state.shown && !isVisible()) {
        show();
        raise();
    } else if (state.shown && isVisible()) {
        raise();
    } else if (!state.shown && isVisible()) {
        hide();
    }
}

// Text box over the whole window but a strip at the bottom for the count and the button.
void OutputWindowWidget::layoutControls() {
    // Each case touches only the controls its kind creates.
    const int w = width(), h = height();
    switch (kind_) {
        case OutputKind::Basic:
            // Example, Basic at 520x320: text 518x292 at (1,1), button 80x25 at (439,294).
            text_->setGeometry(1, 1, w - 2, h - 28);
            refresh_->setGeometry(w - 81, h - 26, 80, 25);
            break;
        case OutputKind::Bin:
            text_->setGeometry(1, 1, w - 2, h - 29);
            label_->setGeometry(5, h - 23, 65, 20);
            lines_->setGeometry(70, h - 27, 55, 23);
            refresh_->setGeometry(w - 81, h - 26, 80, 25);
            break;
        case OutputKind::Pic:
            text_->setGeometry(1, 1, w - 2, h - 2);
            break;
    }
}

void OutputWindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void OutputWindowWidget::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window and its text stay for the next opening.
    event->accept();
    // The widget is not deleted, only hidden by the accepted close; the model is told so its state
    // follows.
    model_.closedByUser(kind_);
}

OutputWindowsUi::OutputWindowsUi(OutputWindows& model, QWidget* parent, QWidget* view)
    : QObject(parent), model_(model), parent_(parent), view_(view) {
    // Assigning replaces any earlier callback, so one OutputWindowsUi follows a model at a time.
    model_.changed = [this](OutputKind kind) { update(kind); };
}

OutputWindowWidget* OutputWindowsUi::window(OutputKind kind) const {
    // The kind indexes the three slots; QPointer turns null if Qt deletes the widget with its
    // parent.
    return windows_[static_cast<std::size_t>(kind)];
}

void OutputWindowsUi::update(OutputKind kind) {
    const OutputWindow& state = model_.window(kind);
    if (!state.created) return;
    QPointer<OutputWindowWidget>& w = windows_[static_cast<std::size_t>(kind)];
    // Also recreates a window whose widget was destroyed, since the QPointer is then null.
    if (!w) w = new OutputWindowWidget(kind, model_, parent_);
    w->update(state, view_);
}

}  // namespace pv::ui

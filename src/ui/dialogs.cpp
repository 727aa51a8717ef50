/*
 * Implements the shared ModelDialog base and the About, settings, origin and plot-unit dialogs
 * built on it. The base names the dialog and its controls after the model's dialog name and
 * control numbers, and builds captioned labels and buttons from the Ui text tables. It also runs
 * the OK path: writeBack copies the widgets into the model, the model's check runs, and only an
 * empty message accepts. Each subclass fills its widgets from the model's fields in its
 * constructor and copies them back in writeBack. Cancel rejects without calling writeBack.
 */
#include "dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/dialogs.h"
#include "base/settings.h"
#include "document/import.h"
#include "generate/settings_dialog.h"
#include "resources.h"
#include "view/origin_dialog.h"
#include "widget_text.h"

namespace pv::ui {

ModelDialog::ModelDialog(DialogModel& model, const Ui& ui, QWidget* parent)
    : QDialog(parent), model_(model), ui_(ui) {
    setWindowTitle(qs(ui.title(model)));
    // The object name is "dialog" followed by the model's dialog name, matching the naming scheme
    // of the controls.
    setObjectName(QStringLiteral("dialog%1").arg(qs(model.dialogName())));
    // Drops the title bar's context-help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The default warning is a modal box owned by this dialog, with the caption of its single
    // button taken from ui_.say.
    warn = [this](const QString& text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Plotvane"), text, QMessageBox::Ok,
                        this);
        box.button(QMessageBox::Ok)->setText(qs(ui_.say("确定", "OK")));
        box.exec();
    };
}

bool ModelDialog::tryAccept() {
    // writeBack comes first because the check reads the model's fields, not the widgets; it runs
    // even when the check then refuses, so the model can be left holding refused values.
    writeBack();
    const std::string message = model_.check(ui_);
    // An empty message means the check passed; any other text keeps the dialog open.
    if (!message.empty()) {
        if (warn) warn(qs(message));
        return false;
    }
    accept();
    return true;
}

QLabel* ModelDialog::captionLabel(int control) {
    // Made without a parent: the layout it is added to, or a later setParent call, gives it an
    // owner.
    auto* l = new QLabel(qs(ui_.text(model_, control)));
    l->setObjectName(QStringLiteral("label%1").arg(control));
    return l;
}

QPushButton* ModelDialog::captionButton(int control) {
    auto* b = new QPushButton(qs(ui_.text(model_, control)));
    b->setObjectName(QStringLiteral("button%1").arg(control));
    return b;
}

QBoxLayout* ModelDialog::buttonRow(bool withCancel) {
    // The leading stretch pushes the buttons to the right edge.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = captionButton(1);
    // As the default button, OK is what Enter triggers, so Enter also goes through tryAccept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { tryAccept(); });
    row->addWidget(ok);
    if (withCancel) {
        QPushButton* cancel = captionButton(2);
        // Cancel rejects at once: writeBack is not called, so nothing typed reaches the model.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        row->addWidget(cancel);
    }
    return row;
}

AboutDialog::AboutDialog(CAboutDlg& model, const Ui& ui, QWidget* parent) : ModelDialog(model, ui, parent) {
    // The resources are set up before the icon below is loaded from a resource path.
    initResources();
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/icons/plotvane.svg")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(captionLabel(1032));
    texts->addWidget(captionLabel(1033));
    texts->addWidget(captionLabel(1034));
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttonRow(false));
}

SettingsDialog::SettingsDialog(CSet& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), set_(model) {
    auto* grid = new QGridLayout;
    base_ = numberedEdit(CSet::kBase, model.baseText);
    speed_ = numberedEdit(CSet::kSpeed, model.speedText);
    accel_ = numberedEdit(CSet::kAccel, model.accelText);
    decel_ = numberedEdit(CSet::kDecel, model.decelText);
    int row = 0;
    // Four label and edit rows, 0 to 3, with each edit spanning columns 1 to 3.
    for (auto [label, edit] : {std::pair{"BASE:", base_}, std::pair{"SPEED:", speed_},
                               std::pair{"ACCEL:", accel_}, std::pair{"DECEL:", decel_}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
    }
    // Precision takes row 4: its edit spans columns 1 and 2, leaving column 3 for the units label.
    precision_ = numberedEdit(CSet::kPrecision, model.precisionText);
    grid->addWidget(captionLabel(1032), row, 0);
    grid->addWidget(precision_, row, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("units")), row, 3);
    ++row;

    // Each radio button is named "radio" plus its control number and starts checked as the model
    // says.
    auto radio = [this](int control, bool checked) {
        auto* r = new QRadioButton(qs(ui_.text(model_, control)));
        r->setObjectName(QStringLiteral("radio%1").arg(control));
        r->setChecked(checked);
        return r;
    };
    circleYes_ = radio(CSet::kCircleYes, model.splitCircle);
    circleNo_ = radio(CSet::kCircleNo, !model.splitCircle);
    ellipseYes_ = radio(CSet::kEllipseYes, model.splitEllipse);
    ellipseNo_ = radio(CSet::kEllipseNo, !model.splitEllipse);
    for (auto [label, yes, no] :
         {std::tuple{1033, circleYes_, circleNo_}, std::tuple{1034, ellipseYes_, ellipseNo_}}) {
        // All four radio buttons share one parent and would otherwise be exclusive together; a
        // group per pair lets the circle and ellipse choices be made independently.
        auto* group = new QButtonGroup(this);
        group->addButton(yes);
        group->addButton(no);
        grid->addWidget(captionLabel(label), row, 0);
        grid->addWidget(yes, row, 1);
        grid->addWidget(no, row, 2);
        ++row;
    }

    auto multi = [](int control, const std::string& text) {
        auto* e = new QPlainTextEdit(qs(text));
        e->setObjectName(QStringLiteral("edit%1").arg(control));
        // Tab moves to the next control instead of typing a tab character.
        e->setTabChangesFocus(true);
        e->setMinimumHeight(60);
        return e;
    };
    before_ = multi(CSet::kBefore, model.before);
    after_ = multi(CSet::kAfter, model.after);
    // The before and after texts take rows 7 and 8, with their captions aligned to the top of the
    // taller edits.
    grid->addWidget(captionLabel(1035), row, 0, Qt::AlignTop);
    grid->addWidget(before_, row, 1, 1, 3);
    ++row;
    grid->addWidget(captionLabel(1036), row, 0, Qt::AlignTop);
    grid->addWidget(after_, row, 1, 1, 3);
    // Extra width is shared equally between columns 1 and 2.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttonRow(true));
    setMinimumWidth(420);
}

void SettingsDialog::writeBack() {
    set_.baseText = ss(base_->text());
    set_.speedText = ss(speed_->text());
    set_.accelText = ss(accel_->text());
    set_.decelText = ss(decel_->text());
    set_.precisionText = ss(precision_->text());
    // Only the yes buttons are read, since each group keeps its no button in the opposite state.
    set_.splitCircle = circleYes_->isChecked();
    set_.splitEllipse = ellipseYes_->isChecked();
    set_.before = ss(before_->toPlainText());
    set_.after = ss(after_->toPlainText());
}

OriginDialog::OriginDialog(COrgin& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), origin_(model) {
    x_ = numberedEdit(COrgin::kEditX, model.xText);
    y_ = numberedEdit(COrgin::kEditY, model.yText);
    side_ = new QComboBox;
    side_->setObjectName(QStringLiteral("combo%1").arg(COrgin::kSideCombo));
    // The combo's entries come from the model in the dialog's language, and the model's side is
    // used as an index into them.
    for (const std::string& t : model.sideTexts(ui.chinese())) side_->addItem(qs(t));
    side_->setCurrentIndex(model.side);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("X:"), x_);
    form->addRow(QStringLiteral("Y:"), y_);
    form->addRow(captionLabel(1032), side_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttonRow(true));
}

void OriginDialog::writeBack() {
    // The orientation is read before the edits are checked.
    origin_.side = side_->currentIndex();
    origin_.xText = ss(x_->text());
    origin_.yText = ss(y_->text());
}

PlotUnitDialog::PlotUnitDialog(CSetUnit& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), unit_(model) {
    value_ = numberedEdit(CSetUnit::kEditId, model.valueText);
    auto* row = new QHBoxLayout;
    row->addWidget(captionLabel(1032));
    row->addWidget(value_, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row);
    // Only OK: closing the dialog any other way keeps the unit.
    all->addLayout(buttonRow(false));
}

void PlotUnitDialog::writeBack() {
    // Stored as text; the model's check that runs next decides whether it is accepted.
    unit_.valueText = ss(value_->text());
}

}  // namespace pv::ui

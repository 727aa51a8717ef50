/*
 * Builds the Qt dialogs for the link models Connect, CSend, CQrjNameDlg, CChangeNum and
 * CSendToTable. Each constructor creates widgets named by the model's ids and fills them from the
 * model's fields. Each writeBack copies the widget contents back into those fields. SendDialog and
 * TableExportDialog also forward clicks straight to model handlers as they happen.
 * TableExportDialog then reads the model back through showModel, so its radios, labels and
 * computed length always follow the model's state rather than the widgets'.
 */
#include "link_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "base/settings.h"
#include "link/dialogs.h"
#include "widget_text.h"

namespace pv::ui {

// ---- Connect ----

ConnectDialog::ConnectDialog(Connect& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), connect_(model) {
    address_ = numberedList(Connect::kComboId);
    // With the combo editable and set to NoInsert, any address can be typed, but typing never adds
    // an entry to the list.
    address_->setEditable(true);
    address_->setInsertPolicy(QComboBox::NoInsert);
    // The list is sorted; an address found twice is listed twice.
    std::vector<std::string> sorted = model.addresses;
    std::stable_sort(sorted.begin(), sorted.end());
    for (const std::string& a : sorted) address_->addItem(qs(a));
    // Clearing the selection before setting the edit text makes the field show model.address even
    // when that address is not in the list.
    address_->setCurrentIndex(-1);
    address_->setEditText(qs(model.address));
    address_->setMinimumContentsLength(22);
    auto* row = new QHBoxLayout;
    row->addWidget(captionLabel(1032));
    row->addWidget(address_, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row);
    all->addLayout(buttonRow(true));
}

void ConnectDialog::writeBack() {
    // For an editable combo, currentText is the edit text, so a typed address that is not in the
    // list is still stored.
    connect_.address = ss(address_->currentText());
}

// ---- CSend ----

SendDialog::SendDialog(CSend& model, const Ui& ui, QWidget* parent, QWidget* view)
    : ModelDialog(model, ui, parent), send_(model), view_(view) {
    // The kinds' names are the same in both languages.
    auto* qbx = numberedRadio(CSend::kQbxId, QStringLiteral("QBX"));
    auto* qrj = numberedRadio(CSend::kQrjId, QStringLiteral("QRJ"));
    auto* bin = numberedRadio(CSend::kBinId, QStringLiteral("BIN"));
    auto* group = new QButtonGroup(this);
    auto* row = new QHBoxLayout;
    for (QRadioButton* r : {qbx, qrj, bin}) {
        group->addButton(r);
        row->addWidget(r);
    }
    row->addStretch(1);
    // Radio 1040 is set when the dialog opens; the flags follow the handlers, not the buttons.
    qbx->setChecked(true);
    // Each click calls the matching model handler immediately, so the model's choice changes even
    // if the dialog is later cancelled.
    connect(qbx, &QRadioButton::clicked, this, [this] { send_.chooseQbx(); });
    connect(qrj, &QRadioButton::clicked, this, [this] { send_.chooseQrj(); });
    connect(bin, &QRadioButton::clicked, this, [this] { send_.chooseBin(); });
    auto* all = new QVBoxLayout(this);
    all->addLayout(row);
    all->addSpacing(8);
    all->addLayout(buttonRow(true));
    setMinimumWidth(280);
}

void SendDialog::showEvent(QShowEvent* event) {
    ModelDialog::showEvent(event);
    // Spontaneous show events, such as the window system restoring the dialog, skip the
    // recentring. Only a show requested by the program moves it.
    if (event->spontaneous()) return;
    // The dialog centres itself on the view's client area.
    QWidget* v = view_ ? view_ : parentWidget();
    if (!v) return;
    const QSize own = frameGeometry().size();
    // A view 800 wide and a dialog 300 wide give x = 250. A dialog larger than the view gets a
    // negative offset and overhangs both edges equally.
    const int x = int((v->width() - own.width()) * 0.5);
    const int y = int((v->height() - own.height()) * 0.5);
    // The offset is relative to the view, so it is mapped to screen coordinates before the dialog
    // is moved.
    move(v->mapToGlobal(QPoint(x, y)));
}

// ---- CQrjNameDlg ----

QrjNameDialog::QrjNameDialog(CQrjNameDlg& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), name_(model) {
    edit_ = numberedEdit(CQrjNameDlg::kEditId, model.qrjName);
    edit_->setMinimumWidth(260);
    auto* all = new QVBoxLayout(this);
    all->addWidget(edit_);
    all->addLayout(buttonRow(true));
}

void QrjNameDialog::writeBack() {
    name_.qrjName = ss(edit_->text());
}

// ---- CChangeNum ----

BlockNumberDialog::BlockNumberDialog(CChangeNum& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), block_(model) {
    edit_ = numberedEdit(CChangeNum::kEditId, model.blockText);
    // Digits only, as typed; an empty or too large entry is the model's check to refuse.
    edit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit_));
    auto* row = new QHBoxLayout;
    row->addWidget(captionLabel(1032));
    row->addWidget(edit_, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(row);
    all->addLayout(buttonRow(true));
}

void BlockNumberDialog::writeBack() {
    block_.blockText = ss(edit_->text());
}

// ---- CSendToTable ----

TableExportDialog::TableExportDialog(CSendToTable& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), table_(model) {
    start_ = numberedEdit(CSendToTable::kStartId, model.startEdit);
    length_ = numberedEdit(CSendToTable::kLengthId, model.lengthEdit);
    motion_ = numberedList(CSendToTable::kMotionId);
    for (const std::string& t : CSendToTable::motionChoices(ui.chinese())) motion_->addItem(qs(t));
    axis_ = numberedList(CSendToTable::kAxisId);
    for (const std::string& t : CSendToTable::axisChoices(ui.chinese())) axis_->addItem(qs(t));
    // Any stored index other than 1, including -1, selects the first entry.
    motion_->setCurrentIndex(model.motionIndex == 1 ? 1 : 0);
    axis_->setCurrentIndex(model.axisIndex == 1 ? 1 : 0);
    lengthShown_ = new QLabel;
    lengthShown_->setObjectName(QStringLiteral("lengthShown"));

    auto* grid = new QGridLayout;
    int row = 0;
    // Each pair is a caption id and its field, placed in one grid row, from top to bottom in this
    // order.
    for (auto [label, field] :
         {std::pair<int, QWidget*>{1032, start_}, std::pair<int, QWidget*>{1033, length_},
          std::pair<int, QWidget*>{1034, motion_}, std::pair<int, QWidget*>{1035, axis_},
          std::pair<int, QWidget*>{1036, lengthShown_}}) {
        grid->addWidget(captionLabel(label), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto* box = new QGroupBox(qs(ui.text(model, 1088)));
    box->setObjectName(QStringLiteral("group1088"));
    byCount_ = numberedRadio(CSendToTable::kByCountId, qs(ui.text(model, 1089)));
    byLength_ = numberedRadio(CSendToTable::kByLengthId, qs(ui.text(model, 1090)));
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(byCount_);
    kinds->addButton(byLength_);
    // 1091 and 1092 share one place: one of them shows.
    piecesLabel_ = captionLabel(CSendToTable::kPiecesLabelId);
    lengthLabel_ = captionLabel(CSendToTable::kLengthLabelId);
    split_ = numberedEdit(CSendToTable::kSplitId, model.splitEdit);
    auto* inBox = new QGridLayout(box);
    inBox->addWidget(byCount_, 0, 0);
    inBox->addWidget(byLength_, 0, 1);
    inBox->addWidget(piecesLabel_, 1, 0);
    // Both captions sit in cell (1,0), and showModel hides whichever one the model does not show.
    inBox->addWidget(lengthLabel_, 1, 0);
    inBox->addWidget(split_, 1, 1);
    inBox->setColumnStretch(1, 1);

    // The model's choice is made first. showModel(true) then reloads the split field as well,
    // because the model may change that text with the kind.
    connect(byCount_, &QRadioButton::clicked, this, [this] {
        table_.chooseByCount();
        showModel(true);
    });
    connect(byLength_, &QRadioButton::clicked, this, [this] {
        table_.chooseByLength();
        showModel(true);
    });
    // activated fires only on the user's choice. showModel(false) keeps whatever split text the
    // user has typed, while the computed length is refreshed.
    connect(axis_, &QComboBox::activated, this, [this](int index) {
        table_.chooseAxis(index);
        showModel(false);
    });

    // The buttons have no entry in the text tables: they speak the interface language.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QString::fromUtf8(ui_.say("确定", "OK")));
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { tryAccept(); });
    auto* cancel = new QPushButton(QString::fromUtf8(ui_.say("取消", "Cancel")));
    cancel->setObjectName(QStringLiteral("button2"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addWidget(box);
    all->addLayout(buttons);
    // Run once after everything is built, so the radios, the caption shown and the length match
    // the model from the start.
    showModel(true);
    setMinimumWidth(340);
}

// Only the model's flags decide the widgets' state. The radios are set from byCount, not left to
// the button group.
void TableExportDialog::showModel(bool withSplit) {
    byCount_->setChecked(table_.byCount);
    byLength_->setChecked(!table_.byCount);
    piecesLabel_->setVisible(table_.piecesLabelShown);
    lengthLabel_->setVisible(!table_.piecesLabelShown);
    if (withSplit) split_->setText(qs(table_.splitEdit));
    lengthShown_->setText(qs(table_.lengthShown));
}

// The combos give their current index. The text fields are stored exactly as typed, and any
// checking is left to the model.
void TableExportDialog::writeBack() {
    table_.startEdit = ss(start_->text());
    table_.lengthEdit = ss(length_->text());
    table_.splitEdit = ss(split_->text());
    table_.motionIndex = motion_->currentIndex();
    table_.axisIndex = axis_->currentIndex();
}

}  // namespace pv::ui

/*
 * Builds and runs the three Bin format dialogs on top of ModelDialog. The list dialog drives
 * CSetBinDlg through its buttons and redraws itself from the model after each action. The editor
 * loads the model's values into a CGridCtrl and reads them back on OK, and the name dialog edits a
 * single line. Each run function keeps its dialog on the stack for one modal exec and reports only
 * whether it was accepted. Edits reach the model through writeBack, which tryAccept calls before
 * the model's check, so writeBack also runs when that check refuses OK.
 */
#include "bin_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "generate/binformat.h"
#include "grid/bin_grid.h"
#include "grid/grid_ctrl.h"
#include "widget_text.h"

namespace pv::ui {

// ---- editor ----

BinEditDialog::BinEditDialog(CBinDlgEdit& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), edit_(model) {
    // The editor places its children by hand in resizeEvent instead of with a layout, so the grip
    // resizes and that placement follows.
    setSizeGripEnabled(true);
    single_ = new QRadioButton(qs(ui.text(model, 1062)), this);
    single_->setObjectName(QStringLiteral("radio1062"));
    multi_ = new QRadioButton(qs(ui.text(model, 1063)), this);
    multi_->setObjectName(QStringLiteral("radio1063"));
    (model.multiArray() ? multi_ : single_)->setChecked(true);
    grid_ = new CGridCtrl(this);
    grid_->setObjectName(QStringLiteral("grid1074"));
    // The grid is filled once here from the model; readBinGrid in writeBack is the way back.
    grid::fillBinGrid(model, grid_->model(), ui.chinese());
    ok_ = captionButton(1);
    // captionButton returns a button with no parent, and no layout adopts it here, so setParent is
    // what puts it inside the dialog and under its ownership.
    ok_->setParent(this);
    ok_->setDefault(true);
    // OK goes through tryAccept, so a refused check leaves the dialog open.
    connect(ok_, &QPushButton::clicked, this, [this] { tryAccept(); });
    cancel_ = captionButton(2);
    cancel_->setParent(this);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Set explicitly so Tab goes from the radio buttons to the grid, then OK, then Cancel,
    // whatever order the children were parented in.
    setTabOrder(single_, multi_);
    setTabOrder(multi_, grid_);
    setTabOrder(grid_, ok_);
    setTabOrder(ok_, cancel_);
    // Wide enough for the English captions of both radio buttons and a readable grid.
    setMinimumSize(360, 240);
    resize(560, 680);
    // Keys go to the grid first when the dialog opens.
    grid_->setFocus();
}

void BinEditDialog::resizeEvent(QResizeEvent* e) {
    ModelDialog::resizeEvent(e);
    const int w = width(), h = height();
    // OK and Cancel sit 5 pixels from the right and bottom edges: at 560 by 680, OK spans x 385 to
    // 465 and Cancel spans 475 to 555, both at y 650.
    ok_->setGeometry(w - 175, h - 30, 80, 25);
    cancel_->setGeometry(w - 85, h - 30, 80, 25);
    // The captions decide the radio buttons' widths, so a longer translation is never cut.
    const int singleWidth = std::max(150, single_->sizeHint().width());
    single_->setGeometry(5, 5, singleWidth, 25);
    // Multi starts at 170 or 20 pixels past single, whichever is larger; a single caption wanting
    // 200 pixels moves it to x 220.
    multi_->setGeometry(std::max(170, singleWidth + 20), 5,
                        std::max(150, multi_->sizeHint().width()), 25);
    // The grid fills the space between the radio row and the buttons, which is 550 by 610 at 560
    // by 680; max(0, ...) keeps a tiny window from giving a negative size.
    grid_->setGeometry(5, 35, std::max(0, w - 10), std::max(0, h - 70));
    // Both grid columns take the same width, derived from the dialog's width.
    const int col = grid::binGridColumnWidth(w);
    grid_->model().setColumnWidth(0, col);
    grid_->model().setColumnWidth(1, col);
}

// Called by tryAccept before the model's check: the grid's values go into the model first, then
// the radio choice.
void BinEditDialog::writeBack() {
    // An edit still open counts as finished.
    if (grid_->model().editing())
        grid_->finishEdit(grid_->model().session().text, {grid::Key::None, {}, false, false});
    grid::readBinGrid(grid_->model(), edit_);
    edit_.setMultiArray(multi_->isChecked());
}

// ---- list ----

BinListDialog::BinListDialog(CSetBinDlg& model, Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), list_(model) {
    // Made without a parent; the layout set on the dialog at the end adopts them.
    names_ = new QListWidget;
    names_->setObjectName(QStringLiteral("list1043"));
    preview_ = new QPlainTextEdit;
    preview_->setObjectName(QStringLiteral("edit1046"));
    preview_->setReadOnly(true);
    current_ = new QLineEdit;
    current_->setObjectName(QStringLiteral("edit1001"));
    current_->setReadOnly(true);
    connect(names_, &QListWidget::currentRowChanged, this, [this](int row) {
        // filling_ mutes the row changes that refresh causes while it rebuilds the list, and row
        // -1 comes from a cleared or empty list; neither becomes a selection in the model.
        if (filling_ || row < 0) return;
        list_.select(row);
        preview_->setPlainText(qs(list_.preview));
    });
    QPushButton* makeCurrent = captionButton(1004);
    QPushButton* edit = captionButton(1044);
    QPushButton* remove = captionButton(1045);
    QPushButton* add = captionButton(1007);
    connect(makeCurrent, &QPushButton::clicked, this, [this] {
        list_.makeCurrent();
        refresh();
    });
    // Edit and Add take the Ui captured by reference, so that Ui must outlive the dialog; every
    // action ends in refresh because the names, the selection and the preview may all have
    // changed.
    connect(edit, &QPushButton::clicked, this, [this, &ui] {
        list_.edit(ui);
        refresh();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        list_.deleteSelected();
        refresh();
    });
    connect(add, &QPushButton::clicked, this, [this, &ui] {
        list_.addNew(ui);
        refresh();
    });
    // A double-click acts as the Edit button.
    connect(names_, &QListWidget::itemDoubleClicked, edit, &QPushButton::click);

    auto* grid = new QGridLayout;
    grid->addWidget(captionLabel(1032), 0, 0);
    // The list and the preview each span rows 1 to 4 beside the button column; the current
    // format's name sits under them in row 5.
    grid->addWidget(names_, 1, 0, 4, 1);
    grid->addWidget(captionLabel(1033), 0, 1);
    grid->addWidget(preview_, 1, 1, 4, 1);
    grid->addWidget(captionLabel(1034), 5, 0);
    grid->addWidget(current_, 5, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {makeCurrent, edit, remove, add}) side->addWidget(b);
    side->addStretch(1);
    grid->addLayout(side, 1, 2, 4, 1);
    // Extra width splits 1 to 2 between the list and the preview.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(4, 1);  // extra height goes to the list and the preview
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttonRow(true));
    // The model's list is filled before the first refresh, which only copies what the model holds.
    list_.fillList();
    refresh();
    resize(640, 420);
}

void BinListDialog::refresh() {
    // clear, addItem and setCurrentRow can each emit currentRowChanged; the flag keeps the handler
    // from calling select while the list is rebuilt.
    filling_ = true;
    names_->clear();
    for (const std::string& n : list_.names) names_->addItem(qs(n));
    names_->setCurrentRow(list_.selected);
    preview_->setPlainText(qs(list_.preview));
    current_->setText(qs(list_.current));
    filling_ = false;
}

// ---- name ----

BinNameDialog::BinNameDialog(CBinNameDlg& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), name_(model) {
    edit_ = new QLineEdit(qs(model.name));
    edit_->setObjectName(QStringLiteral("edit1075"));
    // The proposed name starts selected, so typing replaces it.
    edit_->selectAll();
    auto* all = new QVBoxLayout(this);
    all->addWidget(edit_);
    all->addLayout(buttonRow(true));
    setMinimumWidth(300);
}

void BinNameDialog::writeBack() {
    name_.name = edit_->text().toStdString();
}

bool runBinListDialog(CSetBinDlg& model, Ui& ui, QWidget* parent) {
    BinListDialog d(model, ui, parent);
    const bool ok = d.exec() == QDialog::Accepted;
    // OK fills the list again, just before the dialog closes.
    if (ok) model.fillList();
    return ok;
}

bool runBinEditDialog(CBinDlgEdit& model, const Ui& ui, QWidget* parent) {
    BinEditDialog d(model, ui, parent);
    // Reports only whether OK was accepted; after a refused OK followed by Cancel, the model still
    // holds what writeBack wrote.
    return d.exec() == QDialog::Accepted;
}

bool runBinNameDialog(CBinNameDlg& model, const Ui& ui, QWidget* parent) {
    BinNameDialog d(model, ui, parent);
    return d.exec() == QDialog::Accepted;
}

}  // namespace pv::ui

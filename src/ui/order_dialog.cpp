/*
 * Shows the COrder model as two single-selection lists, before and after, with an all button, the
 * move buttons, previous and next layer buttons and the dialog's button row. Each button calls one
 * COrder member and then refills both lists from the model. A row the user selects is passed to
 * the model, but not while the lists are being refilled, which `showing_` marks.
 */
#include "order_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/order_dialog.h"

namespace pv::ui {

namespace {

// The object name carries the control number, so the list can be found by its model control.
QListWidget* numberedList(int control) {
    auto* l = new QListWidget;
    l->setObjectName(QStringLiteral("list%1").arg(control));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setMinimumSize(120, 240);
    return l;
}

// Rebuilds the list from the model's numbers in its order; clearing and adding rows fires
// currentRowChanged, so callers set `showing_` first.
void fill(QListWidget* list, const std::vector<int>& numbers, int selection) {
    list->clear();
    for (int n : numbers) list->addItem(QString::fromStdString(COrder::entryText(n)));
    list->setCurrentRow(selection);
}

}  // namespace

OrderDialog::OrderDialog(COrder& model, const Ui& ui, QWidget* parent)
    : ModelDialog(model, ui, parent), order_(model) {
    before_ = numberedList(COrder::kBeforeList);
    after_ = numberedList(COrder::kAfterList);

    auto* beforeColumn = new QVBoxLayout;
    beforeColumn->addWidget(captionLabel(COrder::kBeforeLabel));
    beforeColumn->addWidget(before_, 1);
    auto* afterColumn = new QVBoxLayout;
    afterColumn->addWidget(captionLabel(COrder::kAfterLabel));
    afterColumn->addWidget(after_, 1);

    auto* all = new QVBoxLayout;
    all->addStretch(1);
    QPushButton* allButton = captionButton(COrder::kAll);
    all->addWidget(allButton);
    all->addStretch(1);

    auto* moves = new QVBoxLayout;
    moves->addSpacing(20);
    struct Move {
        int control;
        void (COrder::*op)();
    };
    const Move moveButtons[] = {
        {COrder::kUp, &COrder::moveUp},       {COrder::kDown, &COrder::moveDown},
        {COrder::kTop, &COrder::moveTop},     {COrder::kBottom, &COrder::moveBottom},
        {COrder::kReverse, &COrder::reverse}, {COrder::kReset, &COrder::reset}};
    for (const Move& m : moveButtons) {
        QPushButton* b = captionButton(m.control);
        // Keeps Enter from pressing a focused move button, so it still reaches the dialog's own
        // default button.
        b->setAutoDefault(false);
        // The member pointer is copied out of the local array, so the lambda does not depend on
        // `moveButtons` after the constructor returns.
        auto op = m.op;
        connect(b, &QPushButton::clicked, this, [this, op] { act(op); });
        moves->addWidget(b);
    }
    moves->addStretch(1);

    auto* lists = new QHBoxLayout;
    lists->addLayout(beforeColumn, 1);
    lists->addLayout(all);
    lists->addLayout(afterColumn, 1);
    lists->addLayout(moves);

    auto* bottom = new QHBoxLayout;
    QPushButton* previous = captionButton(COrder::kPreviousLayer);
    QPushButton* next = captionButton(COrder::kNextLayer);
    previous->setAutoDefault(false);
    next->setAutoDefault(false);
    allButton->setAutoDefault(false);
    bottom->addWidget(previous);
    bottom->addWidget(next);
    bottom->addLayout(buttonRow(true), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    connect(allButton, &QPushButton::clicked, this, [this] { act(&COrder::allToAfter); });
    connect(previous, &QPushButton::clicked, this, [this] { act(&COrder::previousLayer); });
    connect(next, &QPushButton::clicked, this, [this] { act(&COrder::nextLayer); });
    // The model may move the entry, so both lists are refilled from it afterwards.
    connect(before_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        order_.doubleClickBefore(before_->row(item));
        showLists();
    });
    // Only a selection the user makes goes to the model; refills are ignored.
    connect(before_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) order_.selectBefore(row);
    });
    connect(after_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!showing_) order_.selectAfter(row);
    });
    showLists();
}

void OrderDialog::act(void (COrder::*op)()) {
    (order_.*op)();
    showLists();
}

void OrderDialog::showLists() {
    // Guards the currentRowChanged handlers while both lists are rebuilt, so the model's
    // selections are not overwritten mid-refill.
    showing_ = true;
    fill(before_, order_.before, order_.beforeSelection);
    fill(after_, order_.after, order_.afterSelection);
    showing_ = false;
}

}  // namespace pv::ui

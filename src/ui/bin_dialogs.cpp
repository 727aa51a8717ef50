#include "bin_dialogs.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "generate/binformat.h"

namespace pv::ui {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QPushButton* button(const DialogModel& m, int control) {
    auto* b = new QPushButton(qs(m.text(control)));
    b->setObjectName(QStringLiteral("button%1").arg(control));
    return b;
}

QLabel* label(const DialogModel& m, int control) {
    auto* l = new QLabel(qs(m.text(control)));
    l->setObjectName(QStringLiteral("label%1").arg(control));
    return l;
}

QHBoxLayout* okCancel(QDialog& d, const DialogModel& m) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QPushButton* ok = button(m, 1);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QPushButton* cancel = button(m, 2);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

bool runBinListDialog(CSetBinDlg& model, Ui& ui, QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(qs(model.title()));
    d.setObjectName(QStringLiteral("dialogSETBIN"));
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("list1043"));
    auto* preview = new QPlainTextEdit;
    preview->setObjectName(QStringLiteral("edit1046"));
    preview->setReadOnly(true);
    auto* current = new QLineEdit;
    current->setObjectName(QStringLiteral("edit1001"));
    current->setReadOnly(true);

    bool filling = false;
    auto refresh = [&] {
        filling = true;
        list->clear();
        for (const std::string& n : model.names) list->addItem(qs(n));
        list->setCurrentRow(model.selected);
        preview->setPlainText(qs(model.preview));
        current->setText(qs(model.current));
        filling = false;
    };
    model.fillList();
    refresh();
    QObject::connect(list, &QListWidget::currentRowChanged, &d, [&](int row) {
        if (filling || row < 0) return;
        model.select(row);
        preview->setPlainText(qs(model.preview));
    });

    QPushButton* makeCurrent = button(model, 1004);
    QPushButton* edit = button(model, 1044);
    QPushButton* remove = button(model, 1045);
    QPushButton* add = button(model, 1007);
    QObject::connect(makeCurrent, &QPushButton::clicked, &d, [&] {
        model.makeCurrent();
        refresh();
    });
    QObject::connect(edit, &QPushButton::clicked, &d, [&] {
        model.edit(ui);
        refresh();
    });
    QObject::connect(remove, &QPushButton::clicked, &d, [&] {
        model.deleteSelected();
        refresh();
    });
    QObject::connect(add, &QPushButton::clicked, &d, [&] {
        model.addNew(ui);
        refresh();
    });

    auto* grid = new QGridLayout;
    grid->addWidget(label(model, 1032), 0, 0);
    grid->addWidget(list, 1, 0, 4, 1);
    grid->addWidget(label(model, 1033), 0, 1);
    grid->addWidget(preview, 1, 1, 4, 1);
    grid->addWidget(label(model, 1034), 5, 0);
    grid->addWidget(current, 5, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {makeCurrent, edit, remove, add}) side->addWidget(b);
    side->addStretch(1);
    grid->addLayout(side, 1, 2, 4, 1);
    grid->setColumnStretch(1, 2);
    auto* all = new QVBoxLayout(&d);
    all->addLayout(grid);
    all->addLayout(okCancel(d, model));
    d.resize(640, 420);
    const bool ok = d.exec() == QDialog::Accepted;
    // OK fills the list again, just before the dialog closes.
    if (ok) model.fillList();
    return ok;
}

bool runBinEditDialog(CBinDlgEdit& model, QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(qs(model.title()));
    d.setObjectName(QStringLiteral("dialogBINEDIT"));
    d.setSizeGripEnabled(true);
    auto* single = new QRadioButton(qs(model.text(1062)));
    single->setObjectName(QStringLiteral("radio1062"));
    auto* multi = new QRadioButton(qs(model.text(1063)));
    multi->setObjectName(QStringLiteral("radio1063"));
    (model.multiArray() ? multi : single)->setChecked(true);

    auto* table = new QTableWidget(CBinDlgEdit::kRows, 2);
    table->setObjectName(QStringLiteral("grid1074"));
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < CBinDlgEdit::kRows; ++r) {
        auto* caption = new QTableWidgetItem(qs(CBinDlgEdit::caption(r)));
        caption->setFlags(Qt::ItemIsEnabled);
        auto* value = new QTableWidgetItem(qs(model.cell(r)));
        if (CBinDlgEdit::rowKind(r) == CBinDlgEdit::RowKind::Section) {
            QFont f = caption->font();
            f.setBold(true);
            caption->setFont(f);
            caption->setBackground(QColor(225, 225, 225));
            value->setFlags(Qt::ItemIsEnabled);
            value->setBackground(QColor(225, 225, 225));
        }
        table->setItem(r, 0, caption);
        table->setItem(r, 1, value);
    }
    table->resizeColumnToContents(0);

    auto* radios = new QHBoxLayout;
    radios->addWidget(single);
    radios->addWidget(multi);
    radios->addStretch(1);
    auto* all = new QVBoxLayout(&d);
    all->addLayout(radios);
    all->addWidget(table, 1);
    all->addLayout(okCancel(d, model));
    d.resize(520, 640);
    if (d.exec() != QDialog::Accepted) return false;
    model.setMultiArray(multi->isChecked());
    for (int r = 0; r < CBinDlgEdit::kRows; ++r) {
        if (CBinDlgEdit::rowKind(r) == CBinDlgEdit::RowKind::Section) continue;
        model.setCell(r, table->item(r, 1)->text().toStdString());
    }
    return true;
}

bool runBinNameDialog(CBinNameDlg& model, QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(qs(model.title()));
    d.setObjectName(QStringLiteral("dialogBINNAME"));
    auto* edit = new QLineEdit(qs(model.name));
    edit->setObjectName(QStringLiteral("edit1075"));
    edit->selectAll();
    auto* all = new QVBoxLayout(&d);
    all->addWidget(edit);
    all->addLayout(okCancel(d, model));
    d.setMinimumWidth(300);
    if (d.exec() != QDialog::Accepted) return false;
    model.name = edit->text().toStdString();
    return true;
}

}  // namespace pv::ui

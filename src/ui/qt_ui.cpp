/*
 * Carries out the core's Ui requests with Qt dialogs parented on the host widget. Message boxes
 * get their buttons relabelled in the interface language. File dialogs take their name filters
 * from the program's "|"-separated filter strings. There is also a font dialog and one modal
 * dialog per model type. Most model dialogs go through runModal; the bin dialogs and the send
 * dialog have their own entry points. Status, title and repaint calls are passed on to the UiHost
 * and dropped when there is none.
 */
#include "qt_ui.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "base/dialogs.h"
#include "base/settings.h"
#include "bin_dialogs.h"
#include "dialogs.h"
#include "document/import.h"
#include "document/order_dialog.h"
#include "generate/binformat.h"
#include "generate/settings_dialog.h"
#include "link/dialogs.h"
#include "link_dialogs.h"
#include "order_dialog.h"
#include "output_windows.h"
#include "view/origin_dialog.h"
#include "widget_text.h"

namespace pv::ui {

namespace {

// The dialog lives on the stack only for its modal loop; the result is true only for Accepted, so
// cancelling or closing the window gives false.
template <class Dialog, class Model>
bool runModal(QWidget* parent, Model& model, const Ui& ui) {
    Dialog dialog(model, ui, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

// Reads the filter as name/pattern pairs. For example, "Bin(*.bin)|*.bin;*.b2|All|*.*|" splits
// into five parts, the last one empty. It gives "Bin(*.bin) (*.bin *.b2)" and "All (*.*)", and the
// loop stops at i = 4 because there is no fifth pattern.
QStringList qtNameFilters(const std::string& filter) {
    const QStringList parts = qs(filter).split(QLatin1Char('|'));
    QStringList out;
    // Requiring i + 1 to be in range keeps the empty part after a trailing "|" from being taken as
    // a name without patterns.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        // An empty name ends the list, even if later pairs follow.
        if (name.isEmpty()) break;
        QString patterns = parts[i + 1];
        // Qt separates the patterns of one name filter by spaces; simplified() folds runs of
        // spaces and trims the ends.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(name, patterns.simplified());
    }
    return out;
}

// Takes the last parenthesised list at the end of the filter. "Bin(*.bin) (*.bin)" gives "bin".
// "(*.bin *.b2)" has two patterns, so it gives empty. "(*.*)" leaves "*", which is rejected by the
// wildcard check.
QString suffixOfPatterns(const QString& nameFilter) {
    static const QRegularExpression last(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = last.match(nameFilter);
    if (!m.hasMatch()) return {};
    const QStringList patterns = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.size() != 1) return {};
    const QString& p = patterns.front();
    // A size of at least 3 rejects a bare "*." that has no extension after the dot.
    if (!p.startsWith(QLatin1String("*.")) || p.size() < 3) return {};
    const QString ext = p.mid(2);
    if (ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return {};
    return ext;
}

Answer QtUi::messageBox(const std::string& text, Buttons buttons) {
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Plotvane"));
    box.setText(qs(text));
    QMessageBox::StandardButtons set;
    switch (buttons) {
        case Buttons::Ok:
            set = QMessageBox::Ok;
            box.setIcon(QMessageBox::Information);
            break;
        case Buttons::OkCancel:
            set = QMessageBox::Ok | QMessageBox::Cancel;
            box.setIcon(QMessageBox::Question);
            break;
        case Buttons::YesNo:
            set = QMessageBox::Yes | QMessageBox::No;
            box.setIcon(QMessageBox::Question);
            break;
        case Buttons::YesNoCancel:
            set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            box.setIcon(QMessageBox::Question);
            break;
    }
    box.setStandardButtons(set);
    // The buttons speak the interface language, whatever the system's is.
    const std::pair<QMessageBox::StandardButton, const char*> names[] = {
        {QMessageBox::Ok, say("确定", "OK")},
        {QMessageBox::Cancel, say("取消", "Cancel")},
        {QMessageBox::Yes, say("是(&Y)", "&Yes")},
        {QMessageBox::No, say("否(&N)", "&No")}};
    // button() returns null for standard buttons that are not in the box, so only the buttons
    // shown are renamed.
    for (const auto& [button, name] : names) {
        if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf8(name));
    }
    // Cancel, and any result other than the three handled below, falls into the default branch.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Ok:
            return Answer::Ok;
        default:
            // Closing the box counts as its way out: Cancel where offered, else No or OK.
            if (buttons == Buttons::YesNo) return Answer::No;
            if (buttons == Buttons::Ok) return Answer::Ok;
            return Answer::Cancel;
    }
}

std::optional<std::string> QtUi::fileDialog(FileDialog& d) {
    QFileDialog dialog(parent_);
    dialog.setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(d.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = qtNameFilters(d.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. A value of 0 or one past the list leaves the filter selection to
    // the dialog.
    const int index = d.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    if (!d.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!d.proposedName.empty()) dialog.selectFile(qs(d.proposedName));
    // A name typed without extension gets the one of the filter in force, or the default one.
    const QString fallback = qs(d.defaultExt);
    // The fallback is captured by value, so the lambda and its copy in the connection below stay
    // usable for the whole dialog.
    auto suffixFor = [fallback](const QString& filter) {
        const QString s = suffixOfPatterns(filter);
        return s.isEmpty() ? fallback : s;
    };
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    // The dialog is the connection's context, so the connection ends when the dialog does. Each
    // filter change updates the default suffix.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixFor](const QString& f) { dialog.setDefaultSuffix(suffixFor(f)); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    // The filter in force is written back as a 1-based index for the next call; indexOf gives -1
    // when the filter is not in the list, and then the index is left as it was.
    const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter());
    if (chosen >= 0) d.filterIndex = static_cast<int>(chosen) + 1;
    return files.front().toStdString();
}

bool QtUi::fontDialog(FontChoice& font) {
    QFontDialog dialog(qtFont(font), parent_);
    dialog.setObjectName(QStringLiteral("fontDialog"));
    dialog.setWindowTitle(QString::fromUtf8(say("字体", "Font")));
    // The font is left unchanged unless the dialog is accepted.
    if (dialog.exec() != QDialog::Accepted) return false;
    font = fontChoice(dialog.selectedFont());
    return true;
}

void QtUi::setStatus(int pane, const std::string& text) {
    if (host_) host_->showStatus(pane, qs(text));
}

void QtUi::setTitle(const std::string& title) {
    if (host_) host_->showTitle(qs(title));
}

void QtUi::requestRepaint() {
    if (host_) host_->repaintView();
}

bool QtUi::runDialog(CAboutDlg& m) {
    return runModal<AboutDialog>(parent_, m, *this);
}
bool QtUi::runDialog(CSet& m) {
    return runModal<SettingsDialog>(parent_, m, *this);
}
bool QtUi::runDialog(COrgin& m) {
    return runModal<OriginDialog>(parent_, m, *this);
}
bool QtUi::runDialog(CSetUnit& m) {
    return runModal<PlotUnitDialog>(parent_, m, *this);
}
bool QtUi::runDialog(CSetBinDlg& m) {
    return runBinListDialog(m, *this, parent_);
}
bool QtUi::runDialog(CBinDlgEdit& m) {
    return runBinEditDialog(m, *this, parent_);
}
bool QtUi::runDialog(CBinNameDlg& m) {
    return runBinNameDialog(m, *this, parent_);
}
bool QtUi::runDialog(COrder& m) {
    return runModal<OrderDialog>(parent_, m, *this);
}

bool QtUi::runDialog(Connect& m) {
    return runModal<ConnectDialog>(parent_, m, *this);
}
bool QtUi::runDialog(CSend& m) {
    // The dialog centres itself on the view, the main window's central widget.
    auto* main = qobject_cast<QMainWindow*>(parent_.data());
    SendDialog dialog(m, *this, parent_, main ? main->centralWidget() : nullptr);
    return dialog.exec() == QDialog::Accepted;
}
bool QtUi::runDialog(CQrjNameDlg& m) {
    return runModal<QrjNameDialog>(parent_, m, *this);
}
bool QtUi::runDialog(CChangeNum& m) {
    return runModal<BlockNumberDialog>(parent_, m, *this);
}
bool QtUi::runDialog(CSendToTable& m) {
    return runModal<TableExportDialog>(parent_, m, *this);
}

}  // namespace pv::ui

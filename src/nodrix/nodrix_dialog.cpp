/*
 * Provides the Qt front end of the dialog core. NodrixDialog builds the widgets, implements
 * NodrixUi for the core's message boxes, and routes every button, drop-down, timer tick and menu
 * action through run(). run() copies widget contents into the core's fields (pull), calls the
 * operation, and then copies the fields back into the widgets (push). The pushing_ flag makes
 * run() ignore any operation requested while push is refreshing widgets. runNodrix first checks
 * the library with a minimal NodrixUi and only then shows the dialog.
 */
#include "nodrix_dialog.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "widget_text.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits at global scope.
static void registerNodrixResources() {
    Q_INIT_RESOURCE(nodrix);
}

namespace nodrix {

namespace {

using pv::ui::qs;
using pv::ui::ss;

QStringList qList(const std::vector<std::string>& list) {
    QStringList out;
    for (const auto& s : list) out << qs(s);
    return out;
}

// Lists the entries currently shown, so that showList can compare them with the core's list.
QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Shows `list` in `box` (only when it changed, so an open list keeps its place), then the
// selection and the text.
void showList(QComboBox* box, const std::vector<std::string>& list, int index,
              const std::string& text) {
    // Clearing only on a difference keeps the current entry and an open popup undisturbed when
    // nothing changed.
    const QStringList want = qList(list);
    if (items(box) != want) {
        box->clear();
        box->addItems(want);
    }
    // An index the box does not hold becomes -1, which shows no selection.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    if (box->isEditable()) box->setEditText(qs(text));
}

// The selected entry of an editable box, or -1 when the text is not that entry's (typed).
int selectedIndex(const QComboBox* box) {
    // For example, if entry 1 is "3" but the user typed "31", the result is -1, so the core treats
    // the text as typed.
    const int i = box->currentIndex();
    return i >= 0 && box->itemText(i) == box->currentText() ? i : -1;
}

QPushButton* button(QWidget* parent, const char* text, int id) {
    auto* b = new QPushButton(qs(text), parent);
    // Names such as "id1001" let control() find the widget by its control number.
    b->setObjectName(QStringLiteral("id%1").arg(id));
    // Enter never presses a button of this dialog.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

template <class Box>
Box* combo(QWidget* parent, int id, bool editable) {
    auto* c = new Box(parent);
    c->setObjectName(QStringLiteral("id%1").arg(id));
    c->setEditable(editable);
    // Typing plus Enter would otherwise add entries that addUnderListRule did not approve.
    c->setInsertPolicy(QComboBox::NoInsert);  // the core's list rule decides what is listed
    c->setMaxVisibleItems(12);
    return c;
}

}  // namespace

void initNodrixResources() {
    // A local static initialiser runs exactly once, even if dialogs are built repeatedly.
    static const bool done = [] {
        registerNodrixResources();
        return true;
    }();
    (void)done;
}

void DropDownCombo::showPopup() {
    // Emitted before the list opens, so FillPorts or Search can refill the list that is about to
    // be shown.
    emit aboutToDropDown();
    QComboBox::showPopup();
}

NodrixDialog::NodrixDialog(Korvo& korvo, QWidget* parent)
    : QDialog(parent), core_(static_cast<NodrixUi&>(*this), korvo) {
    initNodrixResources();
    setObjectName(QStringLiteral("CNodrixDlg"));
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(9);
    setFont(font);
    const QIcon icon(QStringLiteral(":/nodrix/nodrix.svg"));
    setWindowIcon(icon);

    port_ = combo<DropDownCombo>(this, kIdPort, true);
    baud_ = combo<QComboBox>(this, kIdBaud, true);
    parity_ = combo<QComboBox>(this, kIdParity, false);
    address_ = combo<DropDownCombo>(this, kIdAddress, true);
    mac_ = new QLineEdit(this);
    mac_->setObjectName(QStringLiteral("id%1").arg(kIdMac));
    address_->setMinimumContentsLength(18);
    // Twenty-two digit widths leave room for the 17-character MAC text.
    mac_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 22);

    auto* linkCom = button(this, "链接", kIdLinkCom);
    auto* autoLink = button(this, "自动链接", kIdAutoLink);
    auto* linkIp = button(this, "链接", kIdLinkIp);
    auto* closeLink = button(this, "关闭链接", kIdCloseLink);
    auto* readMac = button(this, "读取", kIdReadMac);
    auto* writeMac = button(this, "修改", kIdWriteMac);
    auto* exit = button(this, "退出", kIdExit);

    // Controls the dialog keeps but never shows.
    auto* ok = button(this, "确定", kIdOk);
    auto* restore = button(this, "还原出厂状态", kIdRestore);
    capture_ = button(this, kCaptureText, kIdCapture);
    auto* clear = button(this, "清空", kIdClear);
    output_ = new QPlainTextEdit(this);
    output_->setObjectName(QStringLiteral("id%1").arg(kIdOutput));
    output_->setReadOnly(true);
    for (QWidget* w : {static_cast<QWidget*>(ok), static_cast<QWidget*>(restore),
                       static_cast<QWidget*>(capture_), static_cast<QWidget*>(clear),
                       static_cast<QWidget*>(output_)})
        w->hide();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->addWidget(new QLabel(QStringLiteral("COM"), this), 0, 0);
    auto* serial = new QHBoxLayout;
    serial->addWidget(port_, 2);
    serial->addWidget(baud_, 3);
    serial->addWidget(parity_, 3);
    grid->addLayout(serial, 0, 1);
    grid->addWidget(linkCom, 0, 2);
    grid->addWidget(autoLink, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("IP"), this), 1, 0);
    grid->addWidget(address_, 1, 1);
    grid->addWidget(linkIp, 1, 2);
    grid->addWidget(closeLink, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("MAC"), this), 2, 0);
    grid->addWidget(mac_, 2, 1);
    grid->addWidget(readMac, 2, 2);
    grid->addWidget(writeMac, 2, 3);
    grid->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(exit);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(bottom);

    connect(linkCom, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::LinkCom); });
    connect(autoLink, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::AutoLink); });
    connect(linkIp, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::LinkIp); });
    connect(closeLink, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::CloseLink); });
    connect(readMac, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::ReadMac); });
    connect(writeMac, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::WriteMac); });
    connect(restore, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::RestoreFactory); });
    connect(capture_, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::Capture); });
    connect(clear, &QPushButton::clicked, this, [this] { run(&CNodrixDlg::Clear); });
    // Exit closes without the core: reject, just like Escape.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(port_, &DropDownCombo::aboutToDropDown, this, [this] { run(&CNodrixDlg::FillPorts); });
    connect(address_, &DropDownCombo::aboutToDropDown, this, [this] { run(&CNodrixDlg::Search); });

    // Open fills the core's fields before the first push, and the timer starts only after the
    // widgets show that state.
    core_.Open();
    push();
    adjustSize();
    watch_ = new QTimer(this);
    // Each tick runs Watch, which marks the link as lost when the controller stops answering.
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, [this] { run(&CNodrixDlg::Watch); });
    watch_->start();
}

NodrixDialog::~NodrixDialog() = default;

QWidget* NodrixDialog::control(int id) const {
    // Returns null when no child carries that control number.
    return findChild<QWidget*>(QStringLiteral("id%1").arg(id));
}

void NodrixDialog::pull() {
    core_.portText = ss(port_->currentText());
    // The port index is taken from selectedIndex, so typed text yields -1 and FillPorts later
    // picks entry 0.
    core_.portIndex = selectedIndex(port_);
    core_.baudText = ss(baud_->currentText());
    // The parity index comes from the non-editable box's current entry, and setBaud maps -1 to 0.
    core_.parityIndex = parity_->currentIndex();
    core_.addressText = ss(address_->currentText());
    core_.macEdit = ss(mac_->text());
}

void NodrixDialog::push() {
    pushing_ = true;
    showList(port_, core_.portList, core_.portIndex, core_.portText);
    // The baud box shows a selection only when the text matches a listed rate; the last match
    // wins.
    int baudIndex = -1;
    for (std::size_t i = 0; i < core_.baudList.size(); ++i)
        if (core_.baudList[i] == core_.baudText) baudIndex = int(i);
    showList(baud_, core_.baudList, baudIndex, core_.baudText);
    if (items(parity_) != qList(core_.parityList)) {
        parity_->clear();
        parity_->addItems(qList(core_.parityList));
    }
    parity_->setCurrentIndex(core_.parityIndex);
    if (address_->currentText() != qs(core_.addressText) ||
        items(address_) != qList(core_.addressList))
        showList(address_, core_.addressList, -1, core_.addressText);
    // Setting the same text again would move the cursor, so it is skipped.
    if (mac_->text() != qs(core_.macEdit)) mac_->setText(qs(core_.macEdit));
    setWindowTitle(qs(core_.title));
    capture_->setText(qs(core_.captureButton));
    output_->setPlainText(qs(core_.captureText));
    pushing_ = false;
}

void NodrixDialog::run(void (CNodrixDlg::*op)()) {
    // A request arriving while widgets are being refreshed is dropped, not queued.
    if (pushing_) return;
    pull();
    (core_.*op)();
    push();
}

void NodrixDialog::keyPressEvent(QKeyEvent* event) {
    // Enter does nothing here (the hidden default button 确定 does nothing either); Escape
    // closes the dialog as the close box does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NodrixDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The About box sits in the window's own menu: window managers here offer applications no
    // place in the system menu.
    QMenu menu(this);
    menu.addAction(qs(kAboutMenu), this, [this] { run(&CNodrixDlg::About); });
    menu.exec(event->globalPos());
}

void NodrixDialog::message(const std::string& text) {
    // An operation may show a box mid-way (for example, LinkCom shows 链接失败 after setting the
    // title), so the widgets are refreshed first.
    push();  // the box shows over the dialog's present state
    QMessageBox box(this);
    box.setWindowTitle(qs(kProgramName));
    box.setText(qs(text));
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool NodrixDialog::askOkCancel(const std::string& text) {
    push();
    QMessageBox box(this);
    box.setWindowTitle(qs(kProgramName));
    box.setText(qs(text));
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // Closing the box without a button does not return Ok, so it counts as Cancel.
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> NodrixDialog::saveFile(const std::string& defaultExt,
                                                  const std::string& proposedName) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(qs(defaultExt));
    dialog.selectFile(qs(proposedName));
    // Cancelling, or accepting with no file chosen, returns nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ss(dialog.selectedFiles().front());
}

void NodrixDialog::about() {
    // The box lives on the stack; its labels and buttons are parented to it and go with it.
    QDialog box(this);
    box.setObjectName(QStringLiteral("AboutNodrix"));
    box.setWindowTitle(qs(kAboutTitle));
    auto* iconLabel = new QLabel(&box);
    iconLabel->setPixmap(windowIcon().pixmap(32, 32));
    auto* version = new QLabel(qs(kAboutVersion), &box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel);
    row->addSpacing(12);
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->addLayout(row);
    layout->addWidget(buttons);
    box.exec();
}

namespace {

// Messages before the dialog exists.
class StartUi : public NodrixUi {
public:
    void message(const std::string& text) override {
        QMessageBox box;
        box.setWindowTitle(qs(kProgramName));
        box.setText(qs(text));
        box.setIcon(QMessageBox::Critical);
        box.exec();
    }
    bool askOkCancel(const std::string&) override { return false; }
    std::optional<std::string> saveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void about() override {}
};

}  // namespace

int runNodrix(Korvo& korvo) {
    StartUi startUi;
    CNodrixApp app(startUi, korvo);
    // Exit code 1 when the library fails to start. Otherwise the program returns 0 once the dialog
    // closes, however it was closed.
    if (!app.InitInstance()) return 1;
    NodrixDialog dialog(korvo);
    dialog.exec();
    return 0;
}

}  // namespace nodrix

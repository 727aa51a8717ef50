// The grid widget with its in-place editors and title tip, and the Bin format dialogs built on
// it, driven with real key and mouse events.
#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "base/settings.h"
#include "bin_dialogs.h"
#include "generate/binformat.h"
#include "grid/bin_grid.h"
#include "grid/grid_ctrl.h"
#include "qt_ui.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;
using grid::CellId;

namespace {

// Runs `act` on the modal dialog named `name` as soon as it shows.
void whenModal(const QString& name, std::function<void(QWidget*)> act) {
    // The timer polls every 10 ms instead of firing once, because the dialog is not yet shown when
    // whenModal is called and nested dialogs open only after an earlier callback clicks. It stops
    // and schedules its own deletion before act runs, so act runs once even if it opens another
    // modal loop, and a whenModal called inside act polls on a timer of its own.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
        QWidget* w = uitest::activeModal();
        // Any other modal, or none, is passed over, so the callback waits for the dialog with this
        // object name.
        if (!w || w->objectName() != name) return;
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start();
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// A missing or unreadable file gives an empty array, which callers catch with isEmpty or by
// comparing bytes.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types keys into the grid's in-place editor while one is open, else into the grid.
QWidget* keyTarget(CGridCtrl* g) {
    // The target is looked up again for every key, since a key can open or close an editor; one
    // sequence can so open, fill and commit editors in turn.
    return g->editor() ? g->editor() : g;
}
void keys(CGridCtrl* g, const QString& text) {
    for (QChar c : text) QTest::keyClick(keyTarget(g), c.toLatin1());
}
void key(CGridCtrl* g, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(keyTarget(g), k, m);
}

}  // namespace

class GridTest : public QObject {
    Q_OBJECT

    // A shown grid of `rows` x 2 with read-only labels in column 0 when `labels`.
    std::unique_ptr<CGridCtrl> makeGrid(int rows, bool labels) {
        // The window must be active and the grid focused, or key clicks would not reach it; a
        // timeout only warns here, leaving later checks to fail.
        auto g = std::make_unique<CGridCtrl>();
        g->model().setColumnCount(2);
        g->model().setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            g->model().setText(r, 0, "label" + std::to_string(r));
            if (labels) g->model().setState(r, 0, grid::kReadOnly);
            g->model().setText(r, 1, std::to_string(100 * (r + 1)));
        }
        g->model().setColumnWidth(0, 120);
        g->model().setColumnWidth(1, 120);
        g->resize(300, 200);
        g->show();
        g->activateWindow();
        if (!QTest::qWaitForWindowActive(g.get())) qWarning("grid window not active");
        g->setFocus();
        return g;
    }

private slots:
    void lineEditKeySequences() {
        auto g = makeGrid(4, true);
        auto& m = g->model();
        m.setFocusCell({0, 1});
        // One typed character on a focused cell opens a CInPlaceEdit holding just that character;
        // Return then commits it, marks the cell modified, closes the editor and hands focus back
        // to the grid.
        keys(g.get(), "7");
        auto* edit = qobject_cast<CInPlaceEdit*>(g->editor());
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("7"));
        key(g.get(), Qt::Key_Return);
        QCOMPARE(q(m.text(0, 1)), q(std::string("7")));
        QVERIFY(m.isModified(0, 1));
        QVERIFY(!g->editor());
        QCOMPARE(QApplication::focusWidget(), g.get());

        // F2 keeps the text and puts the caret at its end; arrows then move the caret.
        m.setFocusCell({1, 1});
        key(g.get(), Qt::Key_F2);
        keys(g.get(), "7");
        key(g.get(), Qt::Key_Left);
        keys(g.get(), "5");
        key(g.get(), Qt::Key_Return);
        // Row 1 starts as "200": F2 keeps it with the caret at the end, "7" makes "2007", Left
        // puts the caret before the 7, and "5" makes "20057".
        QCOMPARE(q(m.text(1, 1)), q(std::string("20057")));

        // Escape puts the old text back.
        m.setFocusCell({2, 1});
        keys(g.get(), "99");
        key(g.get(), Qt::Key_Escape);
        // Escape restores "300" and leaves the cell unmodified.
        QCOMPARE(q(m.text(2, 1)), q(std::string("300")));
        QVERIFY(!m.isModified(2, 1));

        // Typing then Down walks on editing the next value; the label column stays shut.
        m.setFocusCell({2, 1});
        keys(g.get(), "1");
        // Down commits "1" to row 2 and opens an editor on row 3 at once, as session().cell shows.
        key(g.get(), Qt::Key_Down);
        QCOMPARE(q(m.text(2, 1)), q(std::string("1")));
        QVERIFY(qobject_cast<CInPlaceEdit*>(g->editor()));
        QVERIFY(m.session().cell == (CellId{3, 1}));
        key(g.get(), Qt::Key_Escape);
        m.setFocusCell({3, 0});
        // On a read-only label cell typing, F2 and a double click all leave no editor open.
        keys(g.get(), "x");
        key(g.get(), Qt::Key_F2);
        QVERIFY(!g->editor());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->cellRect({3, 0}).center());
        QVERIFY(!g->editor());
        // Delete empties the selected value.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect({3, 1}).center());
        // Delete on the clicked value empties it without opening an editor.
        key(g.get(), Qt::Key_Delete);
        QCOMPARE(q(m.text(3, 1)), q(std::string()));
    }

    void tabContinuesInTheNextRowAndLeavesAtTheEnd() {
        QWidget w;
        // No cell is read-only here, so column 0 takes input and Tab can wrap to it.
        auto* g = new CGridCtrl(&w);
        auto* after = new QLineEdit(&w);
        after->setObjectName(QStringLiteral("after"));
        g->setGeometry(0, 0, 300, 150);
        after->setGeometry(0, 160, 100, 20);
        g->model().setColumnCount(2);
        g->model().setRowCount(2);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        g->setFocus();
        g->model().setFocusCell({0, 1});
        keys(g, "4");
        key(g, Qt::Key_Tab);
        QCOMPARE(q(g->model().text(0, 1)), q(std::string("4")));
        // Tab commits the "4" and moves from the last column of row 0 to column 0 of row 1, still
        // editing.
        QVERIFY(g->model().session().cell == (CellId{1, 0}));
        keys(g, "5");
        key(g, Qt::Key_Tab);
        keys(g, "6");
        // Tab from the last cell commits "6", ends editing and passes focus to the next widget in
        // tab order, the "after" edit.
        key(g, Qt::Key_Tab);  // past the last cell: on to the next control
        QCOMPARE(q(g->model().text(1, 0)), q(std::string("5")));
        QCOMPARE(q(g->model().text(1, 1)), q(std::string("6")));
        QVERIFY(!g->model().editing());
        QCOMPARE(QApplication::focusWidget(), after);
    }

    void comboAndCheckComboEditors() {
        auto g = makeGrid(2, true);
        auto& m = g->model();
        // Row 0 becomes a combo with two options; row 1 a check combo with the options "0" to "15"
        // and "0,1" checked.
        m.setCellKind(0, 1, grid::CellKind::Combo);
        m.setOptions(0, 1, {"Absolute motion", "Relative motion"});
        m.setText(0, 1, "Absolute motion");
        m.setCellKind(1, 1, grid::CellKind::CheckCombo);
        std::vector<std::string> outputs;
        for (int i = 0; i < 16; ++i) outputs.push_back(std::to_string(i));
        m.setOptions(1, 1, outputs);
        m.setText(1, 1, "0,1");

        m.setFocusCell({0, 1});
        key(g.get(), Qt::Key_F2);
        // QPointer because the editor goes away when it closes; the QTRY checks test it for null
        // before touching its view.
        QPointer<CInPlaceList> list = qobject_cast<CInPlaceList*>(g->editor());
        QVERIFY(list);
        QCOMPARE(list->currentText(), QStringLiteral("Absolute motion"));
        QTRY_VERIFY(list && list->view()->isVisible());  // the list opens at once
        QTest::keyClick(list->view(), Qt::Key_Down);
        // Down then Return picks the next option, closes the editor and writes "Relative motion"
        // into the cell.
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!g->editor());
        QCOMPARE(q(m.text(0, 1)), q(std::string("Relative motion")));

        m.setFocusCell({1, 1});
        key(g.get(), Qt::Key_F2);
        QPointer<CInPlaceCheckList> checks = qobject_cast<CInPlaceCheckList*>(g->editor());
        QVERIFY(checks);
        QTRY_VERIFY(checks && checks->view()->isVisible());
        QAbstractItemView* v = checks->view();
        // A click checks an option and leaves the list open; so does the space bar.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          v->visualRect(v->model()->index(3, 0)).center());
        QVERIFY(v->isVisible());
        v->setCurrentIndex(v->model()->index(0, 0));
        // From 0 and 1 checked, the click adds 3 and Space removes 0, leaving "1, 3", written with
        // ", " though the cell began as "0,1".
        QTest::keyClick(v, Qt::Key_Space);  // unchecks 0
        QCOMPARE(q(checks->checkedText()), q(std::string("1, 3")));
        // Hiding the popup ends the edit and commits the checked text, marking the cell modified.
        checks->hidePopup();
        QTRY_VERIFY(!g->editor());
        QCOMPARE(q(m.text(1, 1)), q(std::string("1, 3")));
        QVERIFY(m.isModified(1, 1));
    }

    void titleTipShowsCutTextAndPassesTheMouseOn() {
        auto g = makeGrid(30, false);
        auto& m = g->model();
        const std::string longText = "Interpolation speed modifies the command name";
        m.setText(2, 0, longText);
        QTest::mouseMove(g->viewport(), g->cellRect({1, 0}).center());
        // The tip shows only for text cut off by the cell's width; "label1" fits, the long text
        // does not.
        QVERIFY(!g->titleTip()->isVisible());  // "label1" fits
        QTest::mouseMove(g->viewport(), g->cellRect({2, 0}).center());
        QTRY_VERIFY(g->titleTip()->isVisible());
        // The tip pads the text with a space on each side and is wider than the cell it covers.
        QCOMPARE(g->titleTip()->text(), QString::fromStdString(" " + longText + " "));
        QVERIFY(g->titleTip()->width() > g->cellRect({2, 0}).width());

        // A click on the tip reaches the cell below it.
        const QPoint onTip(10, g->titleTip()->height() / 2);
        // A click on the tip moves the focus cell to the cell beneath it and hides the tip.
        QTest::mouseClick(g->titleTip(), Qt::LeftButton, {}, onTip);
        QVERIFY(m.focusCell() == (CellId{2, 0}));
        QVERIFY(!g->titleTip()->isVisible());

        // So does the wheel.
        QTest::mouseMove(g->viewport(), g->cellRect({1, 0}).center());
        QTest::mouseMove(g->viewport(), g->cellRect({2, 0}).center());
        QTRY_VERIFY(g->titleTip()->isVisible());
        const int before = g->verticalScrollBar()->value();
        const QPointF global = g->titleTip()->mapToGlobal(QPointF(onTip));
        // A delta of -120 is one wheel notch down; with 30 rows in a 200-pixel grid the view can
        // scroll, so the value must grow.
        QWheelEvent wheel(QPointF(onTip), global, {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->titleTip(), &wheel);
        QVERIFY(g->verticalScrollBar()->value() > before);
    }

    // A new format made from the list, edited through the grid with the keyboard and saved.
    void newFormatEditedInTheDialogs() {
        QTemporaryDir dir;
        uitest::Speaker sp(false);
        // The app directory is a temporary one, so the formats under BinFormat are written there;
        // the Orbel file must exist and its bytes are kept to show that saving Mine leaves other
        // formats untouched.
        sp.ws.settings.appDir = dir.path().toStdString();
        QtUi& ui = sp.ui;
        CSetBinDlg list(sp.ws);
        list.fillList();
        const QString folder = dir.path() + QStringLiteral("/BinFormat/");
        const QByteArray orbel = fileBytes(folder + QString::fromUtf8("Orbel格式.ini"));
        QVERIFY(!orbel.isEmpty());

        QStringList refusals;
        // Registered before addNew, which returns only after every dialog it opens has closed. The
        // name dialog proposes "Format0"; its callback sets up the editor callback before clicking
        // OK, so the poller is already waiting when the editor opens.
        whenModal(QStringLiteral("dialogBINNAME"), [&](QWidget* w) {
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edit1075"));
            QCOMPARE(edit->text(), QStringLiteral("Format0"));
            edit->setText(QStringLiteral("Mine"));
            whenModal(QStringLiteral("dialogBINEDIT"), [&](QWidget* e) {
                auto* d = static_cast<BinEditDialog*>(e);
                d->warn = [&](const QString& t) { refusals << t; };
                CGridCtrl* g = d->grid();
                // A new format's editor holds 69 rows, row 0 being the file header heading.
                QCOMPARE(g->model().rowCount(), 69);
                QCOMPARE(q(g->model().text(0, 0)), q(std::string("File header Settings")));
                g->setFocus();
                g->model().setFocusCell({1, 1});
                // "1x" is committed to the cell but refused on OK, with a warning naming the
                // Length row, and the dialog stays open.
                keys(d->grid(), "1x");  // not a number: OK is refused, naming the row
                key(d->grid(), Qt::Key_Return);
                d->findChild<QPushButton*>(QStringLiteral("button1"))->click();
                QCOMPARE(refusals.size(), 1);
                QVERIFY(refusals[0].contains(QStringLiteral("Length")));
                QVERIFY(d->isVisible());
                g->setFocus();
                // Typing "10" opens a fresh editor in place of the bad text; Down commits it and
                // opens row 2, whose edit Escape drops.
                keys(d->grid(), "10");
                key(d->grid(), Qt::Key_Down);  // walks on editing row 2
                key(d->grid(), Qt::Key_Escape);
                g->model().setFocusCell({25, 1});
                keys(d->grid(), "6");
                key(d->grid(), Qt::Key_Down);
                key(d->grid(), Qt::Key_Escape);
                // Rows 28 and 29 get 1 and 2, Down carrying the edit from one to the next; with 10
                // and 6 above they are the values the saved file is checked for below.
                g->model().setFocusCell({28, 1});
                keys(d->grid(), "1");
                key(d->grid(), Qt::Key_Down);
                keys(d->grid(), "2");
                key(d->grid(), Qt::Key_Return);
                d->findChild<QRadioButton*>(QStringLiteral("radio1063"))->click();
                d->findChild<QPushButton*>(QStringLiteral("button1"))->click();
            });
            w->findChild<QPushButton*>(QStringLiteral("button1"))->click();
        });
        list.addNew(ui);
        const QByteArray mine = fileBytes(folder + QStringLiteral("Mine.ini"));
        // The saved file starts with the section [Mine], and its lines end in CRLF.
        QVERIFY(mine.startsWith("[Mine]\r\nChangeArray=true\r\nm_FileLen=10\r\nm_FileSign=0\r\n"));
        QVERIFY(
            mine.contains("\r\nm_LineLen=6\r\nm_LineNameLoc=-1\r\nm_LineSignLoc=-1\r\n"
                          "m_LineXLoc=1\r\nm_LineYLoc=2\r\n"));
        QVERIFY(mine.contains("\r\nm_IOChoose=0\r\n"));
        QCOMPARE(fileBytes(folder + QString::fromUtf8("Orbel格式.ini")), orbel);

        // Cancel in the editor leaves the file as it was.
        whenModal(QStringLiteral("dialogBINEDIT"), [](QWidget* e) {
            auto* d = static_cast<BinEditDialog*>(e);
            d->grid()->setFocus();
            d->grid()->model().setFocusCell({1, 1});
            keys(d->grid(), "77");
            key(d->grid(), Qt::Key_Return);
            d->reject();
        });
        list.edit(ui);
        QCOMPARE(fileBytes(folder + QStringLiteral("Mine.ini")), mine);
    }

    void editorCaptionsFollowTheLanguage_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << true;
        QTest::newRow("en") << false;
    }
    void editorCaptionsFollowTheLanguage() {
        QFETCH(bool, chinese);
        uitest::Speaker sp(chinese);
        // The model is built from newFormatValues in the same language as the Speaker, so the
        // grid's headings and options follow it too.
        CBinDlgEdit model(newFormatValues(chinese));
        BinEditDialog d(model, sp.ui, nullptr);
        QCOMPARE(d.windowTitle(), QString::fromStdString(dialogTitle(sp.ws.texts, "BINEDIT")));
        for (const char* name : {"radio1062", "radio1063"}) {
            auto* r = d.findChild<QRadioButton*>(QString::fromLatin1(name));
            // Each radio caption must be found: neither empty nor the "Not found" text.
            QVERIFY(!r->text().isEmpty() && r->text() != QStringLiteral("Not found"));
        }
        QCOMPARE(q(d.grid()->model().text(22, 0)),
                 q(std::string(chinese ? "直线插补设置" : "Line interpolation Settings")));
        QCOMPARE(q(d.grid()->model().text(4, 1)),
                 q(std::string(chinese ? "绝对运动" : "Absolute motion")));
        QCOMPARE(q(d.grid()->model().cell(4, 1).options.back()),
                 q(std::string(chinese ? "相对运动" : "Relative motion")));
        // Rows 0, 1 and 14 of the value column must each carry their own background colour.
        QVERIFY(d.grid()->model().background(0, 1) == (Color{185, 185, 185}));
        QVERIFY(d.grid()->model().background(1, 1) == (Color{200, 192, 231}));
        QVERIFY(d.grid()->model().background(14, 1) == (Color{255, 255, 224}));
    }
};

PLOTVANE_QTEST_MAIN(GridTest)
#include "grid_qtest.moc"

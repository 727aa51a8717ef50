// The link's dialogs as the user meets them: captions from the language file by control number
// in both languages, edits written back into the model, the model's checks keeping the dialog
// open, OK and Cancel through the Ui port. With PLOTVANE_SCREENSHOT_DIR set, each dialog is also
// saved there as a picture in both languages.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "base/settings.h"
#include "base/texts.h"
#include "link/dialogs.h"
#include "link_dialogs.h"
#include "qt_ui.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;

using namespace pv::uitest;

class LinkDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs the caption test once in Chinese and once in English.
    void captionsFollowTheLanguage_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << true;
        QTest::newRow("en") << false;
    }
    void captionsFollowTheLanguage() {
        QFETCH(bool, chinese);
        Speaker sp(chinese);
        const TextState& texts = sp.ws.texts;
        const QString lang = chinese ? QStringLiteral("-zh") : QStringLiteral("-en");
        {
            Connect m;
            m.addresses = {"127.0.0.1", "10.0.0.7:5870"};
            ConnectDialog d(m, sp.ui, nullptr);
            // The numbers are control numbers looked up under the dialog's section of the language
            // file ("CON" here); 1 and 2 are the OK and Cancel buttons, as button1 and button2 in
            // the later tests.
            checkCaptions(texts, d, "CON", {1032, 1, 2});
            // The language suffix keeps the two languages' pictures apart in the screenshot
            // directory.
            showAndSave(d, QStringLiteral("link-connect") + lang);
        }
        {
            CSend m;
            SendDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "SEND", {1, 2});
            // The kinds' names are not translated.
            QCOMPARE(child<QRadioButton>(d, "radio1040")->text(), QStringLiteral("QBX"));
            QCOMPARE(child<QRadioButton>(d, "radio1081")->text(), QStringLiteral("QRJ"));
            QCOMPARE(child<QRadioButton>(d, "radio1041")->text(), QStringLiteral("BIN"));
            showAndSave(d, QStringLiteral("link-send") + lang);
        }
        {
            CQrjNameDlg m;
            m.qrjName = "qrjFile1";
            QrjNameDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "QRJNAME", {1, 2});
            showAndSave(d, QStringLiteral("link-qrj-name") + lang);
        }
        {
            CChangeNum m;
            BlockNumberDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "CHANGE", {1, 2, 1032});
            showAndSave(d, QStringLiteral("link-block") + lang);
        }
        {
            CSendToTable m;
            // The two values are the lengths shown for the first and second lead choice: 12.5 on
            // the X axis and 3 on the Y axis, as tableDialogFollowsItsHandlers checks.
            m.open(12.5, 3);
            TableExportDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "TABLE",
                          {1032, 1033, 1034, 1035, 1036, 1088, 1091, 1092, 1089, 1090});
            // The lists and the buttons speak the interface language.
            auto* motion = child<QComboBox>(d, "combo1082");
            QCOMPARE(motion->itemText(1),
                     QString::fromUtf8(chinese ? "相对运动" : "Relative motion"));
            QCOMPARE(child<QComboBox>(d, "combo1083")->itemText(0),
                     QString::fromUtf8(chinese ? "X轴" : "X axis"));
            QCOMPARE(child<QPushButton>(d, "button1")->text(),
                     QString::fromUtf8(chinese ? "确定" : "OK"));
            QCOMPARE(child<QPushButton>(d, "button2")->text(),
                     QString::fromUtf8(chinese ? "取消" : "Cancel"));
            showAndSave(d, QStringLiteral("link-table") + lang);
        }
    }

    // The address list is sorted and keeps an address found twice; the edit text is what OK
    // takes, typed or picked.
    void connectTakesTheEditText() {
        Speaker sp(false);
        Connect m;
        m.addresses = {"127.0.0.1", "192.168.0.20", "127.0.0.1", "10.1.1.1:6000"};
        ConnectDialog d(m, sp.ui, nullptr);
        auto* combo = child<QComboBox>(d, "combo1029");
        QVERIFY(combo->isEditable());
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        QCOMPARE(items, (QStringList{"10.1.1.1:6000", "127.0.0.1", "127.0.0.1", "192.168.0.20"}));
        QCOMPARE(combo->currentText(), QString());  // the address is empty when it opens
        combo->setCurrentIndex(3);
        QVERIFY(d.tryAccept());
        QCOMPARE(m.address, std::string("192.168.0.20"));
        // A new dialog on the same model opens with the model's last address as its edit text.
        ConnectDialog typed(m, sp.ui, nullptr);
        QCOMPARE(child<QComboBox>(typed, "combo1029")->currentText(),
                 QStringLiteral("192.168.0.20"));
        child<QComboBox>(typed, "combo1029")->setEditText(QStringLiteral("127.0.0.1:5999"));
        QVERIFY(typed.tryAccept());
        QCOMPARE(m.address, std::string("127.0.0.1:5999"));
        QCOMPARE(child<QComboBox>(typed, "combo1029")->count(), 4);  // typing adds nothing
    }

    // The radio handlers set exactly one flag and tell the command; OK keeps the choice.
    void sendFollowsTheRadioHandlers() {
        // The dialog opens with 1040 (QBX) checked, so `told` holds only the two clicks, in the
        // order they were made.
        Speaker sp(true);
        CSend m;
        QList<int> told;
        m.chosen = [&](int id) { told << id; };
        SendDialog d(m, sp.ui, nullptr);
        // The dialog is shown and exposed before clicking, so the mouse clicks reach visible
        // buttons.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(child<QRadioButton>(d, "radio1040")->isChecked());
        QTest::mouseClick(child<QRadioButton>(d, "radio1041"), Qt::LeftButton);
        QVERIFY(m.isBin && !m.isQbx && !m.isQrj);
        QTest::mouseClick(child<QRadioButton>(d, "radio1081"), Qt::LeftButton);
        QVERIFY(m.isQrj && !m.isQbx && !m.isBin);
        QCOMPARE(told, (QList<int>{1041, 1081}));
        QVERIFY(d.tryAccept());
        QVERIFY(m.isQrj);
    }

    // The dialog centres itself on the view's client area.
    void sendCentresOnTheView() {
        // With the view at 900x600, a dialog frame of, say, 300x200 must have its top left at the
        // view's (300, 200) mapped to global coordinates. Integer division rounds an odd
        // difference down.
        Speaker sp(false);
        QWidget view;
        view.resize(900, 600);
        view.move(40, 30);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CSend m;
        SendDialog d(m, sp.ui, &view, &view);
        d.setWindowFlag(Qt::Window);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QSize own = d.frameGeometry().size();
        const QPoint want =
            view.mapToGlobal(QPoint((900 - own.width()) / 2, (600 - own.height()) / 2));
        QCOMPARE(d.frameGeometry().topLeft(), want);
    }

    // The block number takes digits only; an empty or too large number is refused with the
    // model's message and the dialog stays open.
    void blockNumberRefusesWhatIsNoInteger() {
        Speaker sp(true);
        CChangeNum m;
        BlockNumberDialog d(m, sp.ui, nullptr);
        auto* edit = child<QLineEdit>(d, "edit1009");
        QCOMPARE(edit->text(), QStringLiteral("1"));
        edit->clear();
        // The typed "-1x2.5" becomes "125": the sign, the letter and the point are dropped as they
        // are typed.
        QTest::keyClicks(edit, QStringLiteral("-1x2.5"));
        QCOMPARE(edit->text(), QStringLiteral("125"));  // only the digits were taken
        QStringList warnings;
        // The warning text is captured here instead of being shown, so the test can compare it and
        // no box blocks the test.
        d.warn = [&](const QString& t) { warnings << t; };
        // Both entries are refused, and each produces one warning. The warning is in Chinese
        // because this Speaker was made with true.
        for (const char* bad : {"", "99999999999"}) {
            edit->setText(QString::fromLatin1(bad));
            QVERIFY2(!d.tryAccept(), bad);
        }
        QCOMPARE(warnings, (QStringList{QString::fromUtf8("请输入一个整数。"),
                                        QString::fromUtf8("请输入一个整数。")}));
        edit->setText(QStringLiteral("37"));
        // A real click on OK runs the accept path, which must close the dialog as accepted and
        // write 37 into the model.
        QTest::mouseClick(child<QPushButton>(d, "button1"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m.blockNumber, 37);
    }

    // The Table dialog's controls follow the model's handlers: the division radios swap the
    // labels and the proposed value, the lead choice the length shown; OK writes every edit.
    void tableDialogFollowsItsHandlers() {
        Speaker sp(false);
        CSendToTable m;
        m.chinese = false;  // as the command opens it in English
        m.open(12.5, 3);
        TableExportDialog d(m, sp.ui, nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* split = child<QLineEdit>(d, "edit1009");
        auto* pieces = child<QLabel>(d, "label1091");
        auto* pieceLength = child<QLabel>(d, "label1092");
        QCOMPARE(child<QLineEdit>(d, "edit1046")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(d, "edit1001")->text(), QStringLiteral("100"));
        QCOMPARE(split->text(), QStringLiteral("100"));
        QVERIFY(child<QRadioButton>(d, "radio1089")->isChecked());
        QVERIFY(!pieces->isHidden() && pieceLength->isHidden());
        QCOMPARE(child<QLabel>(d, "lengthShown")->text(), QStringLiteral("12.5000units"));

        // Switching to division by length proposes 0.1 in place of the piece count of 100. It also
        // hides the count label and shows the piece length label.
        QTest::mouseClick(child<QRadioButton>(d, "radio1090"), Qt::LeftButton);
        QVERIFY(!m.byCount);
        QCOMPARE(split->text(), QStringLiteral("0.1"));
        QVERIFY(pieces->isHidden() && !pieceLength->isHidden());
        split->setText(QStringLiteral("0.25"));
        auto* axis = child<QComboBox>(d, "combo1083");
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices. The
        // signal is emitted by hand so the dialog's handler runs.
        axis->setCurrentIndex(1);
        emit axis->activated(1);
        QCOMPARE(child<QLabel>(d, "lengthShown")->text(), QStringLiteral("3.0000units"));
        QCOMPARE(split->text(), QStringLiteral("0.25"));  // the lead choice keeps the entry
        child<QComboBox>(d, "combo1082")->setCurrentIndex(1);
        child<QLineEdit>(d, "edit1046")->setText(QStringLiteral("7"));
        child<QLineEdit>(d, "edit1001")->setText(QStringLiteral("40"));
        QTest::mouseClick(child<QPushButton>(d, "button1"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The model's accept runs after the dialog's OK, as in uiPortRunsTheLinkDialogs after
        // runDialog, and only then are its text fields read.
        m.accept();
        QCOMPARE(m.startText, std::string("7"));
        QCOMPARE(m.lengthText, std::string("40"));
        // The motion text is the English item because the model was set to English before open.
        QCOMPARE(m.motionText, std::string("Relative motion"));
        QCOMPARE(m.axisText, std::string("Y axis"));
        QCOMPARE(m.splitText, std::string("0.25"));

        // Returning to division by count proposes 100 again, dropping the 0.25 typed for length,
        // and swaps the labels back.
        child<QRadioButton>(d, "radio1089")->click();
        QCOMPARE(split->text(), QStringLiteral("100"));
        QVERIFY(!pieces->isHidden() && pieceLength->isHidden());
    }

    // Through the Ui port each dialog runs modally: OK gives true with the edit taken, Cancel
    // gives false.
    void uiPortRunsTheLinkDialogs() {
        Speaker sp(false);
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.resize(800, 600);
        QtUi ui(&window, nullptr);
        ui.speakWith(&sp.ws.settings, &sp.ws.texts);
        // Each answer is queued on a zero-delay timer before runDialog is called, because
        // runDialog does not return until the dialog closes. The timer fires inside the dialog's
        // modal loop, so it finds that dialog as the active modal widget, fills one edit and
        // clicks the given button.
        auto answer = [](const char* edit, const char* text, const char* button) {
            QTimer::singleShot(0, [=] {
                auto* d = qobject_cast<QDialog*>(uitest::activeModal());
                QVERIFY(d);
                if (edit)
                    d->findChild<QLineEdit*>(QString::fromLatin1(edit))
                        ->setText(QString::fromLatin1(text));
                QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(button)),
                                  Qt::LeftButton);
            });
        };
        CQrjNameDlg q;
        q.qrjName = "qrjFile3";
        answer("edit1046", "cut_7", "button1");
        QVERIFY(ui.runDialog(q));
        QCOMPARE(q.qrjName, std::string("cut_7"));
        // Cancel leaves the model as it was: "other" is typed, but qrjName stays "cut_7".
        answer("edit1046", "other", "button2");
        QVERIFY(!ui.runDialog(q));
        QCOMPARE(q.qrjName, std::string("cut_7"));

        CChangeNum c;
        answer("edit1009", "12", "button1");
        QVERIFY(ui.runDialog(c));
        QCOMPARE(c.blockNumber, 12);

        Connect con;
        con.addresses = {"127.0.0.1"};
        // The connect dialog has a combo box rather than a line edit, so it is answered by its own
        // timer instead of through `answer`.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QDialog*>(uitest::activeModal());
            QVERIFY(d);
            d->findChild<QComboBox*>(QStringLiteral("combo1029"))->setCurrentIndex(0);
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("button1")),
                              Qt::LeftButton);
        });
        QVERIFY(ui.runDialog(con));
        QCOMPARE(con.address, std::string("127.0.0.1"));

        CSend s;
        // The send dialog is cancelled without touching an edit, so runDialog must give false.
        answer(nullptr, nullptr, "button2");
        QVERIFY(!ui.runDialog(s));
        CSendToTable t;
        t.open(1, 1);
        // After OK, the model's accept makes the typed 55 its length text.
        answer("edit1001", "55", "button1");
        QVERIFY(ui.runDialog(t));
        t.accept();
        QCOMPARE(t.lengthText, std::string("55"));
    }
};

PLOTVANE_QTEST_MAIN(LinkDialogsTest)
#include "link_dialogs_qtest.moc"

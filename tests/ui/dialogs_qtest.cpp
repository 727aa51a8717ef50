// The dialogs as the user meets them: captions from the language file in both languages, edits
// written back into the model, the model's checks keeping the dialog open, OK and Cancel.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "base/dialogs.h"
#include "base/settings.h"
#include "base/texts.h"
#include "dialogs.h"
#include "document/import.h"
#include "generate/settings_dialog.h"
#include "qt_ui.h"
#include "ui_env.h"
#include "view/origin_dialog.h"

using namespace pv;
using namespace pv::ui;

using namespace pv::uitest;

// Each slot builds its own Speaker, so the language, the settings and the QtUi it carries start
// fresh for every test; dialogs are made with a null parent and driven directly, except where a
// modal loop is needed and the QtUi port runs them.
class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs captionsFollowTheLanguage once with Chinese texts and once with English, so every
    // caption check below is made in both languages.
    void captionsFollowTheLanguage_data() {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("zh") << true;
        QTest::newRow("en") << false;
    }
    void captionsFollowTheLanguage() {
        QFETCH(bool, chinese);
        // The Speaker's ws.texts is what checkCaptions compares against, so the expected captions
        // come from the same language data the dialogs read, not from strings written into the
        // test.
        Speaker sp(chinese);
        const TextState& texts = sp.ws.texts;
        {
            CAboutDlg m;
            AboutDialog d(m, sp.ui, nullptr);
            // checkCaptions gets the dialog's section name in the texts and the numbers of the
            // controls whose captions must match that section.
            checkCaptions(texts, d, "ABOUTBOX", {1032, 1033, 1034, 1});
        }
        {
            CSet m(sp.ws.settings);
            SettingsDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "SET",
                          {1032, 1033, 1034, 1035, 1036, 1005, 1008, 1009, 1010, 1, 2});
        }
        {
            COrgin m(sp.ws.settings.originSide);
            OriginDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "ORGIN", {1, 2, 1032});
            // The origin combo must hold four choices, and its first entry is checked word for
            // word in the chosen language.
            auto* combo = child<QComboBox>(d, "combo1076");
            QCOMPARE(combo->count(), 4);
            QCOMPARE(combo->itemText(0), QString::fromUtf8(chinese ? "X轴右为正，Y轴上为正"
                                                                   : "Right of X-axis is positive,"
                                                                     "Up of Y-axis is positive"));
        }
        {
            CSetUnit m;
            PlotUnitDialog d(m, sp.ui, nullptr);
            checkCaptions(texts, d, "SETUNIT", {1032, 1});
            // Nothing sets m before the dialog is built, so this shows the edit is filled from the
            // value a fresh CSetUnit holds.
            QCOMPARE(child<QLineEdit>(d, "edit1030")->text(), QStringLiteral("1016"));
        }
    }

    // The settings dialog opens on the settings, writes every edit back on OK and refuses a
    // precision that is no usable number while staying open.
    void settingsDialogEditsItsModel() {
        Speaker sp(false);
        Settings& settings = sp.ws.settings;
        // These settings are set before CSet is made from them, so the checks below show the
        // dialog opening on the model's values: the base text in its edit and splitEllipse as a
        // checked radio.
        settings.baseText = "0,1";
        settings.splitEllipse = true;
        CSet m(settings);
        SettingsDialog d(m, sp.ui, nullptr);
        QCOMPARE(child<QLineEdit>(d, "edit1021")->text(), QStringLiteral("0,1"));
        QCOMPARE(child<QPlainTextEdit>(d, "edit1025")->toPlainText(),
                 QStringLiteral("MOVE_OP (0, 1, 3)"));
        QVERIFY(child<QRadioButton>(d, "radio1009")->isChecked());
        QVERIFY(child<QRadioButton>(d, "radio1008")->isChecked());

        QStringList warnings;
        // Replacing warn collects each refusal instead of showing a message box, so the test runs
        // without anyone answering it.
        d.warn = [&](const QString& t) { warnings << t; };
        child<QLineEdit>(d, "edit1022")->setText(QStringLiteral("100"));
        child<QRadioButton>(d, "radio1005")->setChecked(true);
        child<QPlainTextEdit>(d, "edit1011")->setPlainText(QStringLiteral("OP(1,ON)\nWAIT 10"));
        // A negative, a word, an infinity and an empty field must each be refused, leave the
        // dialog without an Accepted result and raise one warning, which gives the four warnings
        // counted next.
        for (const char* bad : {"-1", "abc", "inf", ""}) {
            child<QLineEdit>(d, "edit1007")->setText(QString::fromLatin1(bad));
            QVERIFY(!d.tryAccept());
            QVERIFY(d.result() != QDialog::Accepted);
        }
        QCOMPARE(warnings.size(), 4);
        QCOMPARE(warnings.front(), QStringLiteral("Please enter a number."));
        child<QLineEdit>(d, "edit1007")->setText(QStringLiteral("0.005"));
        // With a usable precision, clicking button1 accepts and copies every edited field into m:
        // the speed text, the circle split chosen by radio1005, the text after, and the precision.
        QTest::mouseClick(child<QPushButton>(d, "button1"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m.speedText, std::string("100"));
        QVERIFY(m.splitCircle);
        QCOMPARE(m.after, std::string("OP(1,ON)\nWAIT 10"));
        QCOMPARE(m.precision, 0.005f);
        // The dialog itself never touches the settings: that is the command's business on OK.
        QCOMPARE(settings.speedText, std::string());
    }

    // After an edit, Cancel (button2) must reject and leave the model's baseText empty as it was,
    // since only OK writes edits back.
    void cancelLeavesTheModel() {
        Speaker sp(true);
        CSet m(sp.ws.settings);
        SettingsDialog d(m, sp.ui, nullptr);
        child<QLineEdit>(d, "edit1021")->setText(QStringLiteral("9"));
        QTest::mouseClick(child<QPushButton>(d, "button2"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(m.baseText, std::string());
    }

    void originDialogTakesSideAndDisplacement() {
        Speaker sp(true);
        sp.ws.settings.originSide = "1";
        COrgin m(sp.ws.settings.originSide);
        OriginDialog d(m, sp.ui, nullptr);
        // originSide "1" opens the combo on index 1, and the displacement edit starts at "0".
        QCOMPARE(child<QComboBox>(d, "combo1076")->currentIndex(), 1);
        QCOMPARE(child<QLineEdit>(d, "edit1012")->text(), QStringLiteral("0"));
        QStringList warnings;
        d.warn = [&](const QString& t) { warnings << t; };
        child<QComboBox>(d, "combo1076")->setCurrentIndex(2);
        child<QLineEdit>(d, "edit1012")->setText(QStringLiteral("x5"));
        // "x5" is refused with the warning in Chinese, the language of this Speaker; the side
        // change made just before reaches m only once an accept succeeds.
        QVERIFY(!d.tryAccept());
        QCOMPARE(warnings, QStringList{QString::fromUtf8("请输入一个数字。")});
        child<QLineEdit>(d, "edit1012")->setText(QStringLiteral("5"));
        child<QLineEdit>(d, "edit1013")->setText(QStringLiteral("-2.5"));
        // A refusal does not end the dialog: a later accept writes side 2 and both displacements,
        // the negative y included, into m.
        QVERIFY(d.tryAccept());
        QCOMPARE(m.side, 2);
        QCOMPARE(m.x, 5.0);
        QCOMPARE(m.y, -2.5);
    }

    void plotUnitRefusesUnusableDivisors() {
        Speaker sp(false);
        CSetUnit m;
        PlotUnitDialog d(m, sp.ui, nullptr);
        int warned = 0;
        d.warn = [&](const QString&) { ++warned; };
        // Zero, a negative, NaN and a number with trailing text must each be refused and warned
        // about once, giving the count of four.
        for (const char* bad : {"0", "-3", "nan", "1016x"}) {
            child<QLineEdit>(d, "edit1030")->setText(QString::fromLatin1(bad));
            QVERIFY2(!d.tryAccept(), bad);
        }
        QCOMPARE(warned, 4);
        child<QLineEdit>(d, "edit1030")->setText(QStringLiteral("40"));
        QVERIFY(d.tryAccept());
        QCOMPARE(m.value, 40.0);
        // Only OK: leaving the dialog otherwise is the way to keep the unit.
        QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("button2")));
    }

    // The Ui port runs each dialog modally: OK and Cancel come back as true and false.
    void uiPortRunsDialogsModally() {
        Speaker sp(false);
        QtUi& ui = sp.ui;
        CSetUnit m;
        // runDialog blocks in the modal loop, so the answer is queued on a zero-delay timer that
        // runs inside that loop: it finds the shown dialog, types 25.4 and clicks OK, so runDialog
        // returns true with the value in m.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QDialog*>(uitest::activeModal());
            QVERIFY(d);
            d->findChild<QLineEdit*>(QStringLiteral("edit1030"))->setText(QStringLiteral("25.4"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("button1")),
                              Qt::LeftButton);
        });
        QVERIFY(ui.runDialog(m));
        QCOMPARE(m.value, 25.4);
        COrgin o(sp.ws.settings.originSide);
        // Closing the window rather than clicking a button counts as Cancel, so runDialog returns
        // false.
        QTimer::singleShot(0, [] { uitest::activeModal()->close(); });
        QVERIFY(!ui.runDialog(o));
    }

    // Message boxes speak the interface language and map closing to the way out.
    void messageBoxButtonsAndAnswers() {
        Speaker sp(true);
        QtUi& ui = sp.ui;
        QString texts;
        // The timer gathers every button caption of the shown box into texts before answering No;
        // the captions are checked only after messageBox returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(uitest::activeModal());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) texts += b->text() + QLatin1Char(' ');
            box->button(QMessageBox::No)->click();
        });
        QCOMPARE(ui.messageBox("是否保存？", Buttons::YesNoCancel), Answer::No);
        QVERIFY(texts.contains(QString::fromUtf8("是(&Y)")));
        QVERIFY(texts.contains(QString::fromUtf8("取消")));
        // Closing a Yes/No/Cancel box without a button maps to Answer::Cancel.
        QTimer::singleShot(0, [] { uitest::activeModal()->close(); });
        QCOMPARE(ui.messageBox("x", Buttons::YesNoCancel), Answer::Cancel);
    }

    void fileDialogFilters() {
        // qtNameFilters turns "description|patterns|" pairs into "description (patterns)", a ";"
        // between patterns becoming a space and empty pairs at the end dropped; suffixOfPatterns
        // gives a suffix only for a single plain pattern, so "*.*" and two patterns give an empty
        // string.
        const QStringList f = qtNameFilters(
            "Basic File(*.bas)|*.bas|Binary File(*.bin)|*.bin|Tabular Data File(*.csv)|*.csv|");
        QCOMPARE(f, (QStringList{"Basic File(*.bas) (*.bas)", "Binary File(*.bin) (*.bin)",
                                 "Tabular Data File(*.csv) (*.csv)"}));
        QCOMPARE(qtNameFilters("A|*.a;*.b||").front(), QStringLiteral("A (*.a *.b)"));
        QCOMPARE(suffixOfPatterns(f[1]), QStringLiteral("bin"));
        QCOMPARE(suffixOfPatterns(QStringLiteral("All (*.*)")), QString());
        QCOMPARE(suffixOfPatterns(QStringLiteral("A (*.a *.b)")), QString());
    }
};

PLOTVANE_QTEST_MAIN(DialogsTest)
#include "dialogs_qtest.moc"

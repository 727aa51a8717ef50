// The program origin belongs to the drawing, not to the window: however the drawing came in
// (named at start-up, imported through the menu, dropped on the window) and whatever the window
// did afterwards (the language, the bars, its size), the Basic program of the same drawing with
// the origin at its corner is the one the command line writes.
#include <QFileDialog>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <iterator>
#include <sstream>

#include "app/application.h"
#include "cli.h"
#include "drawing_view.h"
#include "generate/export.h"
#include "generate/inputs.h"
#include "main_window.h"
#include "ui_env.h"

using namespace pv;
using namespace pv::ui;

namespace {

const char* const kDrawing = PLOTVANE_SOURCE_DIR "/examples/sample.dxf";

bool settled(MainWindow& w) {
    for (int i = 0; i < 600 && w.app().busy(); ++i) QTest::qWait(50);
    return !w.app().busy();
}

// The import command with the file chosen in its dialog.
void importThroughTheMenu(MainWindow& w, const QString& path) {
    const bool seen = uitest::whileModal<QFileDialog>([&] { w.runCommand(kCmdImport); },
                                                      [&](QFileDialog& d) {
                                                          d.selectFile(path);
                                                          static_cast<QDialog&>(d).accept();
                                                      });
    QVERIFY(seen);
}

enum class Arrival { StartUp, Menu, Drop };

struct Row {
    const char* name;
    Arrival arrival;
    void (*change)(MainWindow&);  // what the window does once the origin is placed; may be null
};

const Row kRows[] = {
    {"named at start-up", Arrival::StartUp, nullptr},
    {"imported through the menu", Arrival::Menu, nullptr},
    {"dropped on the window", Arrival::Drop, nullptr},
    {"Chinese and back to English", Arrival::Drop,
     [](MainWindow& w) {
         w.runCommand(kCmdChinese);
         QTest::qWait(50);
         w.runCommand(kCmdEnglish);
     }},
    {"tool bar hidden", Arrival::Drop, [](MainWindow& w) { w.runCommand(kCmdToolBar); }},
    {"status bar hidden", Arrival::Drop, [](MainWindow& w) { w.runCommand(kCmdStatusBar); }},
    {"resized", Arrival::Drop, [](MainWindow& w) { w.resize(700, 480); }},
    {"resized to an odd width", Arrival::Drop, [](MainWindow& w) { w.resize(901, 577); }},
    {"maximised", Arrival::StartUp, [](MainWindow& w) { w.showMaximized(); }},
};

}  // namespace

class OriginTest : public QObject {
    Q_OBJECT
private:
    std::string reference;  // the command line's program of the drawing

private slots:
    void initTestCase() {
        const char* argv[] = {"plotvane-cli", "--lang", "en",     "export", "-o", "-",
                              "--kind",       "bas",    "--origin", "corner", kDrawing};
        std::ostringstream out, err;
        QCOMPARE(cli::run(int(std::size(argv)), argv, out, err), 0);
        reference = out.str();
        QVERIFY(reference.find("MOVEABS") != std::string::npos);
    }

    void sameProgramWhateverTheWindowDid_data() {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kRows)); ++i) QTest::newRow(kRows[i].name) << i;
    }
    void sameProgramWhateverTheWindowDid() {
        QFETCH(int, row);
        const Row& r = kRows[row];
        const QString file = QString::fromUtf8(kDrawing);
        MainWindow w;
        // Named at start-up, the drawing is placed before the window has its final layout.
        if (r.arrival == Arrival::StartUp) w.startUp(kDrawing);
        w.resize(900, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (r.arrival != Arrival::StartUp) w.startUp({});
        QVERIFY(settled(w));
        w.runCommand(kCmdEnglish);
        if (r.arrival == Arrival::Menu) importThroughTheMenu(w, file);
        if (r.arrival == Arrival::Drop) uitest::dropFile(w, file);
        QVERIFY(settled(w));
        QTest::qWait(50);
        QVERIFY(w.runCommand(kCmdOriginCorner));
        if (r.change) r.change(w);
        // Shown again after the change.
        QTest::qWait(50);
        w.drawingView()->grab();
        QVERIFY(settled(w));

        CDezavaduvuApp& app = w.app();
        Workspace& ws = app.workspace();
        const std::string program =
            exportTextBytes(app.session().viewDoc, "bas", basicInputsInForce(ws), app.ui());
        ws.drawing.savedText = ws.drawing.docText;  // leave without a prompt
        QCOMPARE(QString::fromStdString(program), QString::fromStdString(reference));
    }
};

PLOTVANE_QTEST_MAIN(OriginTest)
#include "origin_qtest.moc"

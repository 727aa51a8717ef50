// plotvane --export-image: its command line, its exit codes, the picture it writes, and that it
// leaves the settings store alone.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

#include "image_export.h"
#include "ui_env.h"

using namespace pv::ui;

namespace {

// Outcome of one run: the exit code, or -1 when the process did not finish within the wait or did
// not exit normally, plus everything it wrote to standard error.
struct Run {
    int code = -1;
    QString err;
};

// Starts the plotvane binary from the build tree with XDG_CONFIG_HOME and the working directory
// both set to `config`, so relative outputs and any settings file land in the test's temporary
// directory. DISPLAY and WAYLAND_DISPLAY are removed, so the export has to work without a display.
// A run still going after 60 s gives the default Run: code -1 and an empty error text.
Run runExport(const QStringList& args, const QString& config) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(config);
    p.start(QStringLiteral(PLOTVANE_BINARY_DIR "/plotvane"), args);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Pixels of pure red (the axis marker) in each quarter of the image: TL, TR, BL, BR.
std::array<int, 4> redByQuarter(const QImage& img) {
    // Quarter index: the bottom half adds 2 and the right half adds 1. For a 320x200 image, pixel
    // (200, 50) has x >= 160 and y < 100, so it counts in n[1] (TR). The middle row and column
    // count as bottom and right.
    std::array<int, 4> n{};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 0))
                ++n[(y >= img.height() / 2 ? 2 : 0) + (x >= img.width() / 2 ? 1 : 0)];
    return n;
}

}  // namespace

class ImageExportTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a command line with whether parsing should accept it. The refused rows cover
    // a missing input, --export-image with no path after it, a zero dimension, a non-numeric size,
    // a --side of 4, two inputs and an unknown option.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("usable");
        // Options may come before or after --export-image, and the input may come first.
        QTest::newRow("plain") << QStringList{"--export-image", "o.png", "a.pvn"} << true;
        QTest::newRow("all") << QStringList{"a.dxf", "--size",         "640x480", "--side",
                                            "2",     "--export-image", "o.png"}
                             << true;
        QTest::newRow("no file") << QStringList{"--export-image", "o.png"} << false;
        QTest::newRow("no out") << QStringList{"a.pvn", "--export-image"} << false;
        QTest::newRow("bad size") << QStringList{"--export-image", "o.png", "--size", "0x5", "a"}
                                  << false;
        QTest::newRow("size text")
            << QStringList{"--export-image", "o.png", "--size", "big", "a"} << false;
        QTest::newRow("bad side") << QStringList{"--export-image", "o.png", "--side", "4", "a"}
                                  << false;
        QTest::newRow("two files") << QStringList{"--export-image", "o.png", "a", "b"} << false;
        QTest::newRow("unknown") << QStringList{"--export-image", "o.png", "--zoom", "a"} << false;
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(bool, usable);
        std::vector<std::string> a;
        for (const QString& s : args) a.push_back(s.toStdString());
        ImageExportArgs parsed;
        std::string why;
        // The result and the reason agree: a refused line always comes with a reason, and an
        // accepted one leaves `why` empty.
        QCOMPARE(parseImageExportArgs(a, parsed, why), usable);
        QCOMPARE(why.empty(), usable);
        // Only the "all" row sets every field, so only its parsed values are checked.
        if (QTest::currentDataTag() == QLatin1String("all")) {
            QCOMPARE(parsed.width, 640);
            QCOMPARE(parsed.height, 480);
            QCOMPARE(parsed.side, 2);
            QCOMPARE(parsed.input, std::string("a.dxf"));
        }
    }

    void exitCodesAndPicture() {
        QTemporaryDir config;
        const QString out = config.filePath(QStringLiteral("view.png"));
        const QString pvn = QStringLiteral(PLOTVANE_SOURCE_DIR "/examples/sample.pvn");

        // No input gives exit code 1, and an unreadable input gives 2 with a message on stderr.
        // The output file must not exist afterwards, so a failed run leaves no partial picture.
        QCOMPARE(runExport({"--export-image", out}, config.path()).code, 1);
        const Run missing =
            runExport({"--export-image", out, config.filePath("missing.pvn")}, config.path());
        QCOMPARE(missing.code, 2);
        QVERIFY(!missing.err.isEmpty());
        QVERIFY(!QFile::exists(out));

        QCOMPARE(runExport({"--export-image", out, "--size", "320x200", "--side", "3", pvn},
                           config.path())
                     .code,
                 0);
        const QImage img(out);
        QCOMPARE(img.size(), QSize(320, 200));
        // The axis marker sits in the corner of the orientation: upper right for 3.
        const auto red = redByQuarter(img);
        // With orientation 3 every red marker pixel must be in n[1], the top right quarter, and
        // none in the other three.
        QVERIFY(red[1] > 20);
        QCOMPARE(red[0] + red[2] + red[3], 0);
        // A drawing shows its blue paths.
        int blue = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) blue += img.pixel(x, y) == qRgb(0, 0, 255);
        QVERIFY(blue > 50);

        // A drawing to import, at the default size and the stored orientation (none: 0).
        QCOMPARE(runExport({"--export-image", out,
                            QStringLiteral(PLOTVANE_SOURCE_DIR "/examples/sample.dxf")},
                           config.path())
                     .code,
                 0);
        const QImage dxf(out);
        // Without --size the picture is 1280x800, and orientation 0 puts the marker in the bottom
        // left quarter (index 2).
        QCOMPARE(dxf.size(), QSize(1280, 800));
        QVERIFY(redByQuarter(dxf)[2] > 20);

        // Nothing was written to the settings store.
        QVERIFY(!QFile::exists(config.filePath(QStringLiteral("Dezavaduvu/registry.ini"))));
    }
};

PLOTVANE_QTEST_MAIN(ImageExportTest)
#include "image_export_qtest.moc"

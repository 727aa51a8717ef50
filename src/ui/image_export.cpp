/*
 * Reads the export command line into an ImageExportArgs, then builds the program around a console
 * Ui that writes to `err`, loads the drawing, paints the view into a white image and saves it as
 * PNG. parseImageExportArgs checks every argument and starts from the defaults. runImageExport
 * needs a fixed order: parse, then create the app, resize the view, start up on the drawing, apply
 * any --side, and render. It returns 0 when the PNG is written, 1 for an unusable command line,
 * and 2 when the drawing cannot be used or the image cannot be written.
 */
#include "image_export.h"

#include <QPainter>
#include <cstdlib>
#include <ostream>

#include "app/application.h"
#include "base/settings.h"
#include "cli.h"
#include "qt_canvas.h"

namespace pv::ui {

namespace {

bool parseInt(const std::string& s, int& v) {
    // Six digits at most, so atoi cannot overflow an int. "0" parses to 0 here, and parseSize then
    // refuses it.
    if (s.empty() || s.size() > 6) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    v = std::atoi(s.c_str());
    return true;
}

bool parseSize(const std::string& s, int& w, int& h) {
    // The first x or X splits the text: "640x480" gives 640 and 480. "640x480x2" fails because
    // "480x2" is not all digits.
    const auto x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w >= 1 && h >= 1 &&
           w <= 16384 && h <= 16384;
}

}  // namespace

bool wantsImageExport(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--export-image") return true;
    }
    return false;
}

bool parseImageExportArgs(const std::vector<std::string>& args, ImageExportArgs& out,
                          std::string& why) {
    // Resetting first means a reused `out` starts again at 1280x800 with side -1.
    out = ImageExportArgs{};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The value is consumed by advancing i, so it is never read as an option or as the
        // drawing. When an option is last, the message names it.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--export-image") {
            if (!value(out.output)) return false;
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!parseSize(v, out.width, out.height)) {
                why = "--size wants WxH with 1 to 16384 pixels each, not " + v;
                return false;
            }
        } else if (a == "--side") {
            if (!value(v)) return false;
            // Only a single digit from 0 to 3 is accepted: "4" and "03" are refused.
            if (v.size() != 1 || v[0] < '0' || v[0] > '3') {
                why = "--side wants 0, 1, 2 or 3, not " + v;
                return false;
            }
            out.side = v[0] - '0';
        } else if (a.size() > 1 && a[0] == '-') {
            why = "unknown option " + a;
            return false;
        } else if (out.input.empty()) {
            out.input = a;
        } else {
            why = "only one drawing, not " + a;
            return false;
        }
    }
    if (out.output.empty() || out.input.empty()) {
        why = "an output image and a drawing are needed";
        return false;
    }
    return true;
}

QImage renderView(CDezavaduvuApp& app, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The white fill shows wherever the view paints nothing.
    image.fill(Qt::white);
    {
        // The canvas hands over what it holds back when it goes, before the painter ends.
        QPainter painter(&image);
        QtCanvas canvas(painter, size);
        app.view().paint(canvas);
    }
    return image;
}

int runImageExport(const std::vector<std::string>& args, std::ostream& err) {
    ImageExportArgs a;
    std::string why;
    if (!parseImageExportArgs(args, a, why)) {
        err << kImageExportUsage << "\n" << why << "\n";
        return 1;
    }
    // Messages go to standard error; questions are answered No and dialogs cancelled, so a PLT
    // file is read with the default plot unit.
    cli::CliUi ui(err);
    CDezavaduvuApp app(ui);
    // The size first: the first picture is fitted into it.
    app.view().resize(a.width, a.height);
    const bool ok = app.startUp(a.input);
    if (!ok) {
        // The program has said why on standard error, unless the file was never reached.
        if (ui.messageCount == 0) err << "plotvane: cannot use " << a.input << "\n";
        return 2;
    }
    // --side is applied after startUp has loaded the drawing and before painting. The default -1
    // leaves the stored value alone.
    if (a.side >= 0) app.workspace().settings.originSide = std::to_string(a.side);
    const QImage image = renderView(app, QSize(a.width, a.height));
    // The image is always encoded as PNG, whatever extension the output path has.
    if (!image.save(QString::fromStdString(a.output), "PNG")) {
        err << "plotvane: cannot write " << a.output << "\n";
        return 2;
    }
    return 0;
}

}  // namespace pv::ui

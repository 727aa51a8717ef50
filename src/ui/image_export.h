// plotvane --export-image OUT.png [--size WxH] [--side 0-3] FILE
// Renders the view of a drawing into a PNG exactly as the view widget paints it at that client
// size: the drawing fitted, with the stored orientation unless --side names one. Needs no display
// and never writes the settings store.
#pragma once

#include <QImage>
#include <QSize>
#include <iosfwd>
#include <string>
#include <vector>

namespace pv {
class CDezavaduvuApp;
}

namespace pv::ui {

struct ImageExportArgs {
    std::string output;
    int width = 1280;
    int height = 800;
    int side = -1;  // -1: the stored orientation
    std::string input;
};

constexpr const char* kImageExportUsage =
    "usage: plotvane --export-image OUT.png [--size WxH] [--side 0-3] FILE";

// True when the command line asks for an image export.
bool wantsImageExport(const std::vector<std::string>& args);
// Reads the export's command line (args without the program name). False with `why` set when it
// is unusable.
bool parseImageExportArgs(const std::vector<std::string>& args, ImageExportArgs& out,
                          std::string& why);
// Paints the program's view into an image of `size` logical pixels.
QImage renderView(CDezavaduvuApp& app, QSize size);
// The whole export: 0 written, 1 unusable command line, 2 refused (the message on `err`).
int runImageExport(const std::vector<std::string>& args, std::ostream& err);

}  // namespace pv::ui

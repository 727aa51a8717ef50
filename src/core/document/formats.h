// The one table of the files the program reads: the extension (compared exactly, case included),
// what the program does with the file, how its coordinates become drawing units, and the entry
// of the import dialog's filter. The Import command, a file dropped on the window, the file named
// on the command line and the command-line tool all decide by this table.
#pragma once

#include <string>
#include <vector>

namespace pv {

enum class ImportKind { Dxf, Plt, Ai, Svg };

struct FileFormat {
    enum class Kind { Drawing, Import };  // Drawing: a pvn text that is opened
    enum class Units { AsIs, PlotUnit, Points };

    const char* extension;  // without the dot
    Kind kind;
    ImportKind import;  // for Kind::Import
    // AsIs: drawing units as written (pvn, DXF); PlotUnit: plotter units divided by plotUnit,
    // asked for in the unit dialog before the import (PLT); Points: 1/72 inch, times 25.4/72 (AI).
    // SVG is read in millimetres by the reader itself (AsIs).
    Units units;
    int filterIndex;         // 1-based entry of the import dialog's filter; 0 for none
    const char* sourceKind;  // sourceKind after reading: "pvn", "dxf", "PLT", "ai" or "svg"
};

const std::vector<FileFormat>& fileFormats();

// The extension of a path's file name (after its last dot); empty when it has none.
std::string extensionOf(const std::string& path);

// The format of a path by its extension, or null when the program does not read it.
const FileFormat* formatOfPath(const std::string& path);

// True when something other than a regular file is at `path` (a folder, a pipe, a device, a
// socket): reading it could wait for ever or never end, so it is never read as a drawing. False
// for a regular file and for a path where nothing is.
bool isSpecialFile(const std::string& path);

// The second line of "Failed to open file" for such a path: "PATH: not a regular file".
std::string specialFileReason(const std::string& path);

}  // namespace pv

// Import of DXF, HPGL plotter (PLT) and Adobe Illustrator (AI) drawings into the document.
//
// The CAD library reads the file into its own items; the import scales them into drawing units,
// orders the figures of every DXF layer by nearest neighbour, inserts jumps between figures that
// do not meet, converts the library's elliptic items, centres the whole drawing on the middle of
// its extents and writes the pvn text into docText. Imports add up until New or Open.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "cad/import.h"
#include "document/doc.h"
#include "document/formats.h"
#include "base/ports.h"
#include "base/workspace.h"

namespace pv {

// The library's reading of one file: returns its ring of groups (owned by the caller from then
// on) or null, and says in `report` what it passed over.
using ImportReader =
    std::function<VectGroup*(const std::string& path, double tolerance, cad::ImportReport& report)>;

// Puts a jump in front of every figure of doc.groups that does not start where the one before it
// (in the text's walk order, from (0, 0)) ended. Jumps already there are kept.
void jumpToEveryStart(CDezavaduvuDoc& doc);

// Reads through the CAD library (scale 1016, flag 1).
VectGroup* readWithLibrary(const std::string& path, double tolerance, cad::ImportReport& report);

// Tolerance handed to the library: 1e-6 for DXF, 1e-4 for PLT and AI.
double importTolerance(ImportKind kind);

// The import kind of a file name by its extension, compared exactly: "dxf", "PLT" or "plt",
// "ai". False for any other.
bool importKindOf(const std::string& path, ImportKind& kind);

// Converts a library result into the drawing. Takes ownership of `items`: it replaces the
// previous result in doc.graph->groups and is freed there once converted (graph->groups is then
// null again). When `items` is null the drawing, docText, the extents and the import state stay
// exactly as they were and the user is told the image is empty. Skipped entities are reported
// once. Returns true when the drawing was replaced or added to.
bool importItems(CDezavaduvuDoc& doc, ImportKind kind, VectGroup* items,
                 const cad::ImportReport& report, Ui& ui);

// Tells the user "Failed to open file" with the reason on the next line and answers true when
// `path` is a folder, a pipe or a device (isSpecialFile): the open and the import refuse it
// before anything changes.
bool refuseSpecialFile(const std::string& path, Ui& ui);

// Reads `path` with `reader` (the library when empty) and imports it as `kind`.
bool importFile(CDezavaduvuDoc& doc, ImportKind kind, const std::string& path, Ui& ui,
                const ImportReader& reader = {});

// The drawing-unit dialog of the PLT import: one number, 1016 every time it opens. OK stores it
// in plotUnit; any other way out keeps plotUnit.
class CSetUnit : public DialogModel {
public:
    static constexpr int kEditId = 1030;
    static constexpr int kCaptioned[] = {1032, 1};
    std::string dialogName() const override { return "SETUNIT"; }
    // Refuses an edit that is no number, not finite, or not above 0: a divisor like that would
    // turn every coordinate into inf or NaN. Sets `value`.
    std::string check(const Ui& ui) override;
    std::string valueText = "1016";  // edit 1030 as typed
    double value = 1016;
};

// Asks for the PLT unit: OK with a usable number sets plotUnit, anything else keeps it.
void askPlotUnit(Settings& settings, Ui& ui);

// Imports `path` by its extension as the Import command does after its file dialog: "Failed to
// open file" for an unknown extension, the unit dialog before a PLT import. Sets sourcePath.
bool importPath(CDezavaduvuDoc& doc, const std::string& path, Ui& ui,
                const ImportReader& reader = {});

// The first steps of the Import command: resets the view (`resetView`: zoom 1, pan and drag
// offsets 0, the origin at the drawing's centre) and the run flags, asks for the file
// with the import filter and remembers the filter chosen. Nothing when cancelled.
std::optional<std::string> askImportFile(Workspace& ws, Ui& ui,
                                         const std::function<void()>& resetView);

// The Import command (32841): resets the view, asks for the file and imports it, then asks for
// a repaint.
void importCommand(CDezavaduvuDoc& doc, Ui& ui, const std::function<void()>& resetView,
                   const ImportReader& reader = {});

// Filter texts of the import dialog in the language in force.
std::string importFilterText(const Ui& ui);

// The import's conversion of one figure of `importGroups` into the document's codes, shifted by
// (zx, zy); `d` is a fresh Vect with its first Seg. The path order rebuilds a layer with it.
void convertImportedFigure(Vect& d, const Vect& f, double zx, double zy);
// Puts a jump in front of every figure of the document that does not start where the figure
// before it in the text's order ends, so that the pvn text holds every figure's start.
void addJumpsToEveryStart(CDezavaduvuDoc& doc);

namespace detail {
// Items from which a DXF or SVG import works out its nearest-neighbour order on a second thread
// while it places the figures (the drawing is the same either way); tests lower or raise it.
extern std::size_t orderHelperItems;
}  // namespace detail

}  // namespace pv

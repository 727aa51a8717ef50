// The pvn drawing text: writer and reader.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "document/doc.h"
#include "platform/fixed.h"
#include "base/ports.h"

namespace pv {

// Builds the pvn text of `doc.groups` into `doc.text` and copies it to the docText of
// the document's program state.
// A drawing holding a number that is not finite has no text: false, and doc.text and docText
// stay as they were (the caller tells the user, outOfRangeMessage(ui.chinese())).
bool writePvn(CDezavaduvuDoc& doc);

// The same text into `text` alone (the document and docText untouched); false, and `text` as it
// was, for a drawing holding a number that is not finite.
bool writePvnText(const CDezavaduvuDoc& doc, std::string& text);

// The same text handed to `put` piece by piece, in order (a large drawing's pieces are made on
// two threads); the drawing is only read. False when a number is not finite or `put` refused a
// piece; what was handed on before then is not a whole text and must be thrown away.
// `order`, when known, is the drawing's figures in the text's order (CDezavaduvuDoc::TextOrder),
// taken from the import that just left the drawing as it is.
bool writePvnPieces(const CDezavaduvuDoc& doc, const std::function<bool(std::string_view)>& put,
                    const CDezavaduvuDoc::TextOrder* order = nullptr);

// Reads a pvn text into `doc` (rebuilding importGroups and groups, the extents, zeroX/zeroY and
// the four motion texts). On failure tells the user through `ui`, empties the document text,
// docText and savedText and returns false.
bool readPvn(CDezavaduvuDoc& doc, std::string_view text, Ui& ui);

}  // namespace pv

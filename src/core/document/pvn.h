// The pvn drawing text: writer and reader.
#pragma once

#include <string>
#include <string_view>

#include "document/doc.h"
#include "platform/fixed.h"
#include "platform/ports.h"

namespace pv {

// Builds the pvn text of `doc.groups` into `doc.text` and copies it to the shared docText.
// A drawing holding a number that is not finite has no text: false, and doc.text and docText
// stay as they were (the caller tells the user, outOfRangeMessage()).
bool writePvn(CDezavaduvuDoc& doc);

// The same text into `text` alone (the document and docText untouched); false, and `text` as it
// was, for a drawing holding a number that is not finite.
bool writePvnText(const CDezavaduvuDoc& doc, std::string& text);

// Reads a pvn text into `doc` (rebuilding importGroups and groups, the extents, zeroX/zeroY and
// the four motion texts). On failure tells the user through `ui`, empties the document text,
// docText and savedText and returns false.
bool readPvn(CDezavaduvuDoc& doc, std::string_view text, Ui& ui);

}  // namespace pv

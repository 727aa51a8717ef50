// The Bin data writer: fills the document's Bin image (32-bit floats) from the drawing and the
// current Bin format. It relies on the counts and speeds of the Bin listing, which runs first.
#pragma once

#include <string>
#include <vector>

#include "document/doc.h"
#include "platform/ports.h"

namespace pv {

// Rebuilds doc.binData; false (and an empty image) when no data results. Tells the user why
// through `ui` (nothing loaded, too much data).
bool BuildBinData(CDezavaduvuDoc& doc, Ui& ui);

// The image as raw little-endian 32-bit floats.
std::string binBytes(const std::vector<float>& data);

}  // namespace pv

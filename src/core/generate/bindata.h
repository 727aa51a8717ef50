// The Bin data writer: fills the document's Bin image (32-bit floats) from the drawing and a Bin
// format. It relies on the counts and speeds of the Bin listing, which runs first.
#pragma once

#include <string>
#include <vector>

#include "document/doc.h"
#include "generate/binformat.h"
#include "generate/inputs.h"
#include "base/ports.h"

namespace pv {

// Rebuilds doc.binData by the definition `format` in the program coordinates of `in`, with the
// record count and speeds the listing left in `counts`; false (and an empty image) when no data
// results. Tells the user why through `ui` (nothing loaded, too much data).
bool BuildBinData(CDezavaduvuDoc& doc, const BinValues& format, const BinInputs& in,
                  const BinCounts& counts, Ui& ui);

// The image as raw little-endian 32-bit floats.
std::string binBytes(const std::vector<float>& data);

}  // namespace pv

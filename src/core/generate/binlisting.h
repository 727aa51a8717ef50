// The Bin listing: one readable line per Bin record, named with the instruction names of the
// Bin format. It also prepares the Bin writer: it counts the records and sets the record speeds,
// so every Bin output runs it first, right after reloading the definition from its file.
#pragma once

#include <string>

#include "document/doc.h"
#include "generate/binformat.h"
#include "generate/inputs.h"
#include "base/ports.h"

namespace pv {

// Lists the drawing by the definition `format` (its empty names get their defaults there) in the
// program coordinates of `in`; sets doc.binText and returns a copy, and leaves the record count
// and the record speeds in `counts`. Empty (and `counts` untouched) when nothing is loaded.
std::string BuildBinListing(CDezavaduvuDoc& doc, BinValues& format, const BinInputs& in,
                            BinCounts& counts, Ui& ui);

}  // namespace pv

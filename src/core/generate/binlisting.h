// The Bin listing: one readable line per Bin record, named with the instruction names of the
// current Bin format. It also prepares the Bin writer: it reloads the current definition from its
// file, counts the records and sets the record speeds, so every Bin output runs it first.
#pragma once

#include <string>

#include "document/doc.h"
#include "platform/ports.h"

namespace pv {

// Sets doc.binText and returns a copy; empty (and the counters untouched) when nothing is
// loaded.
std::string BuildBinListing(CDezavaduvuDoc& doc, Ui& ui);

}  // namespace pv

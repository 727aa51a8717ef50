// The one-column table made from a Basic program: a code line per motion command and one line
// per argument, as printed in the program.
#pragma once

#include <string>

#include "document/doc.h"

namespace pv {

// Converts `basic` into the table, leaves it in doc.csvText and returns it; empty when nothing
// is loaded (`loaded` false).
std::string BasicToCsv(CDezavaduvuDoc& doc, const std::string& basic, bool loaded);

}  // namespace pv

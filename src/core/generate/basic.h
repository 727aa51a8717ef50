// The Basic program generator.
#pragma once

#include <string>

#include "document/doc.h"
#include "generate/inputs.h"
#include "base/ports.h"

namespace pv {

// Turns the whole drawing of `doc` into a Basic program in the program coordinates and with the
// settings of `in`; sets doc.basicText and returns a copy. Empty when nothing is loaded.
std::string GenerateBasic(CDezavaduvuDoc& doc, const BasicInputs& in, Ui& ui);

}  // namespace pv

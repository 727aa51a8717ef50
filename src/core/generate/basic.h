// The Basic program generator.
#pragma once

#include <string>

#include "document/doc.h"
#include "platform/ports.h"

namespace pv {

// Turns the whole drawing of `doc` into a Basic program for the axis orientation in force;
// sets doc.basicText and returns a copy. Empty when nothing is loaded (groupCount 0).
std::string GenerateBasic(CDezavaduvuDoc& doc, Ui& ui);

}  // namespace pv

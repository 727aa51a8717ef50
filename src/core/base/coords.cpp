/*
 * Maps an origin-side code to the mirror signs of the program's two axes.
 */
#include "base/coords.h"

namespace pv {

AxisSigns axisSigns(const std::string& originSide) {
    if (originSide == "0") return {1, 1};
    if (originSide == "1") return {1, -1};
    if (originSide == "2") return {-1, 1};
    return {-1, -1};
}

}  // namespace pv

#include "app/runstate.h"
#include "app/settings.h"

namespace pv {

Settings& settings() {
    static Settings s;
    return s;
}

RunState& runState() {
    static RunState s;
    return s;
}

}  // namespace pv

#include "document/state.h"

namespace pv {

DrawingState& drawing() {
    static DrawingState s;
    return s;
}

ImportState& importState() {
    static ImportState s;
    return s;
}

}  // namespace pv

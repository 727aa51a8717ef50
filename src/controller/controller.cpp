/*
 * Reports the wire protocol version, fixed at 1 here.
 */
#include "controller/controller.h"

namespace controller {

int protocolVersion() { return 1; }

}  // namespace controller

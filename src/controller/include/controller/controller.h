// The controller side of the program: motion interpretation now; the link and the simulator later.
#pragma once

namespace controller {

// Version of the wire protocol this library speaks.
int protocolVersion();

}  // namespace controller

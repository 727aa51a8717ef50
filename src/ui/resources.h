// The icons compiled into the program. The front end's library is static, so its resources are
// registered by hand before the first icon is used.
#pragma once

namespace pv::ui {
void initResources();
}

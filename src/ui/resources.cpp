/*
 * Registers the compiled-in plotvane resources once; later calls of initResources do nothing.
 */
#include "resources.h"

#include <QtGlobal>

static void registerPlotvaneResources() {
    Q_INIT_RESOURCE(plotvane);
}

namespace pv::ui {

void initResources() {
    static const bool done = [] {
        registerPlotvaneResources();
        return true;
    }();
    (void)done;
}

}  // namespace pv::ui

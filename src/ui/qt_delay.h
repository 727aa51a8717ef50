// The waiting port: a nested event loop that ends after the given time, so that paints, keys and
// commands are handled while the simulation pauses.
#pragma once

#include "base/ports.h"

namespace pv::ui {

class QtDelay : public Delay {
public:
    void wait(int ms) override;
};

}  // namespace pv::ui

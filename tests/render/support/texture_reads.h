// Waiting for texture reads before the file system they go through stops.
#pragma once

#include "render/texture/texture_cache.h"
#include "support/loop_pump.h"

namespace test_support {

// A read dropped when its file system stops never calls back, which leaves its waiter (a theme
// holds itself until its textures arrive) alive past the test.
inline bool wait_for_texture_reads() {
    return pump_until([] { return global_texture_cache().reads_in_flight() == 0; });
}

} // namespace test_support

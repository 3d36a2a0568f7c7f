// Starts the headless platform with the raster renderer for the benchmarks that paint real windows:
// no frame pacing, so every pass and paint is timed as it runs.
#pragma once

#include <cstdlib>

#include "platform/px_headless.h"
#include "platform/px_platform.h"
#include "render/raster/skia_render_context.h"

inline void start_headless_raster_platform() {
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_config config;
    config.composition = false;
    px_headless_configure(config);
    px_init("Corvane", "com.corvane.bench");
    install_raster_renderer();
}

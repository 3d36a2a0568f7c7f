/*
 * Compares the running backend with the environment: an unset CORVANE_PLATFORM or any value but
 * "headless" counts as not asked.
 */
#include "corvane/app/startup/display_check.h"

#include "platform/px_headless.h"

#include <cstdlib>
#include <cstring>

bool started_without_display() {
    const char* platform = std::getenv("CORVANE_PLATFORM");
    const bool headless_asked = platform && std::strcmp(platform, "headless") == 0;
    return px_headless_active() && !headless_asked;
}

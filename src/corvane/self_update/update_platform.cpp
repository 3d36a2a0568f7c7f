// The update service's build-time values.
#include "corvane/self_update/update_platform.h"

#ifndef CORVANE_UPDATE_HOST
// Returns the service's host and signing key from macros the build may define, with fallbacks that
// keep other builds compiling.
#define CORVANE_UPDATE_HOST ""
#endif
#ifndef CORVANE_UPDATE_PUBLIC_KEY
#define CORVANE_UPDATE_PUBLIC_KEY ""
#endif

const char* update_service_host() {
    return CORVANE_UPDATE_HOST;
}

const char* update_signing_key() {
    return CORVANE_UPDATE_PUBLIC_KEY;
}

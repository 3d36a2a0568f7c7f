// glibc's malloc_trim; other C libraries keep no such arenas, or offer no call.
#include "core/system/free_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void release_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

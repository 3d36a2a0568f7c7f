// Closing owned file descriptors.
#include "core/system/handle.h"

#include <unistd.h>

bool close_handle(int& handle) {
    const bool closed = ::close(handle) == 0;
    // Reset even after a failed close: Linux may already have reused the number, so a retry could
    // close another file.
    handle = invalid_handle;
    return closed;
}

bool close_handle_if_valid(int& handle) {
    // An empty holder counts as success, so repeated calls return true.
    if (handle == invalid_handle)
        return true;
    return close_handle(handle);
}

// File watching: not available yet; every watch fails cleanly.
#include "platform/px_watch.h"

px_watch_t* px_watch_directory(const char*, bool, async_file_system*, px_watch_callback, void*) {
    return nullptr;
}

void px_watch_advise_subdir(px_watch_t*, const char*, unsigned) {}

void px_watch_stop(px_watch_t*) {}

bool px_watch_is_polling(const px_watch_t*) {
    return false;
}

/*
 * One process-wide counter, atomic but relaxed: it orders no other memory between threads.
 */
#include "render/gl/gl_texture_epoch.h"

#include <atomic>

namespace {
std::atomic<uint64_t> epoch{0};
} // namespace

uint64_t gl_texture_epoch() {
    return epoch.load(std::memory_order_relaxed);
}

void gl_texture_replaced() {
    epoch.fetch_add(1, std::memory_order_relaxed);
}

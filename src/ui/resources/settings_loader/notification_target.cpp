// The process-wide notification target.
#include "ui/resources/settings_loader/notification_target.h"

#include <atomic>

namespace {

// Keeps an unowned pointer in an atomic: the release store pairs with the acquire load, so a
// thread that gets the target also sees everything written before it was installed.
std::atomic<notification_target*> installed_target{nullptr};

} // namespace

notification_target* process_notification_target() {
    return installed_target.load(std::memory_order_acquire);
}

void set_process_notification_target(notification_target* target) {
    installed_target.store(target, std::memory_order_release);
}

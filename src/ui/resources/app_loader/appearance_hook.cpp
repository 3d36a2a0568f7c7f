#include "ui/resources/app_loader/appearance_hook.h"

#include "platform/px_appearance.h"

namespace {

std::function<void()> appearance_callback;

} // namespace

void set_appearance_changed_callback(std::function<void()> callback) {
    appearance_callback = std::move(callback);
    if (appearance_callback)
        px_set_appearance_changed_callback(run_appearance_changed_callback);
    else
        px_set_appearance_changed_callback(nullptr);
}

void run_appearance_changed_callback() {
    // A copy: the callback may install another one while it runs.
    const std::function<void()> callback = appearance_callback;
    if (callback)
        callback();
}

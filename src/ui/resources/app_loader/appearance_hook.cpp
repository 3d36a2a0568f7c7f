#include "ui/resources/app_loader/appearance_hook.h"

namespace {

std::function<void()> appearance_callback;
appearance_callback_installer installer_function = nullptr;

} // namespace

void set_appearance_changed_callback(std::function<void()> callback) {
    appearance_callback = std::move(callback);
    if (installer_function)
        installer_function(appearance_callback);
}

void set_appearance_callback_installer(appearance_callback_installer installer) {
    installer_function = installer;
    if (installer_function)
        installer_function(appearance_callback);
}

void run_appearance_changed_callback() {
    // A copy: the callback may install another one while it runs.
    const std::function<void()> callback = appearance_callback;
    if (callback)
        callback();
}

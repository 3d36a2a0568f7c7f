// The replaceable reload timeout of the syntax finder and the meta info.
#include "text/syntax/discovery/reload_timer.h"

#include "platform/px_timeouts.h"

void reload_timer::arm(std::function<void()> run, int delay_ms) {
    cancel();
    handle_ = px_set_cancellable_timeout(
        [this, run = std::move(run)] {
            handle_ = nullptr;
            run();
        },
        delay_ms);
}

void reload_timer::cancel() {
    if (handle_)
        px_cancel_timeout(handle_);
    handle_ = nullptr;
}

// The platform layer's process-wide state, the main queue's clock and the main work queue, with the
// accessors of what start-up settled (DPI mode, scale, backend).
#include "platform/state/platform_state.h"

#include <atomic>

#include "core/concurrency/clock.h"
#include "core/concurrency/work_queue.h"
#include "platform/px_platform.h"

namespace {

// The main queue's clock: the system's tick clock unless a test set its own.
class platform_tick_clock final : public tick_clock {
public:
    int64_t now_ms() override {
        tick_clock* clock = clock_.load(std::memory_order_acquire);
        return clock ? clock->now_ms() : static_cast<int64_t>(tick_count_ms());
    }
    void set(tick_clock* clock) { clock_.store(clock, std::memory_order_release); }

private:
    std::atomic<tick_clock*> clock_{nullptr};
};

platform_tick_clock platform_clock;

} // namespace

platform_state px_state;
work_queue px_main_queue(platform_clock);

const char* px_dpi_mode_text(px_dpi_mode_t mode) {
    switch (mode) {
    case px_dpi_mode_t::per_monitor_v2:
        return "per-monitor v2";
    case px_dpi_mode_t::per_monitor_non_client:
        return "per-monitor (w/ non-client)";
    case px_dpi_mode_t::per_monitor:
        return "per-monitor";
    case px_dpi_mode_t::system:
        return "system";
    case px_dpi_mode_t::none:
        return "none";
    }
    return "none";
}

px_dpi_mode_t px_dpi_mode() {
    return px_state.dpi_mode;
}

double px_system_scale() {
    return px_state.system_scale;
}

const char* px_backend_name() {
    return px_state.backend ? px_state.backend->name() : "";
}

void px_set_tick_clock(tick_clock* clock) {
    platform_clock.set(clock);
}

int64_t px_now_ms() {
    return platform_clock.now_ms();
}

bool gl_debug_logging = false;

void px_set_reveal_menu(bool reveal) {
    px_state.reveal_menu = reveal;
}

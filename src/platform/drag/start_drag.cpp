#include <memory>

#include "platform/drag/headless_drag.h"
#include "platform/px_drag.h"
#include "platform/px_headless.h"
#include "platform/px_input.h"
#include "platform/state/platform_state.h"

namespace {

// Passes the source's data on and remembers which type was last handed out.
class delivery_tracker final : public px_drag_drop_data {
public:
    explicit delivery_tracker(px_drag_drop_data& source) : source_(source) {}

    std::vector<substring> types() override { return source_.types(); }
    uint32_t allowed_effects() override { return source_.allowed_effects(); }
    bool get_data(substring type, std::string& out) override {
        if (!source_.get_data(type, out))
            return false;
        delivered_ = type.to_string();
        return true;
    }
    bool query() override { return source_.query(); }
    void moved(substring type) override { source_.moved(type); }

    const std::string& delivered() const { return delivered_; }

private:
    px_drag_drop_data& source_;
    std::string delivered_;
};

} // namespace

bool px_start_drag(std::unique_ptr<px_drag_drop_data> data) {
    if (!data || !px_state.backend)
        return true;
    // An internal drag had captured the pointer.
    px_release_capture();
    const uint32_t allowed = data->allowed_effects() & (px_drop_effect_copy | px_drop_effect_move);
    if (!allowed)
        return true;
    delivery_tracker tracked(*data);
    const uint32_t effect = px_headless_active() ? run_headless_drag(tracked, allowed)
                                                 : px_state.backend->run_drag(tracked, allowed);
    // A move removes the source's copy: only when the target really took the data, or it is lost.
    if (effect == px_drop_effect_move && !tracked.delivered().empty())
        data->moved(tracked.delivered());
    return true;
}

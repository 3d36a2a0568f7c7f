// Builds a lazy_pixel_container_control: the content follows the builder at once, and a changed
// key freezes painting for delay_ms unless immediate is set.
#pragma once

#include "ui/builders/lazy/lazy_pixel_container_control.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/focus.h"

#include <functional>
#include <memory>
#include <utility>

template <class Key>
class lazy_pixel_container_builder : public control_builder {
public:
    // (new key, old key): whether a changed key still describes the same content.
    // A std::function: one question, answered by a lambda of the caller.
    using equivalent_function = std::function<bool(const Key&, const Key&)>;

    // inner must not be null; the scheduler is not owned.
    lazy_pixel_container_builder(bool immediate, equivalent_function equivalent, int32_t delay_ms,
                                 timer_scheduler* scheduler, std::unique_ptr<control_builder> inner, Key key)
        : immediate(immediate), equivalent(std::move(equivalent)), delay_ms(delay_ms), scheduler(scheduler),
          inner(std::move(inner)), key(std::move(key)) {}

    uint8_t immediate = 0;
    equivalent_function equivalent; // must be set whenever keys can differ
    int32_t delay_ms = 0;
    timer_scheduler* scheduler = nullptr;
    std::unique_ptr<control_builder> inner;
    Key key;

    void update(control& existing) override {
        auto& c = static_cast<lazy_pixel_container_control<Key>&>(existing);
        const auto delay = static_cast<uint32_t>(delay_ms);
        control* current = c.current();
        if (current && inner->can_update(current)) {
            if (c.key == key) {
                inner->update(*current);
                if (immediate)
                    c.unfreeze();
                return;
            }
            if (equivalent(key, c.key)) {
                c.set_target(current, immediate != 0, delay);
                c.key = key;
                inner->update(*current);
                return;
            }
        }
        c.set_target(inner->create().get(), immediate != 0, delay);
        c.key = key;
    }

protected:
    SP<control> make() override {
        SP<lazy_pixel_container_control<Key>> c(new lazy_pixel_container_control<Key>(scheduler, key));
        update(*c);
        if (c->first_child())
            focus(*c->first_child(), c.get());
        return c;
    }
    bool accepts(control* existing) override {
        return dynamic_cast<lazy_pixel_container_control<Key>*>(existing) != nullptr;
    }
};

// Builds a lazy_container_control: a changed key shows the new content only after delay_ms, unless
// immediate is set.
#pragma once

#include "ui/builders/lazy/lazy_container_control.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/focus.h"

#include <memory>
#include <utility>

// Creates and updates a container whose content is swapped late when the key changes. Each update
// compares the builder's key with the one stored in the container and passes the result to the
// container's reconcile, which decides between updating in place and waiting. The container then
// stores the new key, ready for the next comparison.
template <class Key>
class lazy_container_builder : public control_builder {
public:
    // inner must not be null; the scheduler is not owned.
    lazy_container_builder(bool immediate, uint32_t delay_ms, timer_scheduler* scheduler,
                           std::unique_ptr<control_builder> inner, Key key)
        : immediate(immediate), delay_ms(delay_ms), scheduler(scheduler), inner(std::move(inner)),
          key(std::move(key)) {}

    uint8_t immediate = 0;
    uint32_t delay_ms = 0;
    timer_scheduler* scheduler = nullptr;
    std::unique_ptr<control_builder> inner;
    Key key;

    void update(control& existing) override {
        auto& c = static_cast<lazy_container_control<Key>&>(existing);
        // The stored key is the last one requested, not the one on screen: going from A to B and
        // back to A during the delay counts as two changes.
        bool changed = !(c.key == key);
        c.reconcile(*inner, immediate != 0, delay_ms, changed);
        if (changed)
            c.key = key;
    }

protected:
    SP<control> make() override {
        // Starting with the builder's own key makes the first update see no change, so the first
        // content appears without the delay.
        SP<lazy_container_control<Key>> c(new lazy_container_control<Key>(scheduler, key));
        update(*c);
        if (c->first_child())
            focus(*c->first_child(), c.get());
        return c;
    }
    bool accepts(control* existing) override {
        return dynamic_cast<lazy_container_control<Key>*>(existing) != nullptr;
    }
};

// A builder whose control is tied to a key: a different key always makes a new control, even when
// the inner builder could update the old one.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/control_listener.h"

#include <memory>
#include <utility>

// A listener, because controls report to listener lists.
// Rides in the listener list of a control a keyed_builder made, and goes with it.
template <class Key>
class keyed_listener final : public control_listener {
public:
    explicit keyed_listener(Key key) : key(std::move(key)) {}
    void control_destroyed(control&) override { delete this; }

    Key key;
};

template <class Key>
class keyed_builder : public control_builder {
public:
    // inner must not be null.
    keyed_builder(Key key, std::unique_ptr<control_builder> inner)
        : key(std::move(key)), inner(std::move(inner)) {}

    Key key;
    std::unique_ptr<control_builder> inner;

    SP<control> create() override {
        SP<control> c = inner->create();
        if (c)
            c->add_listener(new keyed_listener<Key>(key));
        return c;
    }
    void update(control& existing) override { inner->update(existing); }
    bool keyed() const override { return true; }
    bool can_update(control* existing) override {
        if (!existing)
            return false;
        bool same_key = false;
        for (control_listener* l : existing->listeners()) {
            auto* keyed = dynamic_cast<keyed_listener<Key>*>(l);
            if (keyed && keyed->key == key) {
                same_key = true;
                break;
            }
        }
        return same_key && inner->can_update(existing);
    }
};

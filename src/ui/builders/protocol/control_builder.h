// How pages describe their user interface: a short-lived builder per control that either makes the
// control or brings an existing one up to date, so retained controls keep their focus, scroll
// position and animations across renders.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/memory/ref_counted.h"
#include "ui/controls/tree/control_key.h"

class control;

// Owns its child builders (as unique_ptr). Builders live for one reconciliation pass.
//
// A builder may carry a key: the control it makes keeps that key, and a builder only ever updates a
// control whose key equals its own (an unkeyed builder only an unkeyed control). A list of children
// matches keyed builders by key wherever their controls stand, the others by position. The key is
// checked and stored here, not by each builder, so no path that makes or updates a control skips it.
class control_builder {
public:
    virtual ~control_builder() = default;

    // A new control, configured as update would leave it, carrying this builder's key.
    SP<control> create();
    // Whether update can bring this control (possibly null) up to date: its key equals this
    // builder's and the builder accepts it.
    bool can_update(control* existing);
    // Only for a control that can_update accepted.
    virtual void update(control& existing) = 0;

    control_key key;

protected:
    // A new control, configured as update would leave it; create gives it the key.
    virtual SP<control> make() = 0;
    // Whether update can bring this control (possibly null) up to date, the key aside.
    virtual bool accepts(control* existing) = 0;
};

// Gives the builder the key (any value with == and a hash) and answers it.
template <class Builder, class Key>
std::unique_ptr<Builder> with_key(Key key, std::unique_ptr<Builder> builder) {
    builder->key = control_key::of(std::move(key));
    return builder;
}

using builder_list = std::vector<std::unique_ptr<control_builder>>;

// visibility values.
enum : int32_t {
    visibility_unchanged = 0,
    visibility_shown = 1,
    visibility_hidden = 2, // every value other than 0 and 1 hides
};

// The base of most concrete builders: a theme class and a visibility.
class basic_control_builder : public control_builder {
public:
    // Not copied: the control keeps the pointer. Null clears the control's class.
    const char* theme_class = nullptr;
    int32_t visibility = visibility_unchanged;

protected:
    // Run first by every derived update (and by create on the new control): sets the class
    // (always, so a builder without one clears it) and applies the visibility.
    void update_basic(control& c) const;
};

// The one reconcile rule, which every container follows: null for a null builder; a new control
// when there is no existing one or the builder cannot update it; otherwise the existing control,
// updated.
SP<control> create_or_update_child(control_builder* builder, control* existing);

// Reconciles the single child of a container: the first child is kept when the rule answers it,
// else it is removed and the new one is added and focused up to the container (a null result
// leaves the container empty). With focus_new false the new child is not focused.
void reconcile_single_child(control& container, control_builder& builder, bool focus_new = true);

// Reconciles the children of a container with a list of builders by reconcile_children's match
// (child_list.h); each child is then updated or replaced by the rule above. Children no builder took
// are removed, and the children end in the builders' order (within each layer). Moved children
// stay in the tree, so they keep their focus.
void reconcile_children(control& container, builder_list& builders);

// Adds a freshly created child and makes it the container's focused child without moving the
// window's focus. Does nothing for null.
void add_and_focus_child(control& container, control* child);

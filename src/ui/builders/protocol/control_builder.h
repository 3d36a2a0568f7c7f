// How pages describe their user interface: a short-lived builder per control that either makes the
// control or brings an existing one up to date, so retained controls keep their focus, scroll
// position and animations across renders.
#pragma once

#include <cstdint>

class control;

// Owns its child builders. Builders live for one reconciliation pass.
class control_builder {
public:
    virtual ~control_builder() = default;
    // A new control, configured as update would leave it, without a reference taken (the parent's
    // add_child takes the first one).
    virtual control* create() = 0;
    // Only for a control that can_update accepted.
    virtual void update(control& existing) = 0;
    // Whether update can bring this control (possibly null) up to date.
    virtual bool can_update(control* existing) = 0;
};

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

// The shared part rule: null for a null builder; a new control when there is no existing one or
// the builder cannot update it; otherwise the existing control, updated.
control* create_or_update_child(control_builder* builder, control* existing);

// Reconciles the single child of a container: the first child is updated when the builder can,
// else it is removed and a new one is added and focused up to the container (a null result leaves
// the container empty). With focus_new false the new child is not focused.
void reconcile_single_child(control& container, control_builder& builder, bool focus_new = true);

// Adds a freshly created child and makes it the container's focused child without moving the
// window's focus. Does nothing for null.
void add_and_focus_child(control& container, control* child);

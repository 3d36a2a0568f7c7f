// The body under a strip of tabs: every tab's control stays alive and is brought up to date on
// each render, but only the chosen one is attached and shown, so a tab keeps its scroll position
// and expansion while another is shown.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/themed_container_control.h"

#include <cstdint>
#include <span>
#include <vector>

class tab_body_control : public themed_container_control {
public:
    explicit tab_body_control(size_t tab_count) : slots_(tab_count) {}

    size_t tab_count() const { return slots_.size(); }
    // The control of tab i, attached or not; null before it was made.
    control* tab(size_t i) const { return slots_[i].get(); }
    // The attached tab; -1 when none.
    int32_t attached() const { return attached_; }

    // Brings the slots up to date with one builder per tab through the shared list reconcile (a
    // keyed tab keeps its control wherever it moves); a replaced attached tab is attached in its
    // place.
    void reconcile_tabs(std::span<control_builder* const> builders);
    // Shows tab i in place of the attached one and makes it the focused child.
    void attach(int32_t i);

protected:
    ~tab_body_control() override = default;

private:
    std::vector<SP<control>> slots_;
    int32_t attached_ = -1;
};

class tab_body_builder : public control_builder {
public:
    // One child per tab, in tab order.
    builder_list children;
    int32_t shown = 0;

    void add_child(std::unique_ptr<control_builder> child) { children.push_back(std::move(child)); }

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // A tab body with as many slots as this builder has children.
    bool accepts(control* existing) override;
};

// The main-thread model of the repository behind one tab. The loop hands it each pass's
// subscription; pages reach it through repository effects.
#pragma once

#include "corvane/browse/effects/repository_effect.h"
#include "corvane/browse/subscriptions/repository_subscription.h"

class repository_service {
public:
    virtual ~repository_service();

    // Compares what the page wants with what is loaded, issues the missing reads and delivers what
    // is there through the subscription's callbacks; a delivery may post page messages at once.
    virtual void update(repository_subscription&& subscription);
    // Runs or cancels a git command, or rescans.
    virtual void apply(repository_effect&& effect);
    // The tab gained or lost the keyboard focus; the repository source releases its pack
    // mappings a little after losing it.
    virtual void input_focus_changed(bool gained);
};

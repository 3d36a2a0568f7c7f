// What one call of the browse page's update hands the handlers of its message kinds.
#pragma once

#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/records/browse_page_changes.h"

#include <cstdint>
#include <utility>
#include <vector>

struct browse_page_update_call {
    browse_page_changes& changes;
    std::vector<app_effect>* effects; // null where effects cannot run
    // For continuations only (a dialog's answer, a timer): they run later and answer with a
    // message. What a handler wants handled next it asks for with follow_up.
    const browse_page_post& post;
    // The messages the page handles after this one, in order; the update hands them to the loop.
    std::vector<browse_page_message>& follow_ups;

    // Appends the effect unless this call may emit none.
    void emit(app_effect effect) const {
        if (effects)
            effects->push_back(std::move(effect));
    }
    void follow_up(browse_page_message message) const { follow_ups.push_back(std::move(message)); }
};

// Whether the after-step runs once a handler is done; only a diff that is not loaded yet skips it.
enum class after_step : int32_t { run = 0, skip = 1 };

// What one call of the browse page's update hands the handlers of its message kinds.
#pragma once

#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/page/browse_page_changes.h"
#include "corvane/browse/page/browse_page_message.h"

#include <cstdint>
#include <utility>
#include <vector>

struct repo_client_context;

struct browse_page_update_call {
    const repo_client_context& context;
    browse_page_changes& changes;
    std::vector<app_effect>* effects; // null where effects cannot run
    const browse_page_post& post;

    // Appends the effect unless this call may emit none.
    void emit(app_effect effect) const {
        if (effects)
            effects->push_back(std::move(effect));
    }
};

// Whether the after-step runs once a handler is done; only a diff that is not loaded yet skips it.
enum class after_step : int32_t { run = 0, skip = 1 };

// Stands in for the repository model: records every effect and subscription, and can deliver
// synchronously from inside update as the real service does for data it already holds.
#pragma once

#include "corvane/client/service/repository_service.h"
#include "corvane/client/support/event_log.h"

#include <functional>

class recording_repository_service : public repository_service {
public:
    explicit recording_repository_service(event_log& log) : log_(log) {}

    int updates = 0;
    int32_t last_page_number = -1;
    // Runs inside update with the subscription just handed over.
    std::function<void(repository_subscription&)> deliver;

    void update(repository_subscription&& subscription) override {
        ++updates;
        last_page_number = subscription.page_number;
        if (deliver)
            deliver(subscription);
    }
    void apply(repository_effect&& effect) override {
        if (auto* run = std::get_if<repository_run>(&effect.payload))
            log_.push_back("repository run " + run->text);
        else if (auto* cancel = std::get_if<repository_cancel>(&effect.payload))
            log_.push_back("repository cancel " + std::to_string(cancel->command_id));
        else
            log_.push_back("repository rescan");
    }

private:
    event_log& log_;
};

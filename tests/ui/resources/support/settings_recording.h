// For settings loader tests: a notification target that keeps the error texts, and a load callback
// that keeps the layered settings it is given.
#pragma once

#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace resources_test {

class recording_target final : public notification_target {
public:
    void errorMessage(substring text) override {
        std::lock_guard<std::mutex> locked(mutex_);
        messages_.push_back(text.to_string());
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> locked(mutex_);
        return std::exchange(messages_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

class loaded_flag final : public load_settings_callback {
public:
    explicit loaded_flag(SP<settings>* out) : out_(out) {}
    void settings_loaded(SP<settings> top) override { *out_ = std::move(top); }

private:
    SP<settings>* out_;
};

} // namespace resources_test

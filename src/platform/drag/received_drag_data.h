// The data of an incoming drop, fetched whole before the drop is delivered: text offered as
// "text/plain".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/px_drag.h"

class received_drag_data final : public px_drag_drop_data {
public:
    received_drag_data(std::string text, uint32_t allowed) : text_(std::move(text)), allowed_(allowed) {}

    std::vector<substring> types() override { return {substring("text/plain")}; }
    uint32_t allowed_effects() override { return allowed_; }
    bool get_data(substring type, std::string& out) override {
        if (type != substring("text/plain"))
            return false;
        out += text_;
        return true;
    }
    // Nothing to remove on this side.
    void moved(substring) override {}

private:
    std::string text_;
    uint32_t allowed_;
};

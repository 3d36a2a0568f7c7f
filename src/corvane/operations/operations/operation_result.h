// The outcome every operation and clone hands to its callback.
#pragma once

#include "core/base/error.h"

#include <string>
#include <utility>

struct operation_result {
    bool success = true;
    std::string message; // empty while successful

    // Replaces the message; when several steps fail the last one's text is what remains.
    void set_error(std::string text) {
        success = false;
        message = std::move(text);
    }
};

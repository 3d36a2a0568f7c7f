// The outcome every operation and clone hands to its callback.
#pragma once

#include <string>
#include <utility>

// The error of a work item the memory ran out under: that work ends, the program goes on.
inline constexpr const char* out_of_memory_text = "Out of memory";

struct operation_result {
    bool success = true;
    std::string message; // empty while successful

    // Replaces the message; when several steps fail the last one's text is what remains.
    void set_error(std::string text) {
        success = false;
        message = std::move(text);
    }
};

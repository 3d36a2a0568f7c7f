// A menu delegate that records what it was asked and answers states set by the test.
#pragma once

#include "platform/menu/menu_item.h"

#include <map>
#include <string>
#include <vector>

namespace test_support {

// Logs each run and query call in arrival order and answers queries from maps keyed by command,
// which the test fills beforehand. Nothing here clears the logs, so they grow until the test
// empties them.
struct recorded_menu_run {
    std::string command;
    px_window_t* window;
    void* user_data;
    bool position_given;
    bool with_event;
};

class recording_menu_delegate : public px_menu_delegate {
public:
    explicit recording_menu_delegate(bool* deleted = nullptr) : deleted_(deleted) {}
    // Sets the caller's flag so a test can see when its owner destroys the delegate; the flag must
    // outlive it.
    ~recording_menu_delegate() override {
        if (deleted_)
            *deleted_ = true;
    }

    void run(const char* command, px_window_t* window, void* user_data, bool position_given,
             bool with_event) override {
        runs.push_back({command, window, user_data, position_given, with_event});
    }
    void query(const char* command, px_window_t*, void*, menu_item_state& state,
               std::vector<keystroke>& keys) override {
        queries.push_back(command);
        auto found = states.find(command);
        if (found != states.end()) {
            // Saved first because the assignment below replaces the whole state, caption included.
            const std::string caption = state.caption;
            state = found->second;
            if (state.caption.empty())
                state.caption = caption;
        }
        // A command without a binding leaves the caller's keys untouched, whereas one bound to an
        // empty list clears them.
        auto bound = bindings.find(command);
        if (bound != bindings.end())
            keys = bound->second;
    }

    // Answers by command; an empty caption keeps the entry's own.
    std::map<std::string, menu_item_state> states;
    std::map<std::string, std::vector<keystroke>> bindings;
    std::vector<recorded_menu_run> runs;
    std::vector<std::string> queries;

private:
    bool* deleted_;
};

} // namespace test_support

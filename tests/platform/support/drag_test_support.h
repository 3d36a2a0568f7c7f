// For the drag tests: a window handler that holds a text, drags it out and takes text dropped on it,
// recording what the drag messages told it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/px_drag.h"
#include "platform/support/platform_test_support.h"

class text_window_handler;

// Shorthands for the drop effects in the drag tests' tables.
namespace test_support::effects {
inline constexpr uint32_t copy = px_drop_effect_copy;
inline constexpr uint32_t move = px_drop_effect_move;
} // namespace test_support::effects

// The handler's text as drag data; a move empties the handler's text.
class text_drag_data final : public px_drag_drop_data {
public:
    text_drag_data(std::string& text, std::vector<std::string>& moved_types, uint32_t allowed)
        : text_(text), moved_types_(moved_types), allowed_(allowed) {}
    std::vector<substring> types() override { return {substring("text/plain")}; }
    uint32_t allowed_effects() override { return allowed_; }
    bool get_data(substring type, std::string& out) override {
        if (type != substring("text/plain"))
            return false;
        out += text_;
        return true;
    }
    void moved(substring type) override {
        moved_types_.push_back(type.to_string());
        text_.clear();
    }

private:
    std::string& text_;
    std::vector<std::string>& moved_types_;
    uint32_t allowed_;
};

class text_window_handler : public recording_handler {
public:
    explicit text_window_handler(handler_log& log, std::string initial = {})
        : recording_handler(log), text(std::move(initial)) {}

    struct position {
        bool enter;
        vec2 point;
        std::vector<std::string> types;
        int allowed;
    };

    std::string text;
    // The effect set answered to a position, from the allowed effects.
    std::function<int(int allowed)> choose = [](int allowed) { return allowed; };
    std::vector<position> positions;
    int leaves = 0;
    int drops = 0;
    bool refuse_drops = false;
    // Called after each answered position.
    std::function<void()> on_position;
    // A left-button move drags the text out with these effects (0: no drag); on_drag_start runs first.
    uint32_t drag_out_effects = 0;
    std::function<void()> on_drag_start;
    bool drag_started = false;
    bool drag_returned = false;
    std::vector<std::string> moved_types;
    // Paths of the file drops, copied while they are valid.
    std::vector<std::string> dropped_paths;

    bool handle_event(px_event_t* event) override {
        const bool consumed = recording_handler::handle_event(event);
        if (event->kind == px_event_file_drop)
            dropped_paths.push_back(event->drop.path);
        if (event->kind == px_event_mouse_move && (event->move.modifiers & px_mod_left_button) &&
            drag_out_effects && !drag_started) {
            drag_started = true;
            if (on_drag_start)
                on_drag_start();
            px_start_drag(std::make_unique<text_drag_data>(text, moved_types, drag_out_effects));
            drag_returned = true;
        }
        return consumed;
    }
    void drag_enter(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                    int allowed) override {
        answer(result, true, point, types, allowed);
    }
    void drag_over(px_drag_result& result, vec2 point, const std::vector<std::string>& types,
                   int allowed) override {
        answer(result, false, point, types, allowed);
    }
    void drag_leave() override { ++leaves; }
    int drop(vec2, px_drag_drop_data* data) override {
        ++drops;
        std::string dropped;
        if (refuse_drops || !data->get_data("text/plain", dropped))
            return 0;
        text += dropped;
        return 1;
    }

private:
    void answer(px_drag_result& result, bool enter, vec2 point, const std::vector<std::string>& types,
                int allowed) {
        positions.push_back({enter, point, types, allowed});
        result.effect = choose(allowed);
        if (on_position)
            on_position();
    }
};

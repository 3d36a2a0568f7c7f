// The root of a repository page: the header over the body, an optional overlay centred at the top of
// the body, and the page-wide callbacks (commands, key-binding context, command arguments, overlay
// dismissal, Tab navigation and focus loss) that the page hands it on every render. It adds the
// window-level commands "toggle_full_screen" and "chain", and opens a folder dropped onto it.
#pragma once

#include "core/base/context_variables.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class command;
class overlay_container_control;
struct context_rule;

// std::function for each: every callback is one job given by the page's render as a lambda.
struct main_container_callbacks {
    std::function<void(control& owner, std::vector<std::unique_ptr<command>>& list)> create_commands;
    // No answer leaves the key to the control's own answer.
    std::function<std::optional<bool>(const context_rule& query)> answer_context;
    std::function<void(context_variable_map& arguments)> fill_arguments;
    std::function<void()> dismiss_overlay;
    std::function<void()> after_tab_navigation;
    std::function<void()> focus_lost;
};

struct main_container_flags {
    // The header rather than the body takes the focus.
    bool focus_header = false;
    // Tab and Shift+Tab move the focus among the page's controls.
    bool tab_navigation = true;
    // ... also while an overlay is shown.
    bool overlay_tab_navigation = false;
};

// Main thread. Class "main_container_control".
class main_container_control : public control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    main_container_callbacks callbacks;
    main_container_flags flags;

    control* header() const { return header_.get(); }
    control* body() const { return body_.get(); }
    // The overlay's content; null when none is shown.
    control* overlay() const;
    double overlay_max_width() const { return overlay_max_width_; }

    void set_header(control* header);
    void set_body(control* body);
    // Null removes the overlay and gives the focus back to the header or the body.
    void set_overlay(control* content, double max_width);
    // Moves the focus to the header, the overlay or the body when the designated one changed.
    void apply_focus_target();

    // The header at its preferred height in whole device pixels; the overlay in the body's area,
    // centred at its top: the asked width scaled, at most 0.8 of the width but not below its own
    // preferred width, and at most 0.8 of the body's height.
    void on_layout() override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    // "overlay_visible" first, then the page's answer, then the base answer.
    bool query_context(const context_rule& query) override;
    void add_context_variables(context_variable_map& map, const vec2* point) override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    // Tab and Shift+Tab move the focus and show the newly focused control.
    bool preview_event(const px_event_t& event) override;
    // A folder dropped from the file manager runs "open_repository" with its path.
    bool handle_event(const px_event_t& event) override;
    // While the header has the focus, the body's chain comes first, so its commands stay reachable.
    void append_self_and_focus_chain(control_list& list) override;
    // While an overlay is shown only its controls are under the pointer.
    void controls_at_point(vec2 point, control_list& list) override;
    void collect_resize_handles(vec2 offset, rect clip, std::vector<resize_handle>& list) override;
    void on_focus_lost() override;

protected:
    ~main_container_control() override;

private:
    void replace_child(SP<control>& slot, control* child);
    control* focus_target() const;
    // The header or the body takes the focus, unless an overlay is shown.
    void focus_default();

    SP<control> header_;
    SP<control> body_;
    SP<overlay_container_control> overlay_;
    double overlay_max_width_ = 0;
    control* designated_ = nullptr;
};

class main_container_builder : public control_builder {
public:
    std::unique_ptr<control_builder> header;
    std::unique_ptr<control_builder> body;
    std::unique_ptr<control_builder> overlay; // null: none
    double overlay_max_width = 0;
    main_container_callbacks callbacks;
    main_container_flags flags;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// One file section of the commit dialog: a header row over a body, whose header sticks to the top
// of the enclosing scroll area while the section passes through it, and which relays scrolling
// between its descendants and that area so that nothing lands under the sticky header.
#pragma once

#include "corvane/views/commit_dialog/disclosure_button_style.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <functional>
#include <memory>
#include <vector>

class file_diff_builder;

// Main thread. Scroll positions of its content count from the top of the body.
class commit_dialog_section_control : public scrollable_container_control,
                                      public scroll_data_source,
                                      public scroll_data_source::subscriber,
                                      public reveal_landmark {
public:
    commit_dialog_section_control() = default;

    control* header() const { return header_.get(); }
    control* body() const { return body_.get(); }
    scroll_data_source* outer_source() const { return outer_; }

    // Each replaces the old child (null removes it); a new body takes the focus within the section.
    void set_header(control* header);
    void set_body(control* body);
    // Brings the section's top back into view when it lies above the visible part.
    void scroll_top_into_view();

    // --- control ---
    measure_result measure(vec2 available) override;
    void on_ancestors_changed() override;
    void on_layout() override;

    // --- scroll_target ---
    void set_scroll_position(vec2 point) override;
    vec2 scroll_position() override;

    // --- scroll_data_source ---
    void subscribe(scroll_data_source::subscriber* s) override;
    void unsubscribe(scroll_data_source::subscriber* s) override;
    void scroll_to(vec2 offset, bool animate, bool clamp) override;
    vec2 scroll_offset(bool actual) override;
    vec2 content_size() override { return {width(), height()}; }
    vec2 viewport_size() override;
    vec2 line_step() override;
    void bar_hover_changed(scroll_bar_control*, bool) override {}

    // --- scroll_data_source::subscriber ---
    void visible_rect_changed(const rect& visible) override;

    // --- reveal_landmark ---
    kind landmark_kind() const override { return scrolling_section; }
    double header_height() const override;

protected:
    ~commit_dialog_section_control() override;

private:
    // The section's origin in the outer source's content coordinates.
    vec2 origin_in_outer() const;
    bool has_visible_rect() const;
    double body_top() const;

    SP<control> header_;
    SP<control> body_;
    scroll_data_source* outer_ = nullptr;
    rect visible_ = no_visible_rect;
    std::vector<scroll_data_source::subscriber*> subscribers_;
};

// Builds and updates a section in place: the header (a file diff) and the body, each kept when
// its builder can update it. With on_toggle, the header's collapse toggle also brings the
// section's top back into view.
class commit_dialog_section_builder : public control_builder {
public:
    commit_dialog_section_builder(std::unique_ptr<file_diff_builder> header,
                                  std::unique_ptr<control_builder> body, std::function<void(bool)> on_toggle);
    ~commit_dialog_section_builder() override;

    std::unique_ptr<file_diff_builder> header;
    std::unique_ptr<control_builder> body;
    std::function<void(bool)> on_toggle;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The header row of a section: a label over a file diff header with up to two buttons, as a
// bodiless file diff with the given theme class. The toggle style gives it a collapse toggle look
// ("file_diff_header"), none "file_diff_header close". theme_class is not copied.
std::unique_ptr<file_diff_builder> render_section_header(std::string label, const char* theme_class,
                                                         disclosure_button_style disclosure_style,
                                                         std::function<void(bool)> on_toggle, bool collapsed,
                                                         std::unique_ptr<control_builder> first,
                                                         std::unique_ptr<control_builder> second);

// The commit details' metadata block: a header with a menu button at its top right, the message
// below with margins of its own, and a footer row.
#pragma once

#include <memory>

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/themed_container_control.h"

class commit_metadata_container_builder : public basic_control_builder {
public:
    // Each may be none; a missing builder leaves (or makes) its slot empty.
    std::unique_ptr<control_builder> header_builder;
    std::unique_ptr<control_builder> message_builder;
    // Normally a drop-down menu icon button.
    std::unique_ptr<control_builder> menu_button_builder;
    // Normally a row of buttons.
    std::unique_ptr<control_builder> footer_builder;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// Main thread.
class commit_metadata_container_control : public themed_container_control {
public:
    commit_metadata_container_control();

    // "commit_metadata_container_control" (parent "themed_container_control") with "spacing"
    // (default (4, 4)) and "message_content_margin" (default (0, 4, 0, 4)).
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    control* header() const { return header_.get(); }
    control* message() const { return message_.get(); }
    control* menu_button() const { return menu_button_.get(); }
    control* footer() const { return footer_.get(); }
    // Each replaces the slot's child (none empties it).
    void set_header(SP<control> c) { replace(header_, std::move(c)); }
    void set_message(SP<control> c) { replace(message_, std::move(c)); }
    void set_menu_button(SP<control> c) { replace(menu_button_, std::move(c)); }
    void set_footer(SP<control> c) { replace(footer_, std::move(c)); }

    // Scaled units.
    vec2 spacing() const { return spacing_; }
    // Scaled; a change relayouts and tells the parent.
    void set_spacing(vec2 spacing);
    const rect& message_content_margin() const { return message_margin_; }
    void set_message_content_margin(const rect& margin);

    // The height the four children need at the available width.
    measure_result measure(vec2 available) override;
    void on_layout() override;
    // Around the message with the container's side and bottom margins; empty without a message.
    rect focus_highlight_rect() override;
    void child_measure_changed(control* child) override;

protected:
    ~commit_metadata_container_control() override = default;

private:
    void replace(SP<control>& slot, SP<control> child);
    void size_changed();

    SP<control> header_;
    SP<control> message_;
    SP<control> menu_button_;
    SP<control> footer_;
    vec2 spacing_{4, 4};
    rect message_margin_{0, 4, 0, 4};
};

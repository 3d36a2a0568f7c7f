// The annotation popup: the row's notes in a scroll area no larger than the given size.
#include "text/view/popup/annotation_popup_window.h"

#include "platform/pixel_snap.h"
#include "text/view/popup/popup_owner.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <cstdint>

const control_class_info& annotation_popup_window::class_record() {
    static const control_class_info record = make_class_record("annotation_popup_window", property_table{},
                                                               &themed_container_control::class_record());
    return record;
}

const control_class_info& annotation_popup_window::get_class_record() const {
    return class_record();
}

annotation_popup_window::annotation_popup_window(SP<scrollable_linear_container_control> stack,
                                                 std::vector<SP<annotation_html_control>> notes,
                                                 std::function<html_control_style_info()> style_function,
                                                 vec2 max_size_unscaled, popup_owner& owner, vec2 anchor)
    : text_control_popup_window(owner, owner.gutter_width(), anchor, 0),
      style_function_(std::move(style_function)), notes_(std::move(notes)) {
    set_class("popup_control annotation_popup");
    for (const SP<annotation_html_control>& note : notes_) {
        stack->insert_child(note.get(), INT32_MAX);
        note->update_layout();
        if (!note->loading_images())
            continue;
        // The notes take their real sizes once their images are in: the popup is placed again
        // when the last of them has them, not once per note.
        ++images_pending_;
        note->on_images_loaded = [this, counted = false]() mutable {
            if (counted)
                return;
            counted = true;
            if (--images_pending_ == 0 && this->owner().shows_popup(this))
                this->owner().reposition_popup();
        };
    }
    stack_ = stack;
    area_ = make_sp<scroll_area_control>(stack.get(), stack.get());
    area_->max_size = {ui_scaled(max_size_unscaled.x), ui_scaled(max_size_unscaled.y)};
    max_size = area_->max_size;
    add_child(area_.get());
    area_->content_measure_changed();
}

annotation_popup_window::~annotation_popup_window() {
    // A note kept alive elsewhere must not report to a popup that is gone.
    for (const SP<annotation_html_control>& note : notes_)
        note->on_images_loaded = nullptr;
}

bool annotation_popup_window::mouse_exit() {
    // Closing drops the text control's reference; the call returns through this popup.
    SP<annotation_popup_window> keep(this);
    const bool handled = text_control_popup_window::mouse_exit();
    owner().hide_popup();
    return handled;
}

bool annotation_popup_window::refresh_style() {
    if (!style_function_ || !area_ || !stack_ || first_child() != area_.get())
        return false;
    area_->content_measure_changed();
    return true;
}

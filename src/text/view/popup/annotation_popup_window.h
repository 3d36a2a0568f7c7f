// The popup that lists every annotation of a row: the notes stacked in a scrolling column.
#pragma once

#include "text/view/popup/annotation_html_control.h"
#include "text/view/popup/scrollable_linear_container_control.h"
#include "text/view/popup/text_control_popup_window.h"

#include <cstdint>
#include <functional>
#include <vector>

class scroll_area_control;

class annotation_popup_window : public text_control_popup_window {
public:
    annotation_popup_window(SP<scrollable_linear_container_control> stack,
                            std::vector<SP<annotation_html_control>> notes,
                            std::function<html_control_style_info()> style_function, vec2 max_size,
                            popup_owner& owner, vec2 anchor);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const std::vector<SP<annotation_html_control>>& notes() const { return notes_; }
    bool follows_view() override { return true; }
    // The pointer left: the text control closes the popup.
    bool mouse_exit() override;
    // Lets the scroll area measure the notes again; true when the popup has a style to follow.
    bool refresh_style() override;
    // Notes whose images were still being read when the popup was made and have not all arrived.
    int32_t images_pending() const { return images_pending_; }

protected:
    ~annotation_popup_window() override;

private:
    int32_t images_pending_ = 0;
    SP<scroll_area_control> area_;
    SP<scrollable_linear_container_control> stack_;
    std::function<html_control_style_info()> style_function_;
    std::vector<SP<annotation_html_control>> notes_;
};

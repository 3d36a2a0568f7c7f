// The popup that lists every annotation of a row: the notes stacked in a scrolling column.
#pragma once

#include "text/view/popup/annotation_html_control.h"
#include "text/view/popup/scrollable_linear_container_control.h"
#include "text/view/popup/text_control_popup_window.h"

#include <functional>
#include <vector>

class annotation_popup_window : public text_control_popup_window {
public:
    annotation_popup_window(SP<scrollable_linear_container_control> stack,
                            std::vector<SP<annotation_html_control>> notes,
                            std::function<html_control_style_info()> style_function, vec2 max_size,
                            skyline_text_control& owner, vec2 anchor);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const std::vector<SP<annotation_html_control>>& notes() const { return notes_; }
    bool follows_view() override { return true; }

private:
    std::function<html_control_style_info()> style_function_;
    std::vector<SP<annotation_html_control>> notes_;
};

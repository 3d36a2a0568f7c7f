// A popup that shows an HTML document next to a text position (hover popups of the blame and diff
// views), scrolled when it is larger than its maximum size.
#pragma once

#include "text/view/popup/text_control_popup_window.h"
#include "ui/widgets/html/html_control.h"

#include <functional>
#include <string>

class scroll_area_control;

class html_popup_window : public text_control_popup_window {
public:
    html_popup_window(SP<html_control> document, const std::string& html,
                      std::function<html_control_style_info()> style_function,
                      std::function<void(substring)> on_link, vec2 max_size, popup_owner& owner, vec2 anchor);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // An offered width is capped at the scroll area's maximum width.
    measure_result measure(vec2 available) override;
    // Applies the style function's style when it differs from the document's: true then.
    bool refresh_style() override;
    html_control* html_content() const { return document_.get(); }
    // Replaces the text and fits the popup to it.
    void set_html(const std::string& html);

private:
    // Sizes the document to the area and takes the anchor offset from its first text.
    void fit_content();

    std::function<html_control_style_info()> style_function_;
    SP<html_control> document_;
    SP<scroll_area_control> area_;
};

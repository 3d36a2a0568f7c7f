// The inline completion preview: its label, measured once, and the container that insets it.
#include "text/view/completions/auto_complete_phantom.h"

#include "ui/widgets/filter/filter_label_control.h"

namespace {

SP<filter_label_control> make_label(const auto_complete_phantom& phantom) {
    SP<filter_label_control> label = make_sp<filter_label_control>(false, true);
    label->set_class("auto_complete_preview");
    label->set_fg(phantom.color);
    label->set_match_fg(phantom.match_color);
    // The preview reads as part of the text: the view's font, not the theme's.
    filter_font_descriptor& font = label->font();
    font.set_face(phantom.font_face);
    font.set_size({phantom.font_size, false});
    font.set_style(phantom.font_options);
    font.set_locked(true);
    label->matches = phantom.matches;
    label->set_text(substring(phantom.text));
    return label;
}

} // namespace

phantom_size auto_complete_phantom::measure(double) {
    if (size_.height == 0) {
        SP<filter_label_control> label = make_label(*this);
        size_ = {label->measure({0, 0}).preferred.x + 1, line_height};
    }
    return size_;
}

SP<control> auto_complete_phantom::make_control() {
    SP<control> box = make_sp<auto_complete_phantom_container_control>();
    box->add_child(make_label(*this).get());
    return box;
}

void auto_complete_phantom_container_control::on_layout() {
    if (control* label = first_child())
        label->set_bounds({1, 0, width(), height()});
}

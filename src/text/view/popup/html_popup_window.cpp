// The HTML popup: its document in a scroll area, its measure cap and style refresh.
#include "text/view/popup/html_popup_window.h"

#include "platform/pixel_snap.h"
#include "text/view/popup/popup_owner.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>

// Shows an HTML document inside a scroll area and keeps the popup fitted to it. The constructor
// styles and fills the document, wraps it in the area and sets the maximum size. fit_content
// depends on that, so it runs last there, and again after the text or style changes. In those
// updates the area is told that its content changed before the fit.
const control_class_info& html_popup_window::class_record() {
    static const control_class_info record =
        make_class_record("html_popup_window", property_table{}, &themed_container_control::class_record());
    return record;
}

const control_class_info& html_popup_window::get_class_record() const {
    return class_record();
}

html_popup_window::html_popup_window(SP<html_control> document, const std::string& html,
                                     std::function<html_control_style_info()> style_function,
                                     std::function<void(substring)> on_link, vec2 max_size_unscaled,
                                     popup_owner& owner, vec2 anchor)
    : text_control_popup_window(owner, owner.gutter_width(), anchor, 0),
      style_function_(std::move(style_function)), document_(std::move(document)) {
    set_class("popup_control html_popup");
    if (style_function_)
        document_->set_style(style_function_());
    document_->set_html(html);
    document_->on_link = std::move(on_link);
    area_ = make_sp<scroll_area_control>(document_.get(), document_.get());
    area_->max_size = {ui_scaled(max_size_unscaled.x), ui_scaled(max_size_unscaled.y)};
    add_child(area_.get());
    area_->content_measure_changed();
    fit_content();
    popup_owner* text = &owner;
    // The callback holds the owner, not this popup, so a document kept alive elsewhere does not
    // call into a popup that is gone.
    document_->on_images_loaded = [text] { text->reposition_popup(); };
}

measure_result html_popup_window::measure(vec2 available) {
    // A width of 0 or less passes through unchanged; with a maximum of 500, an offer of 800
    // becomes 500.
    if (available.x > 0)
        available.x = std::min(available.x, area_->max_size.x);
    return themed_container_control::measure(available);
}

void html_popup_window::fit_content() {
    const vec2 viewport{std::min(area_->max_size.x, document_->measure(area_->max_size).preferred.x),
                        std::min(area_->max_size.y, document_->measure(area_->max_size).preferred.y)};
    document_->set_bounds({0, 0, viewport.x, viewport.y});
    document_->mark_layout_dirty();
    area_->update_layout();
    // The lines read below have to come from a layout at the final width. A first line starting at
    // 6 with a ui_scale of 1.5 gives an offset of 8; an empty document gives -1.
    document_->layout_for_width(viewport.x);
    const auto& lines = document_->layout().lines;
    content_offset_x = lines.empty() ? -1 : lines.front().bounds.x0 * ui_scale - 1;
}

void html_popup_window::set_html(const std::string& html) {
    document_->set_html(html);
    area_->content_measure_changed();
    fit_content();
}

bool html_popup_window::refresh_style() {
    if (!style_function_)
        return false;
    html_control_style_info fresh = style_function_();
    // An unchanged style returns early and spares the document a new layout.
    if (fresh == document_->style())
        return false;
    document_->set_style(fresh);
    area_->content_measure_changed();
    fit_content();
    return true;
}

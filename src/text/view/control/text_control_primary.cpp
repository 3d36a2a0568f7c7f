// The text control as the owner of the selection clipboard: its last non-empty selection is what
// other programs paste with the middle button.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

bool skyline_text_control::masks_text() const {
    bool masked = false;
    if (const SP<settings>& values = view_->attached_settings())
        values->get_bool("password", masked);
    return masked;
}

bool skyline_text_control::drags_text() const {
    bool on = true;
    if (const SP<settings>& values = view_->attached_settings())
        values->get_bool("drag_text", on);
    return on && !masks_text();
}

void skyline_text_control::primary_text(std::string& out) {
    out.clear();
    const keyed_region_map& keyed = view_->selection()->keyed_regions();
    const auto found = keyed.find(region_key("primary"));
    if (found == keyed.end())
        return;
    const region_set& regions = found->second.regions;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += view_->buffer().region_text(regions[i]);
    }
}

void skyline_text_control::lose_primary() {
    // Held: the release below may be the last reference.
    const SP<skyline_text_control> keep(this);
    release();
    bool clear = false;
    if (const SP<settings>& values = view_->attached_settings())
        values->get_bool("clear_selection", clear);
    if (!clear)
        return;
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("clear_selection");
    for (text_region& r : region_set_elements(view_->selection()->regions()))
        r = {r.b, r.b, -1};
    buffer.end_edit(view_.get(), false, false);
}

void skyline_text_control::on_window_changed() {
    hide_auto_complete();
    // A control no longer shown stops serving its selection to other programs.
    if (!window() && px_withdraw_primary_selection(this))
        release();
}

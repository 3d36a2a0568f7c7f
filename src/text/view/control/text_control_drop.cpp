// The text control as a drop target for plain text, and the pointer's cursor over it.
#include "core/text/unicode.h"
#include "platform/px_drag.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_settings.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control_message.h"

namespace {

// Serves both as the prefix that an offered format must have and as the format asked for when the
// text is fetched.
constexpr const char* dropped_text_format = "text/plain";

} // namespace

// Gives 2 only when all three colour channels are below 128, otherwise 1. A background of {30, 30,
// 200} therefore still counts as light.
int32_t skyline_text_control::text_cursor_kind() const {
    const std::array<uint8_t, 4> rgba = background_rgba(view_->settings_record);
    return rgba[0] < 128 && rgba[1] < 128 && rgba[2] < 128 ? 2 : 1;
}

int64_t skyline_text_control::drop_position(vec2 point) {
    // One layout point, zoom applied, for both the refusal and the insert position: a point that is
    // not refused can never land inside the dragged text.
    const vec2 origin = window_text_origin();
    const vec2 layout{(point.x - origin.x) * view_->zoom, (point.y - origin.y) * view_->zoom};
    // A point over the selection is refused with -1, which drop treats as no position, so a
    // selection cannot be dropped into itself.
    if (view_->point_in_selection(layout))
        return -1;
    return view_->layout_to_text(layout);
}

std::string skyline_text_control::accepted_drop_format(vec2, const std::vector<std::string>& formats,
                                                       int32_t) {
    // The first format with the right prefix wins and is returned as offered, so
    // "text/plain;charset=utf-8" is accepted with its suffix. An empty result means that none
    // fits.
    for (const std::string& format : formats)
        if (substring(format).starts_with(substring(dropped_text_format)))
            return format;
    return {};
}

int32_t skyline_text_control::drag_enter(vec2 point, const drag_data& drag, int32_t operation) {
    drag_hover = true;
    return drag_over(point, drag, operation);
}

int32_t skyline_text_control::drag_over(vec2 point, const drag_data&, int32_t operation) {
    const rect in_window = bounds_in_window();
    // The point is kept relative to the control, and each move starts the caret's blink cycle
    // afresh.
    drag_point = {point.x - in_window.x0, point.y - in_window.y0};
    caret_blink_start_ = animation_time();
    mark_carets_dirty();
    return operation;
}

void skyline_text_control::drag_leave() {
    drag_hover = false;
    mark_carets_dirty();
}

int32_t skyline_text_control::drop(vec2 point, const drag_data& drag) {
    // Cleared before any check, so a refused drop ends the hover state as well.
    drag_hover = false;
    mark_carets_dirty();
    TextBuffer& buffer = view_->buffer();
    const int64_t pos = drop_position(point);
    // The refusals, here and when the data cannot be fetched, come before begin_edit, so no edit
    // is left open.
    if (pos < 0 || buffer.read_only || !drag.dropped)
        return 0;
    std::string text;
    if (!drag.dropped->get_data(substring(dropped_text_format), text))
        return 0;
    const std::u32string characters = utf8_to_utf32(substring(text));
    buffer.begin_edit("");
    const int64_t n = buffer.insertCharacters(pos, u32_range(characters), true, false);
    // Replaces the selection with the inserted text, its caret at the end: five characters dropped
    // at 10 select 10 to 15. The length is the count reported by the buffer.
    region_set_elements(view_->selection()->regions()) = {{pos, pos + n, -1}};
    buffer.end_edit(view_.get(), false, false);
    return int32_t(drag.dropped->allowed_effects());
}

bool skyline_text_control::cursor_at(vec2 point, int32_t& cursor) {
    const vec2 origin = window_text_origin();
    const vec2 layout{(point.x - origin.x) * view_->zoom, (point.y - origin.y) * view_->zoom};
    // A draggable selection gets cursor 0 in place of the text cursor, and this is tested before
    // the gutter.
    if (drags_text() && view_->point_in_selection(layout)) {
        cursor = 0;
        return true;
    }
    const double visible_left = bounds_in_window().x0 + visible_origin_x;
    // The distance is measured from the visible left edge, so the gutter keeps its cursor however
    // far the text is scrolled.
    cursor = point.x - visible_left > gutter_width() ? text_cursor_kind() : 0;
    return true;
}

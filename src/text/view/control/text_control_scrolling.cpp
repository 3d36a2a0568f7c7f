// The text control as the content of a scroll area: the visible rectangle, the scroll anchor, its
// sizes, command rewriting, and what focus and view changes mark for the next layout pass.
#include "core/base/log.h"
#include "core/text/inline_buffer.h"
#include "platform/pixel_snap.h"
#include "platform/px_input.h"
#include "platform/window/log_flags.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Makes the text control the content of a scroll area and handles its commands, focus and view
// changes. set_visible_rect stores the visible size without the gutter, and measure later works
// from that height. set_scroll_position ties the scroll offset to a place in the text, from which
// scroll_position works the offset out again. run_command lets the handler rewrite a command
// before it runs. Focus and view changes mostly mark carets, phantoms and annotations dirty for
// later work.
double char_width(const TextBufferView& view) {
    UnicodeFont* font = view.settings_record.layout.fonts[layout_settings::regular];
    if (!font)
        font = view.settings_record.layout.base_font;
    return font ? double(font->char_width()) : 0.0;
}

std::string compact_json(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.view().to_string();
}

} // namespace

// A wrap width of 0 means that lines wrap at the visible width; with a fixed one, resizing does
// not change the line breaks.
bool skyline_text_control::wraps_at_visible_width() const {
    const layout_settings& l = view_->settings_record.layout;
    return l.word_wrap && l.wrap_width == 0;
}

void skyline_text_control::set_visible_rect(const rect& visible, const rect& destination) {
    const double w = visible.x1 - visible.x0;
    const double h = visible.y1 - visible.y0;
    const double tw = std::max(0.0, w - gutter_width());
    const vec2 origin{visible.x0, visible.y0};
    const vec2 position{destination.x0, destination.y0};
    // Has to be worked out before visible_text_size_ is overwritten, as do the two change flags
    // below.
    const bool first = (w != 0 || h != 0) && visible_text_size_.x == 0 && visible_text_size_.y == 0;
    if (tw == visible_text_size_.x && h == visible_text_size_.y && double(view_->view_width()) == tw &&
        view_->displayed_position == origin && view_->target_position == position)
        return;
    const bool width_changed = tw != visible_text_size_.x;
    const bool height_changed = h != visible_text_size_.y;
    visible_text_size_ = {tw, h};
    view_->viewport_size = {tw, h};
    view_->set_view_width(float(tw));
    visible_origin_x = origin.x;
    view_->displayed_position = origin;
    view_->target_position = position;
    const double past_end = view_->settings_record.scroll_past_end;
    // The parent measures again only where the visible size enters the preferred size: when a
    // height first arrives, when scrolling past the end adds a share of the height, and when the
    // width decides the wrapping.
    if (parent() && ((first && h != 0) || (height_changed && past_end > 0) ||
                     (width_changed && wraps_at_visible_width())))
        parent()->child_measure_changed(this);
    mark_carets_dirty();
    mark_annotations_dirty();
    if (completion_anchor_out_of_view())
        hide_auto_complete();
    if (has_popup())
        reposition_popup();
}

void skyline_text_control::set_scroll_position(vec2 position) {
    int64_t start = view_->layout_to_text(position);
    TextBuffer& buffer = view_->buffer();
    // The anchor must be the start of a line outside any fold. With a fold from 40 to 80 and a
    // line start at 60, start goes to 40 and then to the start of that line, say 30. Each round
    // moves strictly backwards, so the loop ends.
    for (;;) {
        start = buffer.line_start(start);
        int64_t fold_start = -1;
        for (const text_region& fold : view_->folds().regions)
            if (std::min(fold.a, fold.b) < start && start <= std::max(fold.a, fold.b))
                fold_start = std::min(fold.a, fold.b);
        if (fold_start < 0)
            break;
        start = fold_start;
    }
    const vec2 at = view_->text_to_layout(start);
    // The offset is kept relative to the anchored line: scrolled to 105 with the line at 100, it
    // is 5. If that line later lies at 140, scroll_position gives 145.
    scroll_anchor_offset = {position.x - at.x, position.y - at.y};
    scroll_anchor_point = position;
    region_entry& anchor = view_->selection()->keyed_regions()[region_key("scroll_position")];
    anchor.regions.regions = {{start, start}};
    anchor.flags = 4096;
}

vec2 skyline_text_control::scroll_position() {
    auto& keyed = view_->selection()->keyed_regions();
    auto found = keyed.find(region_key("scroll_position"));
    // Without exactly one anchor region inside the buffer, the last position that was set is
    // returned as it was.
    if (found != keyed.end() && found->second.regions.regions.size() == 1) {
        const int64_t pos = found->second.regions.regions[0].b;
        if (pos >= 0 && pos <= view_->buffer().size())
            return {0, view_->text_to_layout(pos).y + scroll_anchor_offset.y};
    }
    return scroll_anchor_point;
}

vec2 skyline_text_control::line_step() {
    return {char_width(*view_), double(view_->line_height())};
}

vec2 skyline_text_control::overscroll_after() {
    return {1, 1 - view_->settings_record.scroll_past_end};
}

bool skyline_text_control::keeps_overscroll() {
    return view_->settings_record.scroll_past_end > 0;
}

bool skyline_text_control::scrolls_horizontally() {
    return !wraps_at_visible_width();
}

bool skyline_text_control::has_light_background() {
    const color& c = view_->settings_record.globals.background;
    // One channel at 0.5 or above is enough to count as light.
    return !(c.r < 0.5 && c.g < 0.5 && c.b < 0.5);
}

bool skyline_text_control::background_color(rgba8& out) {
    out = view_->settings_record.globals.background.to_rgba8();
    return true;
}

vec2 skyline_text_control::preferred_size(vec2 extent, double visible_height) {
    const double past_end = view_->settings_record.scroll_past_end;
    // Two characters of room on the right, but none with word wrap, where the text would otherwise
    // ask for more than the width it was wrapped to.
    const double right = view_->settings_record.layout.word_wrap ? 0.0 : 2 * char_width(*view_);
    vec2 preferred;
    preferred.x = std::ceil(gutter_width() + std::max(0.0, extent.x + right));
    if (visible_height == 0 && past_end == 0)
        preferred.y = 0;
    else if (past_end > 0)
        preferred.y = std::ceil(std::max(0.0, visible_height * past_end + extent.y - view_->line_height()));
    else
        preferred.y = std::ceil(std::max(0.0, extent.y));
    return preferred;
}

measure_result skyline_text_control::measure(vec2) {
    measure_result r;
    r.minimum = {0, min_line_height()};
    r.preferred = preferred_size(view_->layout_extent(), visible_text_size_.y);
    return r;
}

measure_result skyline_text_control::size_for_width(vec2 available) {
    measure_result r;
    r.minimum = {0, min_line_height()};
    // The gutter is taken off to lay out the text and put back by preferred_size. The offered
    // height stands in for the visible height that measure uses.
    const double width = std::max(0.0, available.x - gutter_width());
    r.preferred = preferred_size(view_->layout_extent_for_width(float(width)), available.y);
    return r;
}

double skyline_text_control::min_line_height() {
    // The layout keeps no gap between lines; the extra pixel keeps a line's descenders whole.
    constexpr int inter_line_gap = 0;
    // With a gap of 0 the larger value is the 1 pixel, so a line height of 17.2 gives 19.
    return std::ceil(double(view_->line_height()) + std::max(1, inter_line_gap));
}

bool skyline_text_control::run_command(substring name, const value& args,
                                       const context_variable_map& context) {
    // Holds each name with its arguments as JSON, so rewriting to the same command with other
    // arguments does not count as a cycle.
    std::set<std::pair<std::string, std::string>> tried;
    std::string command_name = name.to_string();
    value command_args = args;
    for (;;) {
        if (!tried.emplace(command_name, compact_json(command_args)).second)
            return true; // a rewriting cycle runs nothing
        command* found = find_command(command_name);
        // Checked again after each rewrite: a rewritten command that is unknown or disabled runs
        // nothing, and the original is not run in its place.
        if (!found || !found->is_enabled_in_context(command_args, context))
            return false;
        if (!handler_)
            break;
        auto [rewritten, rewritten_args] = handler_->rewrite_command(command_name, command_args);
        if (rewritten.empty())
            break;
        command_name = std::move(rewritten);
        command_args = std::move(rewritten_args);
        if (log_commands)
            log_stream() << "plugin rewritten command: " << command_name;
    }
    // Both ways out of the loop leave the name and arguments that have just passed the checks. The
    // handler is then told of these, not of the ones first asked for.
    find_command(command_name)->run(command_args, context);
    if (handler_)
        handler_->command_ran(command_name, command_args);
    return true;
}

void skyline_text_control::on_focus_gained() {
    invalidate();
    view_->activated();
    if (handler_)
        handler_->focus_gained();
    caret_blink_start_ = animation_time();
    mark_carets_dirty();
}

void skyline_text_control::on_focus_lost() {
    unmark_text();
    invalidate();
    hide_auto_complete();
    hide_popup_on_focus_loss();
    if (handler_)
        handler_->focus_lost();
    mark_carets_dirty();
    end_text_input();
}

void skyline_text_control::end_text_input() {
    px_window_t* native = window() ? window()->native_window() : nullptr;
    px_destroy_caret(native);
}

void skyline_text_control::view_changed() {
    if (has_popup() && popup_follows_view())
        reposition_popup();
    invalidate();
    const bool block = view_->settings_record.inverse_caret;
    // The blink restarts only when the caret's shape has changed; restarting it on every view
    // change would keep resetting its phase.
    if (block != inverse_caret_seen_) {
        caret_blink_start_ = animation_time();
        inverse_caret_seen_ = block;
    }
    mark_carets_dirty();
    mark_phantoms_dirty();
    mark_annotations_dirty();
    apply_color_scheme();
    // Keys are commands in command mode: nothing is being typed that a list could complete.
    bool command_mode = false;
    if (const settings* values = view_->attached_settings().get())
        values->get_bool("command_mode", command_mode);
    if (command_mode)
        hide_auto_complete();
    // Told without comparing sizes, since a view change can alter the text's extent or the
    // settings that preferred_size reads.
    if (parent())
        parent()->child_measure_changed(this);
}

void skyline_text_control::toggle_overwrite_mode() {
    overwrite = !overwrite;
    caret_blink_start_ = animation_time();
    mark_carets_dirty();
}

// Pointer selection in the text control: presses that select by characters, lines, words and
// columns, and double clicks that open a result of build or search output.
#include "core/base/log.h"
#include "core/fs/path.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/snippets/regex/utf32_regex.h"
#include "text/view/control/rect_drag_handler.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_drag_handler.h"
#include "text/view/notify/notification_manager.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Without a settings object the text is empty, which drag_select_words takes as a pattern that is
// not configured.
std::u32string setting_text(const TextBufferView& view, const char* key) {
    std::string text;
    if (const SP<settings>& values = view.attached_settings())
        values->get_string(key, text);
    return utf8_to_utf32(substring(text));
}

// A selection change made by a press: typing afterwards starts a new undo group.
void note_selection_change(TextBufferView& view) {
    view.buffer().stop_merging();
    ++view.selection()->regions().counter;
}

// The first match's groups, or none when the pattern does not match or fails (logged).
std::optional<std::vector<regex_group_range>> find_groups(const std::u32string& pattern,
                                                          const std::u32string& text) {
    // The pattern is a user setting and may not compile. The exception stops here, so a broken
    // pattern costs a log line and the click goes on to select a word.
    try {
        const utf32_regex regex = utf32_regex::compile(u32_range(pattern), 0);
        std::vector<regex_group_range> groups;
        if (!regex.find_groups(u32_range(text), groups, 0))
            return std::nullopt;
        return groups;
    } catch (const std::exception& error) {
        log_stream() << "error " << error.what() << " in regex: " << utf32_to_utf8(u32_range(pattern));
        return std::nullopt;
    }
}

// Group i of a match; empty when the match lacks it.
std::u32string group_text(const std::vector<regex_group_range>& groups, size_t i,
                          const std::u32string& text) {
    if (i >= groups.size() || groups[i].begin < 0 || groups[i].end < groups[i].begin)
        return {};
    return text.substr(size_t(groups[i].begin), size_t(groups[i].end - groups[i].begin));
}

// Tells a group that took no part in the match from one that matched empty text; group_text
// returns an empty string for both.
bool has_group(const std::vector<regex_group_range>& groups, size_t i) {
    return i < groups.size() && groups[i].begin >= 0;
}

// Digits at the start, as a number; 0 without any.
int32_t leading_number(const std::u32string& text) {
    // The sum is kept in 64 bits and checked after every digit, so it cannot overflow before the
    // limit applies. "42:7" gives 42, and "99999999999" gives INT32_MAX.
    int64_t n = 0;
    for (char32_t c : text) {
        if (c < U'0' || c > U'9')
            break;
        n = n * 10 + (c - U'0');
        if (n > INT32_MAX)
            return INT32_MAX;
    }
    return int32_t(n);
}

void post_status(const std::u32string& message) {
    // The cast gives null when there is no target or it is of another type, and the message is
    // then dropped.
    if (auto* manager = dynamic_cast<NotificationManager*>(process_notification_target()))
        manager->statusMessage(utf32_to_utf8(u32_range(message)));
}

std::string result_path(const std::string& base_dir, const std::string& file) {
    // A name in angle brackets, such as "<string>", is not a file on disk and is passed on without
    // the base directory.
    if (!file.empty() && file[0] == '<')
        return file;
    return path_join(substring(base_dir), substring(file));
}

std::u32string line_text_at(TextBufferView& view, int64_t pos) {
    return view.buffer().substr(view_line(view, pos));
}

} // namespace

vec2 skyline_text_control::window_text_origin() {
    const rect in_window = bounds_in_window();
    const vec2 origin = text_origin();
    return {in_window.x0 + origin.x, in_window.y0 + origin.y};
}

int64_t skyline_text_control::position_at_window_point(vec2 point) {
    // The text origin is subtracted because window_to_text takes points relative to the text and
    // not to the window.
    const vec2 origin = window_text_origin();
    return view_->window_to_text({point.x - origin.x, point.y - origin.y});
}

void skyline_text_control::take_focus() {
    if (!is_focusable())
        return;
    focus_as_leaf(*this);
}

// Works out the region under the press and the base selection it combines with, then hands both to
// the drag handler. It does not write the new region into the view's selection itself.
void skyline_text_control::drag_select_normal(vec2 point, int32_t button, bool additive, bool subtractive,
                                              bool extend, bool by_lines) {
    take_focus();
    TextBufferView& view = *view_;
    region_set base = region_set_copy(view.selection()->regions());
    const int64_t pos = position_at_window_point(point);
    text_region region{pos, pos, -1};
    int64_t anchor = pos;
    const double visible_left = bounds_in_window().x0 + visible_origin_x;
    // A press left of the text's edge, in the gutter, selects the full line just as by_lines does,
    // and the anchor becomes the start of that line.
    if (visible_left + gutter_width() > point.x || by_lines) {
        region = {view_line_start(view, pos), view_full_line_end(view, pos), -1};
        anchor = region.a;
    }
    // The last region is stretched to take in the press, then turned so that b lies on the pressed
    // side. With {2, 5} selected, a press at 9 gives {2, 9}, and one at 1 gives {1, 5}, turned
    // into {5, 1}. With nothing selected there is nothing to extend, and the press stands alone.
    if (extend && !view.selection()->regions().empty()) {
        region = region_cover(view.selection()->regions().regions.back(), region);
        if (region.b != anchor)
            std::swap(region.a, region.b);
        region.xpos = -1;
    } else if (!extend && !additive && !subtractive) {
        // Only a plain press starts from an empty base; adding, subtracting and extending all keep
        // the regions that were there.
        region_set_elements(base).clear();
    }
    note_selection_change(view);
    if (!window())
        return;
    text_press press{point, button, subtractive, extend, by_lines, false, anchor, std::move(base), region};
    const SP<drag_handler> handler(new text_drag_handler(*this, view_, std::move(press)));
    window()->begin_drag(handler.get());
}

// Tries three things in turn: a double click left of the text selects everything, one on a line of
// build or search output opens the result, and any other starts a drag by words.
void skyline_text_control::drag_select_words(vec2 point, int32_t button, bool additive, bool subtractive) {
    TextBufferView& view = *view_;
    TextBuffer& buffer = view.buffer();
    const vec2 origin = window_text_origin();
    note_selection_change(view);
    if (point.x < origin.x) {
        // A double click in the gutter: everything, or nothing when subtracting.
        if (subtractive) {
            buffer.begin_edit("");
            region_set_elements(view.selection()->regions()) = {{0, 0, -1}};
        } else {
            buffer.begin_edit("select_all");
            view_select_all(view);
        }
        buffer.end_edit(view_.get(), false, false);
        return;
    }
    const int64_t pos = position_at_window_point(point);
    const std::u32string file_pattern = setting_text(view, "result_file_regex");
    // Without a file pattern the view is not a result list, and the line pattern is not even read.
    if (!file_pattern.empty()) {
        const std::u32string line_pattern = setting_text(view, "result_line_regex");
        std::string base_dir;
        if (const SP<settings>& values = view.attached_settings())
            if (values->get_string("result_base_dir", base_dir))
                base_dir = from_native_path(substring(base_dir));
        const std::u32string clicked = line_text_at(view, pos);
        bool opened = false;
        if (const auto groups = find_groups(file_pattern, clicked)) {
            const std::string file =
                from_native_path(substring(utf32_to_utf8(u32_range(group_text(*groups, 1, clicked)))));
            const int32_t line = leading_number(group_text(*groups, 2, clicked));
            const int32_t column = leading_number(group_text(*groups, 3, clicked));
            std::u32string message = clicked;
            if (has_group(*groups, 4)) {
                message = group_text(*groups, 4, clicked);
                post_status(message);
            }
            if (result_callback) {
                result_callback(result_path(base_dir, file), line, column, message);
                opened = true;
            }
        }
        // Some output names the file once and then lists lines below it. This pattern has its own
        // numbering: group 1 is the line, 2 the column and 3 the message.
        if (!opened && !line_pattern.empty()) {
            const auto groups = find_groups(line_pattern, clicked);
            const int32_t line =
                groups && has_group(*groups, 1) ? leading_number(group_text(*groups, 1, clicked)) : 0;
            if (line != 0) {
                const int32_t column = leading_number(group_text(*groups, 2, clicked));
                const std::u32string line_message = group_text(*groups, 3, clicked);
                if (has_group(*groups, 3))
                    post_status(line_message);
                int32_t row = 0, col = 0;
                buffer.row_col(pos, row, col);
                // Searches upwards, starting with the clicked row itself, so the nearest file
                // heading wins. With the heading in row 3 and a click in row 7, rows 7 to 3 are
                // tried.
                for (int32_t r = row; r >= 0; --r) {
                    const std::u32string text = line_text_at(view, buffer.text_point(r, 0, 1));
                    const auto file_groups = find_groups(file_pattern, text);
                    if (!file_groups)
                        continue;
                    const std::string file = from_native_path(
                        substring(utf32_to_utf8(u32_range(group_text(*file_groups, 1, text)))));
                    // Without a message of its own, the result carries the text of the heading
                    // line and not that of the clicked one.
                    const std::u32string message = line_message.empty() ? text : line_message;
                    // Without a callback nothing opens, and the click selects a word.
                    if (result_callback) {
                        result_callback(result_path(base_dir, file), line, column, message);
                        opened = true;
                    }
                    // The search ends at the first heading whether or not anything was opened, as
                    // a heading further up belongs to other results.
                    break;
                }
            }
        }
        if (opened)
            return;
    }
    const text_region word = view_word(view, pos);
    region_set base = region_set_copy(view.selection()->regions());
    // A plain double click drops the earlier regions; otherwise the word is added to them or cut
    // out of them, in the copy and not in the view's own selection.
    if (!additive && !subtractive)
        region_set_elements(base).clear();
    if (subtractive)
        region_set_subtract(base, word, true, false);
    else
        region_set_add(base, word);
    if (window()) {
        // The anchor is the start of the word, as a press by lines uses the start of its line. The
        // base is moved into the press and must not be used after this.
        text_press press{point, button, subtractive, false, false, true, word.a, std::move(base), word};
        const SP<drag_handler> handler(new text_drag_handler(*this, view_, std::move(press)));
        window()->begin_drag(handler.get());
    }
    buffer.notify_selection(view_.get());
}

void skyline_text_control::drag_select_columns(vec2 point, int32_t button, bool additive, bool subtractive) {
    take_focus();
    TextBufferView& view = *view_;
    TextBuffer& buffer = view.buffer();
    const vec2 origin = window_text_origin();
    const vec2 local{point.x - origin.x, point.y - origin.y};
    // Open until the column drag ends: the drag is one step.
    buffer.begin_edit("");
    note_selection_change(view);
    // A plain press empties the selection before the handler copies it below, so the copy holds
    // only regions that are meant to stay.
    if (!additive && !subtractive)
        region_set_elements(view.selection()->regions()).clear();
    const int64_t g = view.window_to_text(local);
    show_position(view, g, 8);
    SP<drag_handler> handler;
    if (window()) {
        // The press is kept in layout units, which grow with the zoom: (10, 20) at zoom 2 becomes
        // (20, 40).
        const vec2 press_layout{local.x * view.zoom, local.y * view.zoom};
        // The handler must copy the selection before the pressed caret goes in, so that its base
        // holds only the regions from before the drag.
        handler = new rect_drag_handler(*this, button, view_, press_layout,
                                        region_set_copy(view.selection()->regions()), subtractive, point);
    }
    if (subtractive)
        region_set_subtract(view.selection()->regions(), {g, g, -1}, true, false);
    else
        region_set_add(view.selection()->regions(), {g, g, -1});
    // With a window, the edit opened above stays open for the drag. Without one there is no
    // handler to end it, so it is closed here; otherwise begin_edit would have no matching end.
    if (handler)
        window()->begin_drag(handler.get());
    else
        buffer.end_edit(view_.get(), false, false);
    buffer.notify_selection(view_.get());
}

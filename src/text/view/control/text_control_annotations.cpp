// Annotations beside their lines, the popup that lists a row's annotations, and pointer hover.
#include "text/view/control/skyline_text_control.h"

#include "platform/pixel_snap.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_fonts.h"
#include "text/view/popup/annotation_popup_window.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/buttons/button_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

namespace {

// Places one note control on each visible row that has annotations, and builds a popup with every
// visible annotation of a row. visible_annotations feeds both jobs: update_annotations keeps the
// first entry per row and reuses controls through annotation_controls_, while add_annotation_popup
// makes expanded copies for a single row. The popup relies on the earlier layout, since it reads
// the position, bounds and annotation_max_size_ stored there. annotation_popup_open_ links the two
// by fading the inline notes. mouse_hover opens the popup for a hovered note and otherwise reports
// a zone and text position to the handler.
constexpr const char* default_annotation_css =
    "body {left: 0px; top: 0px; padding: 0px 0px 0px 0px;margin: 0px;}";

// Borrows from the view's keyed regions: html and source point into their annotation data, so an
// entry must not outlive a change to those regions. The address in html also serves as the key of
// annotation_controls_.
struct annotation_entry {
    const std::string* html = nullptr;
    int64_t position = 0;
    int32_t row = 0;
    const region_annotations* source = nullptr;
};

// The annotations whose positions lie in the visible text, in region-set order.
std::vector<annotation_entry> visible_annotations(TextBufferView& view) {
    std::vector<annotation_entry> out;
    const text_region visible = view.visible_text_region();
    const int64_t lo = std::min(visible.a, visible.b);
    const int64_t hi = std::max(visible.a, visible.b);
    for (auto& [key, entry] : view.selection()->keyed_regions()) {
        if (!entry.annotations)
            continue;
        const region_annotations& notes = *entry.annotations;
        // Strings and regions pair up by index, and the shorter list decides: three strings with
        // two regions yield two entries.
        const size_t n = std::min(notes.html.size(), entry.regions.regions.size());
        for (size_t i = 0; i < n; ++i) {
            const text_region& r = entry.regions.regions[i];
            const int64_t position = std::min(r.a, r.b);
            // Both ends are inclusive, so an annotation exactly at the start or end of the visible
            // text still counts.
            if (position < lo || position > hi)
                continue;
            int32_t row = 0, column = 0;
            view.buffer().row_col(position, row, column);
            out.push_back({&notes.html[i], position, row, &notes});
        }
    }
    return out;
}

SP<annotation_html_control> make_note(const annotation_entry& e, const std::string& css, double line_height) {
    SP<annotation_html_control> note = make_sp<annotation_html_control>();
    html_control_style_info style;
    style.css = css;
    note->set_style(style);
    note->set_document_is_own(e.source->document_is_own);
    note->set_html(*e.html);
    note->line_height = line_height;
    if (e.source->color.size() >= 2)
        note->set_color(e.source->color);
    // The callback is copied into the link handler, so the note does not depend on the region's
    // annotation data staying alive.
    if (auto navigate = e.source->on_navigate)
        note->on_link = [navigate](substring target) {
            navigate(std::string_view(target.data(), target.size()));
        };
    return note;
}

// The flag set at the end is read back by update_annotations, which then gives the note the wider
// left padding of 27 instead of 6.
void add_close_button(annotation_html_control& note, std::function<void()> on_close) {
    SP<button_control> close = make_sp<button_control>();
    close->set_class("annotation_close_button");
    close->set_on_click(std::move(on_close));
    note.add_child(close.get());
    note.set_has_close_button(true);
}

} // namespace

// Joins three pieces in cascade order: the font rule, the popup CSS from the settings, then the
// zero body margins. Being last, the body rule wins over an equally specific one in the popup CSS.
// Without attached settings the font is Consolas at 10.
std::string skyline_text_control::annotation_stylesheet() {
    std::string face = "Consolas";
    double size = 10;
    if (const SP<settings>& values = view_->attached_settings()) {
        const font_request request = read_font_request(*values);
        face = request.face;
        size = request.size;
    }
    char number[32];
    // %.6g drops trailing zeros, so 10 is written as "10" and 10.5 as "10.5".
    std::snprintf(number, sizeof number, "%.6g", size);
    return "html { font-family: \"" + face + "\"; font-size: " + number + " }" +
           view_->settings_record.globals.popup_css + default_annotation_css;
}

void skyline_text_control::update_annotations() {
    const std::vector<annotation_entry> all = visible_annotations(*view_);
    std::set<int32_t> rows;
    std::set<int32_t> crowded;
    std::vector<annotation_entry> entries;
    for (const annotation_entry& e : all) {
        // A failed insert means the row already has its note. Entries on rows 4, 4 and 7 leave two
        // notes, for rows 4 and 7, and mark row 4 as crowded.
        if (!rows.insert(e.row).second) {
            crowded.insert(e.row);
            continue;
        }
        entries.push_back(e);
    }
    // With no entries but some old controls the method must go on, because the removal happens at
    // its end.
    if (entries.empty() && annotation_controls_.empty())
        return;

    const double g = gutter_width();
    const double lh = view_->line_height();
    const rect v = view_->visible_rect();
    const double l0 = v.x0 + g;
    const double r0 = v.x1 + g;
    const rect t = centred_text_rect(*view_, float(g), local_rect());
    // Kept from the last layout that had entries. A line height of 16 gives 512 by 160.
    if (!entries.empty())
        annotation_max_size_ = {32 * lh, 10 * lh};
    const std::string css = annotation_stylesheet();

    // Controls are matched by the address of the HTML string, not by its text, and a reused
    // control does not get set_html again.
    std::unordered_map<const std::string*, SP<annotation_html_control>> fresh;
    for (const annotation_entry& e : entries) {
        // The note hangs off the end of its line, wherever in the line the annotated region
        // starts.
        const int64_t end = view_->buffer().line_end(e.position);
        const vec2 at = view_->text_to_layout(end);
        SP<annotation_html_control> note;
        if (auto old = annotation_controls_.find(e.html); old != annotation_controls_.end()) {
            note = std::move(old->second);
            // Taking each matched control out of the old map leaves only those without an entry,
            // which are removed after the loop.
            annotation_controls_.erase(old);
            if (lh != annotation_line_height_) {
                html_control_style_info style;
                style.css = css;
                note->set_style(style);
                note->line_height = lh;
            }
        } else {
            note = make_note(e, css, lh);
            note->set_layer(1);
            if (auto close = e.source->on_close)
                add_close_button(*note, close);
            add_child(note.get());
        }
        // Notes fade while their row's popup shows them whole.
        note->set_faded(annotation_popup_open_);
        const bool more_on_row = crowded.count(e.row) != 0;
        // A row with more notes, or a note with a close button, starts its text further in.
        note->set_left_padding(ui_scaled(more_on_row || note->has_close_button() ? 27 : 6));
        // Measured with unlimited width to get the note's natural width. The left padding has to
        // be set before this so that it counts.
        const double q = note->measure({std::numeric_limits<double>::infinity(), 0}).preferred.x;
        const double x = ui_scaled(10) + std::max(l0, t.x0 + at.x);
        double left;
        // With r0 at 800 and q at 200, text ending so that x is 500 puts the note flush right,
        // from 600 to 800. An x of 650 is past 600, so the note starts at 650, ends at 850 and
        // overflows by 50. The start is capped at 4 scaled units before r0, so a sliver stays in
        // view.
        note->clipped = x > r0 - q;
        if (note->clipped)
            left = x > r0 - ui_scaled(4) ? r0 - ui_scaled(4) : x;
        else
            left = r0 - q;
        const double top = t.y0 + at.y;
        const double right = std::max(r0, left + q);
        note->set_bounds({left, top, right, top + lh + snap_round(ui_scale)});
        note->overflow_width = ui_scaled(right - r0);
        // A note that hides something (more notes on its row, or its own end past the viewport)
        // shows the "more" mark, kept inside the viewport.
        note->more_content[0] = more_on_row;
        note->more_content[1] = note->clipped;
        note->right_reserve = right - r0;
        // Stores the line end, which add_annotation_popup turns back into a row.
        note->position = end;
        fresh.emplace(e.html, std::move(note));
    }
    const bool removed = !annotation_controls_.empty();
    for (auto& [html, gone] : annotation_controls_)
        remove_child(gone.get());
    annotation_controls_ = std::move(fresh);
    annotation_line_height_ = lh;
    // The open popup may list a note that has just gone, so it closes whenever one is removed.
    if (removed && annotation_popup_open_)
        hide_popup();
}

// Finds the row from the note's stored position and builds new controls for it, leaving the inline
// notes in place. If no entry on that row is visible, nothing opens.
void skyline_text_control::add_annotation_popup(annotation_html_control* a) {
    int32_t row = 0, column = 0;
    view_->buffer().row_col(a->position, row, column);
    const std::string css = annotation_stylesheet();
    const double lh = view_->line_height();
    std::vector<SP<annotation_html_control>> copies;
    double widest = 0;
    double total = 0;
    for (const annotation_entry& e : visible_annotations(*view_)) {
        if (e.row != row)
            continue;
        SP<annotation_html_control> copy = make_note(e, css, lh);
        copy->expanded = true;
        if (auto close = e.source->on_close) {
            skyline_text_control* self = this;
            // Closing from inside the popup also hides the popup, unlike the inline button, which
            // just runs the callback.
            add_close_button(*copy, [close, self] {
                close();
                self->hide_popup();
            });
        }
        const measure_result m = copy->measure({width(), height()});
        widest = std::max(widest, m.preferred.x);
        total += m.maximum.y;
        copies.push_back(std::move(copy));
    }
    if (copies.empty())
        return;

    const double g = gutter_width();
    const rect v = view_->visible_rect();
    const double vw = v.x1 - v.x0;
    const double vh = v.y1 - v.y0;
    const double d = g + vw;
    double x = a->bounds().x0;
    const double y = a->bounds().y0;
    const double e = std::max(vw, annotation_max_size_.x);
    // The popup would pass the right edge d, so it moves left. With v.x0 at 0, d at 800, x at 650
    // and widest at 300, x becomes 500. The width is limited to e when the room after the line's
    // text is less than e.
    if ((x - v.x0) + widest > d) {
        const rect t = centred_text_rect(*view_, float(g), local_rect());
        const double room = d + v.x0 - (t.x0 + view_->text_to_layout(a->position).x) - ui_scaled(10);
        const double w = room >= e ? widest : std::min(e, widest);
        x = d - w + v.x0;
    } else if ((x - v.x0) - g + widest < vw) {
        // The popup would end short of the right edge, so the first copy takes the slack as left
        // padding: v.x1 760, x 500, g 40 and widest 200 give 100.
        const double pad = v.x1 - (widest + x - g);
        copies.front()->set_left_padding(pad == 0 ? ui_scaled(27) : pad);
    }
    const double z = std::trunc(ui_scaled(35));
    double hw = 0;
    if (::window* w = window())
        if (control* root = w->get_root_control())
            hw = root->bounds().y1;
    // If the notes reach past the window's bottom less z, the height is cut to what is left below
    // y. With v.y0 at 0, a window height of 600, y at 400, z at 35 and total at 300, that is 165.
    const double max_height =
        hw < total + (y - v.y0) + z ? v.y0 + hw - y - z : std::max(vh, annotation_max_size_.y);
    const vec2 limits{std::trunc(e), std::trunc(max_height)};

    const std::string sheet = css;
    // Holds its own copy of the stylesheet, so it can be called after this method returns.
    auto style = [sheet] {
        html_control_style_info info;
        info.css = sheet;
        return info;
    };
    const rect t = centred_text_rect(*view_, float(g), local_rect());
    SP<annotation_popup_window> popup_window = make_sp<annotation_popup_window>(
        make_sp<scrollable_linear_container_control>(linear_container_control::column), std::move(copies),
        style, limits, *this, vec2{x - t.x0, y});
    annotation_popup_open_ = true;
    show_popup(popup_window.get(), 27);
    // Reads the flag again after show_popup, so the notes follow whatever value it holds by then.
    for (auto& [html, note] : annotation_controls_)
        note->set_faded(annotation_popup_open_);
}

// Returns zone 3 for a point past the character at the nearest text position, 2 for the gutter and
// 1 for text. The order matters, because zone 3 is tested before the gutter.
std::pair<int32_t, int64_t> skyline_text_control::hover_zone(vec2 point) {
    const double g = gutter_width();
    const vec2 q0{point.x - visible_origin_x, point.y};
    const rect t = centred_text_rect(*view_, float(g), local_rect());
    const vec2 q{point.x - t.x0, point.y - t.y0};
    const int64_t p = view_->layout_to_text(q);
    char32_t c = view_->buffer().storage().char_at(p);
    // Tabs, line ends and a zero character are measured as an "x" to give them a usable width.
    if (c == U'\t' || c == U'\n' || c == 0)
        c = U'x';
    double advance = 0;
    if (auto* font = view_->settings_record.layout.base_font)
        advance = font->advance(c);
    // With the position at 100 and an advance of 8, a pointer at 110 is past the character (102 >
    // 100), while one at 105 is still on it.
    if (q.x - advance > view_->text_to_layout(p).x)
        return {3, p};
    if (q0.x >= 0 && q0.x <= g)
        return {2, p};
    return {1, p};
}

bool skyline_text_control::mouse_hover(vec2 point) {
    if (!handler_)
        return false;
    for (auto& [html, note] : annotation_controls_)
        if (note->hover) {
            add_annotation_popup(note.get());
            break;
        }
    const auto [zone, position] = hover_zone(point);
    // Checked after the loop, so a popup opened just above also keeps the handler from being told.
    if (!(popup && popup->first_child()))
        handler_->hover(position, zone);
    return false;
}

// The blame text control: its blame entries, gutter, hover popup, highlight and first scroll.
#include "corvane/diff/blame/blame_text_control.h"

#include "corvane/diff/blame/blame_gutter_renderer.h"
#include "corvane/diff/text/whole_text_measure.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/blame_operation.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "render/px_render_context.h"
#include "render/text/cached_char_advance.h"
#include "render/text/canvas.h"
#include "render/texture/texture_cache.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/storage/model/token_storage.h"
#include "text/syntax/schemes/scope_style.h"
#include "text/view/popup/html_popup_window.h"
#include "text/view/render/token_renderer.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns blame data into one entry per line and uses those entries for the gutter, block
// separators, hover popup and scroll bar marks. New data and colour changes mark the palette
// dirty, and it is recomputed when the gutter or the marks next need it. Mouse moves over the
// gutter build the popup, whose link handler reads the stored popup text, while clicks set or
// clear the highlighted commit that both gutter and marks read. A line set before the view has a
// visible height is kept and scrolled to once it has one.
template <uint32_t index>
void register_color(property_table& table) {
    register_property<blame_text_control, rgba8>(
        table, "color" + std::to_string(index), [](const blame_text_control& c) { return c.color(index); },
        [](blame_text_control& c, rgba8 v) { c.set_color(index, v); }, default_blame_colors()[index]);
}

// The comma fold registers the colours in index order, from color0 to color19.
template <uint32_t... index>
void register_colors(property_table& table, std::integer_sequence<uint32_t, index...>) {
    (register_color<index>(table), ...);
}

property_table make_blame_properties() {
    property_table table;
    register_colors(table, std::make_integer_sequence<uint32_t, blame_color_count>{});
    // Going through the setter clamps a theme's value: 0 becomes 1 and 50 becomes 19.
    register_property<blame_text_control, uint32_t>(
        table, "num_colors", [](const blame_text_control& c) { return c.num_colors; },
        [](blame_text_control& c, uint32_t v) { c.set_num_colors(v); }, 16);
    return table;
}

// Initialising this reference runs class_record() at startup, so the record is built even before a
// control of this class is created.
[[maybe_unused]] const control_class_info& blame_text_control_startup_record =
    blame_text_control::class_record();

// A loaded texture stretched over the box and tinted; nothing before it has loaded.
void draw_blame_icon(Canvas& canvas, int32_t texture, rect box, rgba8 tint) {
    // The texture is drawn through the context of a px_canvas, so any other kind of canvas gets no
    // icon.
    auto* platform = dynamic_cast<px_canvas*>(&canvas);
    if (!platform || texture <= 0 || !px_texture_loaded(uint32_t(texture)))
        return;
    int32_t w = 0, h = 0;
    px_texture_size(uint32_t(texture), w, h);
    rect_style style;
    style.color = tint;
    style.texture = texture;
    // The source box spans the whole texture, whatever its pixel size.
    style.source_max = {double(w), double(h)};
    platform->context->draw_rect(&box, style);
}

} // namespace

// The local static is built on the first call and shared by every control of the class. It refers
// to the base class's record, which that call obtains first.
const control_class_info& blame_text_control::class_record() {
    static const control_class_info record = make_class_record("blame_text_control", make_blame_properties(),
                                                               &skyline_text_control::class_record());
    return record;
}

const control_class_info& blame_text_control::get_class_record() const {
    return class_record();
}

blame_text_control::blame_text_control(TextBufferView* view, text_control_init_data init)
    : skyline_text_control(view, init), colors(default_blame_colors()) {
    icon = px_load_texture("res://Packages/Theme - Corvane/icon_recent.png", nullptr, nullptr);
}

blame_text_control::~blame_text_control() {
    // The popup's link handler captures this control, so the popup is hidden before the members it
    // reads are destroyed.
    hide_popup();
    if (icon != 0)
        px_release_texture(icon);
}

void blame_text_control::set_color(uint32_t index, rgba8 value) {
    colors[index % blame_color_count] = value;
    // Entries store palette indices, not colours.
    palette_dirty = true;
    invalidate();
}

void blame_text_control::set_num_colors(uint32_t count) {
    const uint32_t clamped = std::clamp<uint32_t>(count, 1, blame_color_count - 1);
    // Comparing the clamped value means that asking for 50 when 19 is already set causes no
    // recolouring.
    if (clamped == num_colors)
        return;
    num_colors = clamped;
    palette_dirty = true;
    invalidate();
}

// Without a graph the entries end up empty, whatever the data holds. The author's name and email
// are copied into the entry, so they stay blank for a node that has no details yet, until the data
// is set again.
void blame_text_control::set_blame_data(const blame_data& data) {
    entries.clear();
    entries.reserve(data.commits.size());
    if (graph) {
        // The lock is held for the whole loop because both the author list and the nodes are
        // reached through it.
        const locked_graph held = graph.lock();
        const std::vector<commit_author>& authors = held.authors();
        for (size_t i = 0; i < data.commits.size(); ++i) {
            blame_line entry;
            commit_summary* node = held.get_or_add_commit(data.commits[i]);
            entry.commit = node;
            if (node->has_details() && node->author < authors.size()) {
                const commit_author& author = authors[node->author];
                // A null name or email becomes an empty string, since a std::string cannot be
                // assigned from a null pointer.
                entry.author_name = author.name ? author.name : "";
                entry.author_email = author.email ? author.email : "";
            }
            // The moved_from and lines lists may be shorter than commits; lines beyond their end
            // get no origin and line number 0.
            if (i < data.moved_from.size()) {
                entry.origin_path = data.moved_from[i].path;
                entry.origin_line = data.moved_from[i].line;
            }
            entry.line_in_commit = i < data.lines.size() ? data.lines[i] : 0;
            entries.push_back(std::move(entry));
        }
    }
    palette_dirty = true;
    compute_blame_ages(entries, now ? now() : now_packed_time());
    invalidate();
}

void blame_text_control::set_line(uint64_t value) {
    if (value == line)
        return;
    line = value;
    // Until the first scroll is done the value is just stored, and set_visible_rect uses it later.
    if (first_scroll_pending)
        return;
    TokenStorage& storage = view().buffer().storage();
    // The cap keeps a huge unsigned value from turning negative in the cast.
    show_position(view(), storage.row_start(int64_t(std::min<uint64_t>(value, uint64_t(INT64_MAX)))), 0);
}

double blame_text_control::blame_column_width() {
    UnicodeFont* font = view().settings_record.layout.base_font;
    // Reserves 13 digit widths, rounded up: an advance of 7.2 gives 93.6 and so 94. Clicks use the
    // same width to tell the blame column from the rest.
    return font ? std::ceil(13 * double(cached_char_advance(*font, '0'))) : 0.0;
}

double blame_text_control::gutter_width() {
    TextBufferView& v = view();
    const double w =
        blame_column_width() + double(v.line_numbers_width(true)) + double(v.settings_record.margin);
    const double scale = dpi_scale();
    // Snapping in device pixels puts the gutter's edge on a pixel boundary: 100.5 at scale 1.5 is
    // 150.75, which snaps to 151 device pixels.
    return snap_round(w * scale) / scale;
}

void blame_text_control::update_palette() {
    // With no entries the flag stays set, so lines that arrive later still get their colours.
    if (!palette_dirty || entries.empty())
        return;
    assign_blame_palette(entries, num_colors);
    palette_dirty = false;
}

void blame_text_control::draw_gutter(Canvas& canvas, rect dirty, rect, bool focused,
                                     std::vector<rect>& highlights) {
    TextBufferView& v = view();
    auto* renderer = dynamic_cast<TokenRenderer*>(v.renderer().get());
    if (!renderer)
        return;
    // Must come before painting, because the painter reads palette_index from the entries.
    update_palette();
    const view_settings& s = v.settings_record;
    blame_gutter_renderer::inputs in;
    // The painter receives pointers to this control's own colours and entries, so neither may be
    // replaced while the gutter is being drawn.
    in.colors = &colors;
    in.entries = &entries;
    in.highlighted_commit = highlighted_commit;
    in.width = gutter_width();
    in.margin = double(s.margin) + round_half_towards_zero(ui_scale);
    in.text_color = s.globals.gutter_foreground.to_rgba8();
    const scope_style* icon_style = v.style_for_scope(substring("blame.age-icon"));
    // The scope's background colour tints the icon; a theme without that scope falls back to the
    // gutter's text colour.
    in.icon_color = icon_style ? icon_style->background.to_rgba8() : in.text_color;
    in.font = s.layout.base_font;
    in.icon = int32_t(icon);
    in.draw_texture = draw_blame_icon;
    blame_gutter_renderer painter(std::move(in));
    renderer->draw_gutter(canvas, painter, dirty, s, focused, {}, {}, highlights);
}

void blame_text_control::draw(px_render_context& context, rect clip) {
    skyline_text_control::draw(context, clip);
    // The separators come after the base drawing so that they lie on top of it.
    draw_block_separators(context, clip);
}

void blame_text_control::draw_block_separators(px_render_context& context, rect clip) {
    if (entries.size() < 2)
        return;
    TextBufferView& v = view();
    const scope_style* border = v.style_for_scope(substring("blame.border"));
    if (!border)
        return;
    TokenStorage& storage = v.buffer().storage();
    const double inset = double(v.settings_record.layout.line_padding_top);
    const double x0 = v.displayed_position.x;
    const rgba8 colour = border->foreground.to_rgba8();
    px_canvas canvas(context, false);
    // Starts at the first row in the clip, but not before row 1, since each row is compared with
    // the one above it.
    int64_t row = std::max<int64_t>(1, storage.row_at(v.layout_to_text({0, clip.y0})));
    for (; row < int64_t(entries.size()); ++row) {
        // The line sits at the row's top edge, above its padding; the half pixel centres a
        // one-pixel line on the pixel grid at scale 1.
        const double y = double(v.text_to_layout(storage.row_start(row)).y) - inset + 0.5;
        // Rows run downwards, so the first one below the clip ends the loop.
        if (y > clip.y1 + 1)
            break;
        if (blame_commit_id(entries[size_t(row)]) != blame_commit_id(entries[size_t(row - 1)]))
            canvas.draw_line({x0, y}, {x0 + width(), y}, colour);
    }
}

vec2 blame_text_control::local_point(vec2 window_point) const {
    const rect b = bounds_in_window();
    return {window_point.x - b.x0, window_point.y - b.y0};
}

std::pair<int64_t, int64_t> blame_text_control::row_at(vec2 local, int32_t* zone) {
    const auto [kind, position] = hover_zone(local);
    if (zone)
        *zone = kind;
    const int64_t row = view().buffer().storage().row_at(position);
    // The text can have more rows than there are entries, for example after an empty blame, so
    // callers must check for -1 before indexing.
    return {row >= 0 && row < int64_t(entries.size()) ? row : -1, position};
}

bool blame_text_control::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_move && pointer_moved_over(event))
        return true;
    if (event.kind == px_event_mouse_button && pressed(event))
        return true;
    // Events that neither handler consumed keep their ordinary text control behaviour.
    return skyline_text_control::handle_event(event);
}

// Returns true to consume the move. While a popup is open, moves towards it are swallowed, so the
// pointer can cross other lines on its way without changing the popup.
bool blame_text_control::pointer_moved_over(const px_event_t& event) {
    const vec2 p = event.move.position;
    if (popup) {
        const rect r = popup->bounds_in_window();
        const double d = std::hypot(p.x - r.x0, p.y - r.y0);
        // The distance is taken to the popup's top left corner. Going from 40 to 32 counts as
        // approaching and records 32; 32.5 is then tolerated unless the pointer moves up, while 34
        // falls through to the normal hover handling.
        if (d < popup_approach) {
            popup_approach = d;
            return true;
        }
        if (d < popup_approach + 1 && event.move.movement.y >= 0)
            return true;
    }
    // The approach is over, so the next move with a popup open starts a new measurement.
    popup_approach = std::numeric_limits<double>::max();
    int32_t zone = 0;
    const auto [row, position] = row_at(local_point(p), &zone);
    if (zone != 2)
        return false;
    if (row < 0)
        return true;
    const vec2 velocity = event.move.velocity;
    const vec2 movement = event.move.movement;
    // An event without real motion does not open a popup, for instance when the content moves
    // under a resting pointer.
    if ((velocity.x == 0 && velocity.y == 0) || (movement.x == 0 && movement.y == 0))
        return true;
    // A fast sideways sweep is passing through the gutter, so no popup is built for it.
    if (std::fabs(velocity.x) >= 300)
        return true;
    // The popup already shows this row, so rebuilding it is skipped.
    if (popup && hovered_line == row)
        return true;
    show_commit_popup(row, position);
    return true;
}

// The row must be a valid entry index, which pointer_moved_over has checked.
void blame_text_control::show_commit_popup(int64_t row, int64_t position) {
    hovered_line = row;
    const ostrel::packed_time time_now = now ? now() : now_packed_time();
    if (graph) {
        // Subjects reach loaded nodes later, under the lock.
        const locked_graph held = graph.lock();
        popup_text_ = make_blame_popup(entries[size_t(row)], commit, clock, time_now);
    } else {
        popup_text_ = make_blame_popup(entries[size_t(row)], commit, clock, time_now);
    }
    // An open popup is refilled and moved to the new line rather than replaced by another window.
    if (auto* shown = dynamic_cast<html_popup_window*>(popup.get())) {
        shown->set_html(popup_text_.html);
        shown->set_anchor_position(position);
        reposition_popup();
    } else {
        SP<html_control> document = make_sp<html_control>();
        document->set_class("blame_commit_summary");
        // The handler reads the link of the popup shown when the link is followed.
        auto follow = [this](substring) {
            // The link's href is ignored; the target comes from popup_text_, which stays correct
            // when the window is reused for another line.
            if (popup_text_.has_link && navigate)
                navigate(popup_text_.link.commit, popup_text_.link.path, popup_text_.link.line);
        };
        const double scale = ui_scale > 0 ? ui_scale : 1.0;
        // The width limit is the space right of the gutter, in unscaled units: 1000 wide with a
        // 200 gutter at scale 2 allows 400. A control narrower than its gutter gives 0, not a
        // negative limit.
        const vec2 limits{std::max(0.0, width() - gutter_width()) / scale, 300};
        SP<html_popup_window> window = make_sp<html_popup_window>(
            document, popup_text_.html, nullptr, follow, limits, *this, view().text_to_layout(position));
        show_popup(window.get(), 11);
    }
    // The largest possible value makes the next move count as an approach, whatever its distance.
    popup_approach = std::numeric_limits<double>::max();
}

bool blame_text_control::pressed(const px_event_t& event) {
    if (event.button.button != px_button_left || event.button.click_count < 1)
        return false;
    const vec2 local = local_point(event.button.position);
    const int64_t row = row_at(local).first;
    if (row < 0)
        return false;
    // A click in the blame column toggles the highlight and is consumed. Adding no scroll offset
    // to the row test matters less than here, where visible_origin_x is subtracted to measure from
    // the visible left edge.
    if (local.x - visible_origin_x < blame_column_width()) {
        const ostrel::object_id& id = blame_commit_id(entries[size_t(row)]);
        highlighted_commit = highlighted_commit == id ? ostrel::object_id{} : id;
        rebuild_scroll_marks();
        invalidate();
        return true;
    }
    // A click elsewhere on a line drops the highlight but returns false, so the text control still
    // handles the click itself.
    if (!object_id_is_zero(highlighted_commit)) {
        highlighted_commit = {};
        rebuild_scroll_marks();
        invalidate();
    }
    return false;
}

void blame_text_control::rebuild_scroll_marks() {
    scroller* s = current_scroller();
    if (!s)
        return;
    std::vector<scroll_mark> marks;
    if (!object_id_is_zero(highlighted_commit) && !entries.empty()) {
        // The marks copy their colours, so the palette has to be current before they are built.
        update_palette();
        TextBufferView& v = view();
        TokenStorage& storage = v.buffer().storage();
        for (size_t i = 0; i < entries.size();) {
            if (blame_commit_id(entries[i]) != highlighted_commit) {
                ++i;
                continue;
            }
            // Finds the end of the run, one past its last line. For commits A A B A with A
            // highlighted, the runs are rows 0 to 2 and 3 to 4, end excluded, giving two marks.
            size_t end = i;
            while (end < entries.size() && blame_commit_id(entries[end]) == highlighted_commit)
                ++end;
            scroll_mark mark;
            mark.start = double(v.text_to_layout(storage.row_start(int64_t(i))).y);
            mark.end = double(v.text_to_layout(storage.row_start(int64_t(end))).y);
            // A run that reaches the last line may have no later row to end at, so its mark
            // extends to the bottom of the layout.
            if (mark.end <= mark.start)
                mark.end = double(v.layout_extent().y);
            mark.color = colors[entries[i].palette_index % blame_color_count];
            marks.push_back(mark);
            i = end;
        }
    }
    // Without a highlight the list is empty, which clears the earlier marks.
    s->set_scroll_marks(std::move(marks));
}

bool blame_text_control::query_context(const context_rule& rule) {
    if (rule.key != "is_blame")
        return skyline_text_control::query_context(rule);
    return context_rule_holds(rule, value(true));
}

void blame_text_control::add_context_variables(context_variable_map& map, const vec2* point) {
    map["path"] = path;
    TextBufferView& v = view();
    TokenStorage& storage = v.buffer().storage();
    int64_t position = 0;
    if (point) {
        const vec2 local = local_point(*point);
        // The text may be centred beside the gutter, so the point is made relative to the text's
        // own box before it is looked up.
        const rect t = centred_text_rect(v, float(gutter_width()), local_rect());
        position = v.layout_to_text({local.x - t.x0, local.y - t.y0});
    } else if (!v.selection()->regions().regions.empty()) {
        // Without a point the last selection region's b end is used; with no selection the
        // position stays 0.
        position = v.selection()->regions().regions.back().b;
    }
    const int64_t row = storage.row_at(position);
    // Both values are 1-based: position 125 in a row that starts at 120 gives column 6.
    map["line"] = std::to_string(row + 1);
    map["col"] = std::to_string(position - storage.row_start(row) + 1);
}

measure_result blame_text_control::measure(vec2 available) {
    return whole_text_measure(*this, available);
}

void blame_text_control::set_visible_rect(const rect& visible, const rect& destination) {
    skyline_text_control::set_visible_rect(visible, destination);
    // Layout can call this before the control has any height, and centring needs one, so the first
    // scroll waits.
    if (!first_scroll_pending || !(visible.y1 - visible.y0 > 0))
        return;
    // Cleared even when line is 0, so that later set_line calls scroll at once.
    first_scroll_pending = false;
    if (line == 0)
        return;
    TextBufferView& v = view();
    TokenStorage& storage = v.buffer().storage();
    const int64_t start = storage.row_start(int64_t(std::min<uint64_t>(line, uint64_t(INT64_MAX))));
    const double y_line = double(v.text_to_layout(start).y);
    const double inset = double(v.settings_record.layout.line_padding_top);
    const double height = destination.y1 - destination.y0;
    // Places the line's top at mid-height: a line at 1000 with inset 2, destination top 0 and
    // height 600 gives 698.
    v.set_viewport_position({0, std::floor(y_line - inset - destination.y0 - height / 2)}, false);
}

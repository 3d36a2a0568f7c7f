// The completion list's popup, its width rule, and the details pane's text and links.
#include "text/view/completions/auto_complete_window.h"

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/px_shell.h"
#include "platform/window/command_string.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/completions/auto_complete_source.h"
#include "text/view/completions/completion_owner.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/html/dom/html_escape.h"
#include "ui/widgets/html/html_line_control.h"
#include "ui/widgets/labels/label_with_border_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/table/table_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Builds and sizes the popup that stacks a scrollable table of completion rows above an optional
// details pane. The constructor makes the pane's controls once, and set_table swaps the table and
// its scroll area, so the pane's controls and the kept width carry over from one list to the next.
// On each call, place measures the rows, passes the width through the keep rule and gives the list
// the rows the pane leaves over. Links in the details go through open_link, which sends web
// addresses to the shell and runs definition commands on the control the popup is placed against.
auto_complete_width keep_auto_complete_width(auto_complete_width kept, auto_complete_width measured) {
    // With 300 kept, a measured 320 is taken at once, 200 changes nothing because the gap is not
    // above 100, and 199 is taken. The text offset travels with its width, so the two come from
    // the same measurement.
    if (measured.width > kept.width || (kept.width > 100 && measured.width < kept.width - 100))
        return measured;
    return kept;
}

namespace {

constexpr std::string_view goto_definition_prefix = "velv:auto_complete_goto_definition ";

// Quotes as well as markup, so the text cannot leave a single-quoted attribute.
std::string attribute_escape(substring text) {
    std::string out;
    // html_escape has to run first: the entities added here contain ampersands, which it would
    // otherwise escape again.
    for (char c : html_escape(text)) {
        if (c == '\'')
            out += "&#39;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string auto_complete_details_html(substring details, substring kind_name, substring symbol,
                                       int32_t definitions) {
    std::string html(details.begin, details.end);
    if (definitions > 0) {
        if (!html.empty())
            html += " | ";
        inline_buffer json;
        json.append("{\"symbol\": ");
        write_json_string(std::string_view(symbol.begin, symbol.size()), json);
        json.append("}");
        // For the symbol foo the argument is {"symbol": "foo"}. Its double quotes become entities
        // in the href, and the JSON is whole again once the attribute is decoded.
        const std::string argument(json.data(), json.size());
        html +=
            "<a href='" + std::string(goto_definition_prefix) + attribute_escape(substring(argument)) + "'>";
        if (definitions > 1)
            html += std::to_string(definitions) + " ";
        html += definitions > 1 ? "Definitions" : "Definition";
        html += "</a>";
    }
    // A row with a kind name but no details keeps an empty line, since the kind label already
    // shows something.
    if (html.empty() && kind_name.empty())
        html = "<em>No details</em>";
    return html;
}

std::string auto_complete_link_command(substring href) {
    const std::string_view text(href.begin, href.size());
    if (!text.starts_with(goto_definition_prefix))
        return {};
    // Cuts the five characters of "velv:" and leaves the command name, a blank and the JSON
    // argument, which open_link hands to split_command_string.
    return std::string(text.substr(5));
}

const control_class_info& auto_complete_window::class_record() {
    static const control_class_info record = make_class_record("auto_complete_window", property_table{},
                                                               &text_control_popup_window::class_record());
    return record;
}

const control_class_info& auto_complete_window::get_class_record() const {
    return class_record();
}

auto_complete_window::auto_complete_window(SP<table_control> table, completion_owner& owner, int64_t anchor,
                                           int32_t row_limit, std::function<auto_complete_style()> style)
    : text_control_popup_window(owner, owner.gutter_width(), owner.popup_view().text_to_layout(anchor), 0),
      list_owner_(&owner) {
    set_class("popup_control auto_complete_popup");
    stack_ = make_sp<linear_container_control>(0);
    stack_->set_fill_children(1);
    add_child(stack_.get());
    // The pane is assembled here but stays out of the stack until show_details inserts it. It must
    // exist from the start because place measures it even while it is hidden.
    pane_ = make_sp<themed_container_control>();
    pane_->set_class("auto_complete_detail_pane");
    info_ = make_sp<linear_container_control>(1);
    info_->set_class("auto_complete_info");
    kind_ = make_sp<label_with_border_control>();
    kind_->set_class("auto_complete_kind_name_label");
    details_ = make_sp<html_line_control>();
    details_->set_class("auto_complete_details");
    // The style is read once, at construction, so the pane's controls do not follow later changes
    // by themselves. The kind label takes the size, options and colour but keeps its own face.
    if (style) {
        // The details read like the rows: the view's font and text colour.
        const auto_complete_style look = style();
        font_descriptor& kind_font = kind_->font();
        kind_font.set_size({look.font_size, false});
        kind_font.set_style(look.font_options);
        kind_font.set_locked(true);
        kind_->set_fg(look.colour);
        font_descriptor& details_font = details_->regular_font();
        details_font.set_face(look.font_face);
        details_font.set_size({look.font_size, false});
        details_font.set_style(look.font_options);
        details_font.set_locked(true);
        details_->set_fg(look.colour);
    }
    info_->add_child(kind_.get());
    info_->add_child(details_.get());
    pane_->add_child(info_.get());
    set_table(std::move(table), anchor, row_limit);
}

auto_complete_window::~auto_complete_window() {
    // The table is shared and can outlive the window, so its handler is detached here.
    if (table_)
        table_->set_handler(nullptr);
}

// Puts a new list into the same window. The table must not be null, and its data source must be an
// auto_complete_source, because place casts to that type. The details pane ends up hidden, so a
// caller that wants it has to call show_details again.
void auto_complete_window::set_table(SP<table_control> table, int64_t anchor, int32_t row_limit) {
    if (table_)
        table_->set_handler(nullptr);
    if (area_)
        stack_->remove_child(area_.get());
    show_details(false);
    table_ = std::move(table);
    table_->set_class("auto_complete");
    area_ = make_sp<scroll_area_control>(table_.get(), table_.get());
    stack_->insert_child(area_.get(), 0);
    row_limit_ = row_limit;
    set_anchor_position(anchor);
}

void auto_complete_window::show_details(bool shown) {
    // Keeps the pane from being inserted twice or removed when it is not in the stack.
    if (shown == details_shown_)
        return;
    details_shown_ = shown;
    // Index 1 relies on the scroll area being at index 0, where set_table puts it.
    if (shown)
        stack_->insert_child(pane_.get(), 1);
    else
        stack_->remove_child(pane_.get());
}

void auto_complete_window::set_details(const std::string& kind_name, const std::string& html) {
    // Text that arrives while the pane is hidden is dropped and not stored, so show_details(true)
    // has to come before set_details.
    if (!details_shown_)
        return;
    kind_->set_text(kind_name);
    details_->set_html(html);
}

void auto_complete_window::open_link(substring href) {
    const std::string_view text(href.begin, href.size());
    if (text.starts_with("http://") || text.starts_with("https://")) {
        px_shell_open(text);
        return;
    }
    // Every link that is not a web address must carry the definition prefix; otherwise the text
    // comes back empty and nothing runs.
    const std::string command_text = auto_complete_link_command(href);
    if (command_text.empty())
        return;
    std::string name;
    value args;
    if (split_command_string(substring(command_text), name, args))
        list_owner_->popup_anchor().run_command(substring(name), args, {});
}

void auto_complete_window::open_link_at(vec2 point) {
    const substring href = details_->link_target_at(point);
    if (!href.empty())
        open_link(href);
}

void auto_complete_window::set_appearance(rgba8 behind) {
    table_->set_tint_color(behind);
    stack_->set_tint_color(behind);
    pane_->set_tint_color(behind);
}

bool auto_complete_window::handle_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_move)
        list_owner_->popup_pointer_moved(event);
    return text_control_popup_window::handle_event(event);
}

bool auto_complete_window::place(vec2 viewport) {
    auto& source = static_cast<auto_complete_source&>(table_->data_source());
    const double bar = area_->vertical_bar_thickness();
    const double margins = table_->row_padding().x0 + table_->row_padding().x1;
    // The room for row content: 80% of the viewport, at most 1200 scaled units, less the scroll
    // bar and the row padding. A viewport 1000 wide with a bar of 10 and padding of 10 in total
    // leaves 780 at a scale of one.
    const double available = std::min(0.8 * viewport.x, ui_scaled(1200)) - bar - margins;
    const auto [row_width, text_offset] = measure_completion_rows(source, {available, viewport.y});
    double width = std::min(available + text_offset, row_width) + margins + bar;
    // The minimums apply before the keep rule. At a scale of one, showing the pane widens a 150
    // window to 250 at once, while hiding it again leaves 250, because 150 is not more than 100
    // below.
    width = std::max(ui_scaled(150), width);
    if (details_shown_)
        width = std::max(ui_scaled(250), width);
    kept_ = keep_auto_complete_width(kept_, {width, text_offset});
    // At least 1, because the row height is a divisor below.
    const double row = std::max(1.0, table_->row_height());
    // The pane keeps the content of its last update, shown or not, and takes its rows from the list.
    const double pane =
        pane_->measure({std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()})
            .preferred.y;
    // With a limit of 12, a pane 50 high and rows of 20, the pane costs 3 rows and the list gets
    // 9, or 180. At least one row remains however tall the pane is.
    const double rows = double(row_limit_) - std::ceil(pane / row);
    area_->max_size = {kept_.width, std::max(1.0, rows) * row};
    // The distance from the list's left edge to the row text. It uses the kept offset, not the
    // fresh one, so that it fits the kept width.
    content_offset_x = kept_.text_offset + table_->row_padding().x0;
    return calculate_placement_and_show_at_position();
}

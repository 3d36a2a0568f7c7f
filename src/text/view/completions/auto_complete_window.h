// The completion list's popup: the ranked rows in a scroll area, sized so that it grows at once but
// shrinks only by a clear margin, and the text of its details pane with a definition link.
#pragma once

#include "text/view/completions/auto_complete_style.h"
#include "text/view/popup/text_control_popup_window.h"

#include <cstdint>
#include <functional>
#include <string>

class auto_complete_source;
class completion_owner;
class html_line_control;
class label_with_border_control;
class linear_container_control;
class scroll_area_control;
class table_control;
class themed_container_control;

// The kept width and text offset after a new measurement: the window widens at once and narrows
// only when it was above 100 and the new width is more than 100 below it.
struct auto_complete_width {
    double width = 0;
    double text_offset = 0;
};
auto_complete_width keep_auto_complete_width(auto_complete_width kept, auto_complete_width measured);

// The details pane's text for a row: its details, a link to its definitions when the lookup knows
// any, or "<em>No details</em>" when there is nothing at all. The symbol is JSON-escaped inside the
// link's argument and the argument escaped for the attribute.
std::string auto_complete_details_html(substring details, substring kind_name, substring symbol,
                                       int32_t definitions);
// The command text a details link runs; empty for every link that is not the program's own
// definition link.
std::string auto_complete_link_command(substring href);

class auto_complete_window : public text_control_popup_window {
public:
    auto_complete_window(SP<table_control> table, completion_owner& owner, int64_t anchor, int32_t row_limit,
                         std::function<auto_complete_style()> style = nullptr);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    void set_table(SP<table_control> table, int64_t anchor, int32_t row_limit);
    // Inserts the detail pane under the list, or takes it away.
    void show_details(bool shown);
    bool details_shown() const { return details_shown_; }
    // The kind name and the details text of the selected row; nothing while the pane is hidden.
    void set_details(const std::string& kind_name, const std::string& html);
    const html_line_control& details_line() const { return *details_; }
    // The command a details link runs, or the web address it opens; see auto_complete_link_command.
    void open_link(substring href);
    // Follows the details line's link under a point of the window; nothing without one.
    void open_link_at(vec2 point);
    // The list, the stack and the detail pane take their theme rules for this colour behind them.
    void set_appearance(rgba8 behind);
    // A pointer move may close the text control's hover popup first.
    bool handle_event(const px_event_t& event) override;
    const label_with_border_control& kind_label() const { return *kind_; }
    // Sizes the list for the viewport and places the popup; false when it cannot be shown.
    bool place(vec2 viewport);
    table_control& table() const { return *table_; }
    const auto_complete_width& kept() const { return kept_; }
    int32_t row_limit() const { return row_limit_; }

protected:
    ~auto_complete_window() override;

private:
    // The text control outlives the list's window, as it does every popup of its.
    completion_owner* list_owner_;
    SP<table_control> table_;
    SP<scroll_area_control> area_;
    SP<linear_container_control> stack_;
    SP<themed_container_control> pane_;
    SP<linear_container_control> info_;
    SP<label_with_border_control> kind_;
    SP<html_line_control> details_;
    bool details_shown_ = false;
    auto_complete_width kept_;
    int32_t row_limit_ = 12;
};

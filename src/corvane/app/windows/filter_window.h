// A quick panel in a window of its own: a filter field over a list of entries ranked by fuzzy
// score. Enter or a click chooses, Escape or the "cancel" command gives up; the caller hears once,
// after the panel's window has closed. Remembers its size, the last filter text and which entry
// was chosen for which text, so that the same typing preselects the same entry next time.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/px_event.h"
#include "ui/controls/data/table_control_handler.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/filter/quick_panel_state.h"

#include <functional>
#include <memory>
#include <vector>

class filter_source;
class secondary_window_list;
class skyline_text_control;
class table_control;
class text_line_control;
class theme;
class window;
class window_factory;

// Main thread.
class filter_window final : public control, public table_control_handler {
public:
    // (the window, the chosen entry's index into the source's entries or -1, the ending event).
    using result_callback = std::function<void(filter_window&, int32_t, const px_event_t&)>;

    filter_window(SP<filter_source> source, SP<skyline_text_control> input, filter_window_state& state,
                  result_callback callback);

    // "filter_window" (parent "control").
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    filter_source& source() const { return *source_; }
    skyline_text_control& input() const { return *input_; }
    table_control& list() const { return *list_; }

    // Enter chooses, Escape cancels; a mouse button is remembered as the ending event.
    bool preview_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void on_layout() override;
    // "move" (by lines, forward or back), "cancel" and "select" (as Enter).
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

    bool row_mouse_event(int32_t row, const px_mouse_button_event_t& event) override;

    // Ranks the entries for the field's text and selects the row the state remembers for it.
    void refilter();
    void choose(int32_t row);
    void cancel();
    void move_selection(bool forward);

protected:
    ~filter_window() override;

private:
    SP<filter_source> source_;
    SP<skyline_text_control> input_;
    SP<text_line_control> input_line_;
    SP<control> input_row_;
    SP<table_control> list_;
    SP<control> list_area_;
    filter_window_state& state_;
    px_event_t last_event_{22, nullptr};
    result_callback callback_;
};

// Opens the panel as a secondary window owned by and centred on the parent, at least 380 × 500
// scaled (or the size the state remembers), with the row selected when not -1. The callback gets
// (entry index or -1, ending event) after the window has closed, at most once; a window that
// cannot be made answers -1 at once. Closing the window otherwise tells the callback nothing.
void show_filter_window(window* parent, window_factory& factory, secondary_window_list* secondary, theme* t,
                        SP<skyline_text_control> input, filter_window_state& state, int32_t initial_row,
                        const char* title, SP<filter_source> source,
                        std::function<void(int32_t, const px_event_t&)> callback);

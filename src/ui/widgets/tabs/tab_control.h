// One tab of a tab set: a themed control holding the tab's cell and a close button, laid out with
// trimmed margins, faded where a neighbour covers it, and turning presses into selection, close and
// drag requests of its tab set.
#pragma once

#include <cstdint>

#include "ui/controls/themed/themed_control.h"
#include "ui/widgets/tabs/tab_layout.h"

class tab_close_button;
class tab_owner;

// Main thread. Class record "tab_control" (parent "themed_control") with "max_margin_trim" and
// "close_button_side". The cell is the first child, the close button the second.
class tab_control : public themed_control {
public:
    // The owner is not owned; the cell comes from the tab set's data source.
    tab_control(tab_owner* owner, control* cell);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    tab_owner* owner() const { return owner_; }
    // The tab set lets the tab go: no more requests reach it.
    void release_owner() { owner_ = nullptr; }
    tab_close_button& close_button() const { return *close_button_; }

    // Largest amount each side margin may shrink by, in device pixels.
    double max_margin_trim() const { return max_margin_trim_; }
    // Through ui_scaled; the parent is told the measure changed.
    void set_max_margin_trim(double trim);
    close_button_side button_side() const { return close_button_side_; }
    void set_button_side(close_button_side side);
    // The tab's position in its tab set; -1 outside one.
    int32_t index() const { return index_; }
    void set_index(int32_t index) { index_ = index; }

    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_exit() override;
    void on_layout() override;
    measure_result measure(vec2 available) override;
    void draw(px_render_context& context, rect clip) override;
    bool hit_test(vec2& point) override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~tab_control() override;

private:
    tab_owner* owner_;
    tab_close_button* close_button_;
    double max_margin_trim_ = 0;
    int32_t index_ = -1;
    close_button_side close_button_side_ = close_button_side::right;
    bool in_hit_test_ = false;
};

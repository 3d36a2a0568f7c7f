// The quick panel's window: its input row and list, the keys that end it, and how it opens.
#include "corvane/app/windows/filter_window.h"

#include "corvane/app/windows/secondary_window_list.h"
#include "platform/pixel_snap.h"
#include "platform/px_window.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/control/text_line_control.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/filter/filter_source.h"
#include "ui/widgets/filter/quick_panel_list.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_area_factory.h"
#include "ui/widgets/table/table_control.h"
#include "ui/window/impl/window_factory.h"

#include <algorithm>

namespace {

bool is_enter(int32_t key) {
    return key == px_key_enter || key == px_key_keypad_enter;
}

// Null when the arguments are no object or lack the name. The pointer leads into args, so it is
// good only while args lives unchanged.
const value* argument_member(const value& args, const char* name) {
    if (!args.is_object())
        return nullptr;
    const auto it = args.members().find(name);
    return it == args.members().end() ? nullptr : &it->second;
}

// Takes arguments such as {"by": "lines", "forward": true}. It holds the panel by plain reference,
// so it must not outlive it.
class filter_window_move_command final : public command {
public:
    explicit filter_window_move_command(filter_window& w) : window_(w) {}
    const char* name() const override { return "move"; }
    bool is_enabled(const value& args) const override {
        const value* by = argument_member(args, "by");
        const value* forward = argument_member(args, "forward");
        return by && by->is_string() && by->string_value() == "lines" && forward && forward->is_boolean();
    }
    using command::run;
    // The check is repeated because argument_member may return null, which the next line would
    // dereference.
    void run(const value& args) override {
        if (is_enabled(args))
            window_.move_selection(argument_member(args, "forward")->boolean_value());
    }

private:
    filter_window& window_;
};

} // namespace

// Keeps state by reference and writes to it on layout and on every answer, so the caller's state
// must outlive the panel.
filter_window::filter_window(SP<filter_source> source, SP<skyline_text_control> input,
                             filter_window_state& state, result_callback callback)
    : source_(std::move(source)), input_(std::move(input)), state_(state), callback_(std::move(callback)) {
    input_line_ = new_text_line_control(input_);
    // Registered under this as its key, which the destructor uses to take it off again. It fires
    // on changes only, so text already in the field needs an explicit refilter.
    input_->view().buffer().addModifiedCallback(this, [this] { refilter(); });

    SP<grid_container_control> grid(new grid_container_control(1, 1));
    grid->set_class("panel_grid_control");
    grid->row_weights()[0] = 1.0f;
    grid->column_weights()[0] = 1.0f;
    grid->add_child(input_line_.get(), 0, 0, 0);
    SP<themed_container_control> row(new themed_container_control);
    row->set_class("panel_control switch_project_panel");
    row->add_child(grid.get());
    input_row_ = row;

    // The list shows the same source object that refilter ranks, so a new ranking or selection
    // needs no copying between the two.
    list_ = make_quick_panel_list(SP<table_data_source>(source_.get()), "quick_panel", "quick_panel_row");
    list_->set_auto_rows(1.5);
    list_->set_handler(this);
    list_area_ = SP<control>(static_cast<control*>(make_scroll_area(list_.get(), true)));
    add_child(input_row_.get());
    add_child(list_area_.get());
}

// The input and the list are counted and may outlive the panel, so both must drop their pointers
// to it here.
filter_window::~filter_window() {
    input_->view().buffer().remove_callbacks(this);
    list_->set_handler(nullptr);
}

const control_class_info& filter_window::class_record() {
    static const control_class_info record =
        make_class_record("filter_window", property_table(), &control::class_record());
    return record;
}

const control_class_info& filter_window::get_class_record() const {
    return class_record();
}

// With no rows the selection becomes -1. Otherwise it is the row remembered for this text, and the
// clamp to 0 turns a negative answer into the first row.
void filter_window::refilter() {
    source_->refine_filter(substring(input_->text()));
    int32_t row = -1;
    if (source_->row_count() > 0)
        row = std::max(0, source_->preferred_row(state_.recent));
    source_->select(row, false);
}

// Rows are positions in the current ranking, while the callback wants the entry's own index: row 0
// may be entry 7. A row out of range does nothing, so the panel stays open.
void filter_window::choose(int32_t row) {
    if (row < 0 || row >= source_->row_count())
        return;
    const int32_t entry = source_->ranked(row).entry;
    const std::string text = source_->row_entry(row).display_text().to_string();
    // The state is brought up to date before the callback runs, because the callback may close the
    // panel.
    const std::string filter = input_->text();
    recent_entry_list_add(state_.recent, filter, text);
    state_.last_filter = filter;
    // The callback closes the window, which may let this control go.
    SP<filter_window> keep(this);
    if (callback_)
        callback_(*this, entry, last_event_);
}

// Giving up forgets the filter text that choose would have kept, but leaves the recent choices as
// they were. The caller sees it as index -1.
void filter_window::cancel() {
    state_.last_filter.clear();
    SP<filter_window> keep(this);
    if (callback_)
        callback_(*this, -1, last_event_);
}

void filter_window::move_selection(bool forward) {
    source_->move_selection(forward ? 1 : -1, false, true);
}

bool filter_window::preview_event(const px_event_t& event) {
    if (event.kind == px_event_key && is_enter(event.key.key_code)) {
        // Only the press acts, but the release is swallowed too, so that no other control sees
        // half a keystroke.
        if (event.key.down) {
            last_event_ = event;
            int32_t row = source_->selected_row();
            // Without a selection Enter takes the first row. With an empty list row stays -1 and
            // choose ignores it.
            if (row < 0 && source_->row_count() > 0)
                row = 0;
            choose(row);
        }
        return true;
    }
    // Escape cancels here rather than through a key binding: an Escape bound everywhere would be
    // taken from every control that has no "cancel" of its own.
    if (event.kind == px_event_key && event.key.key_code == px_key_escape) {
        if (event.key.down) {
            last_event_ = event;
            cancel();
        }
        return true;
    }
    // Only noted, not consumed: the click still has to reach the list, whose row_mouse_event then
    // chooses with this as the ending event.
    if (event.kind == px_event_mouse_button)
        last_event_ = event;
    return false;
}

// Only a left-button event with a click_count of 0 on an existing row chooses; the rest is left
// unhandled.
bool filter_window::row_mouse_event(int32_t row, const px_mouse_button_event_t& event) {
    if (row < 0 || row >= source_->row_count() || event.button != px_button_left || event.click_count != 0)
        return false;
    choose(row);
    return true;
}

// The input row takes its minimum height and the list gets what remains: with 500 available and a
// row of 30 the list is measured at 470, and 30 is added back to its minimum and preferred
// heights. The clamp keeps a short window from giving a negative height.
measure_result filter_window::measure(vec2 available) {
    const measure_result input = input_row_->measure(available);
    const double h = input.minimum.y;
    measure_result result = list_area_->measure({available.x, std::max(0.0, available.y - h)});
    result.minimum.y += h;
    result.preferred.y += h;
    result.maximum.y += input.maximum.y;
    return result;
}

// Splits the height by the input row's minimum, as measure does; the two must agree or the list
// gets a different height from the one it was measured for.
void filter_window::on_layout() {
    const rect all = local_rect();
    const double h = input_row_->measure({all.x1 - all.x0, all.y1 - all.y0}).minimum.y;
    input_row_->set_bounds({all.x0, all.y0, all.x1, all.y0 + h});
    list_area_->set_bounds({all.x0, all.y0 + h, all.x1, all.y1});
    // Every layout records the size, so the state holds the last one when the panel closes.
    state_.width = all.x1 - all.x0;
    state_.height = all.y1 - all.y0;
}

void filter_window::create_commands(std::vector<std::unique_ptr<command>>& list) {
    control::create_commands(list);
    list.push_back(std::make_unique<filter_window_move_command>(*this));
    list.push_back(std::make_unique<bound_command>("cancel", [this] { cancel(); }));
    // Goes through preview_event as a made-up Enter press, so it follows the same fallback to the
    // first row and sets the ending event.
    list.push_back(std::make_unique<bound_command>("select", [this] {
        px_event_t enter(px_event_key, window() ? window()->native_window() : nullptr);
        enter.key.down = true;
        enter.key.key_code = px_key_enter;
        preview_event(enter);
    }));
}

void show_filter_window(window* parent, window_factory& factory, secondary_window_list* secondary, theme* t,
                        SP<skyline_text_control> input, filter_window_state& state, int32_t initial_row,
                        const char* title, SP<filter_source> source,
                        std::function<void(int32_t, const px_event_t&)> callback) {
    // The panel's own window closes before the caller hears the answer, and it answers once.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared because std::function copies its target: each copy must see that the
    // answer has been given. Closing the window here relies on choose and cancel holding the panel
    // until the callback returns.
    auto wrapped = [callback, answered](filter_window& panel, int32_t index, const px_event_t& event) {
        if (*answered)
            return;
        *answered = true;
        if (::window* w = panel.window())
            w->close();
        if (callback)
            callback(index, event);
    };
    // input is moved into the panel below, so this second reference keeps the field at hand for
    // the focus call.
    SP<skyline_text_control> field = input;
    const SP<filter_window> panel(new filter_window(std::move(source), std::move(input), state, wrapped));
    panel->set_class("switch_project_window window");
    // Ranks for the text the field already holds, since the modified callback has not fired for
    // it.
    panel->refilter();
    const SP<control> content(make_secondary_window_content(panel.get(), t));
    // The scaled defaults are lower bounds: at scale 1 a remembered width of 300 opens at 380, one
    // of 600 at 600.
    const double width = std::max(state.width, ui_scaled(380));
    const double height = std::max(state.height, ui_scaled(500));
    window* w = factory.create_window(parent, width, height, title, px_window_dialog, content.get());
    if (!w) {
        if (callback)
            callback(-1, px_event_t(22, nullptr));
        return;
    }
    // Has to follow refilter, which sets a selection of its own; -1 keeps that one.
    if (initial_row != -1)
        panel->source().select(initial_row, false);
    focus(*field, panel.get());
    if (secondary)
        secondary->add(*w);
    w->show();
}

// Building the command palette when its control reaches a window, and closing it again.
#include "text/builders/palette/command_palette_control.h"

#include <utility>

#include "platform/window/command_string.h"
#include "text/builders/fields/history_move_command.h"
#include "text/builders/palette/multi_step_input_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"

namespace {

// The host's additional rows, copied into the data source's arena.
class extra_command_source : public command_palette_command_source {
public:
    explicit extra_command_source(const std::vector<command_palette_entry>* entries) : entries_(entries) {}
    void append_entries(std::vector<command_palette_row>& rows, memory_arena& arena) override {
        for (const command_palette_entry& e : *entries_)
            rows.push_back({arena.copy(substring(e.caption)), arena.copy(substring(e.command_text))});
    }

private:
    // Borrowed. The vector is a local of on_window_changed(), so the entries have to be read
    // before that function returns.
    const std::vector<command_palette_entry>* entries_;
};

} // namespace

command_palette_control::command_palette_control(text_control_environment* text_environment,
                                                 const std::vector<command_palette_entry>* command_list,
                                                 std::string initial_command, value::object initial_args,
                                                 context_variable_map context, std::function<void()> on_close)
    : text_environment_(text_environment), command_list_(command_list),
      initial_command_(std::move(initial_command)), initial_args_(std::move(initial_args)),
      context_(std::move(context)), on_close_(std::move(on_close)) {}

void command_palette_control::on_window_changed() {
    // A child means the palette is already built; without a window there are no focus chain and
    // key bindings to build it from.
    if (first_child() || !window())
        return;
    control* root = window()->get_root_control();
    // Gathered before the palette is added and focused below, so the chain does not lead into the
    // palette itself.
    control_list chain;
    if (root)
        root->append_self_and_focus_chain(chain);

    std::vector<command_palette_entry> extra{{about_palette_caption, "show_about_window"}};
    std::string requested;
    // The command is matched by its text: the bare name without arguments, otherwise the name and
    // arguments formatted together. If the list has no such text, a row is added with the name as
    // its caption, so that there is one to select below. For example, "move" without arguments
    // that is not listed adds a row with "move" as both caption and command.
    if (!initial_command_.empty()) {
        if (initial_args_.empty())
            requested = initial_command_;
        else
            format_command_string(initial_command_, value(initial_args_), requested);
        bool listed = false;
        if (command_list_)
            for (const command_palette_entry& e : *command_list_)
                listed = listed || e.command_text == requested;
        if (!listed)
            extra.push_back({initial_command_, requested});
    }

    extra_command_source extra_source(&extra);
    static const std::vector<command_palette_entry> no_entries;
    // The data source gets the addresses of last_filter_ and last_chosen_ and a callback that
    // captures this, so it must not be used once this control is gone.
    auto source = std::make_unique<command_palette_data_source>(
        std::move(chain), context_, &last_filter_, &last_chosen_, window()->key_bindings(),
        command_list_ ? *command_list_ : no_entries, &extra_source, [this] { close(); });

    value initial;
    if (!initial_command_.empty()) {
        source->preset_arguments = initial_args_;
        // The first row with the requested text gives its index as the initial value. Without an
        // initial command or a match, initial stays a default value.
        for (size_t i = 0; i < source->rows().size(); ++i)
            if (source->rows()[i].command_text == substring(requested)) {
                initial = value(int64_t(i));
                break;
            }
    }

    // A local copy lets the lambda capture the environment's pointer alone, so making a field
    // later does not go through this control.
    text_control_environment* environment = text_environment_;
    palette_ = SP<multi_step_input_control>(new multi_step_input_control(
        std::move(source),
        [environment] {
            return SP<skyline_text_control>(make_sp<skyline_widget_control>(*environment, 0, nullptr, true));
        },
        initial));
    add_child(palette_.get());
    focus(*palette_, this);
    // Keep this control alive should an initial value run the command at once.
    SP<command_palette_control> self(this);
    palette_->start();
}

// The data source's callback ends here. The child is removed and palette_ cleared before on_close_
// runs, so the page's callback finds palette() already null; it comes last because the page may
// then drop this control.
void command_palette_control::close() {
    if (control* child = first_child())
        remove_child(child);
    palette_ = nullptr;
    if (on_close_)
        on_close_();
}

void command_palette_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    list.push_back(std::make_unique<cpc_move_command>(this));
}

// Only asks whether the arguments describe a move by lines; the direction read along with them is
// not used until run().
bool cpc_move_command::is_enabled(const value& args) const {
    bool forward = false;
    return read_line_move_args(args, forward);
}

void cpc_move_command::run(const value& args) {
    bool forward = false;
    if (!read_line_move_args(args, forward))
        return;
    // The palette is null before it is built and after close(), and the command then does nothing.
    if (multi_step_input_control* palette = owner_->palette())
        palette->move_selection(forward);
}

command_palette_builder::command_palette_builder(text_control_environment* text_environment,
                                                 const std::vector<command_palette_entry>* command_list,
                                                 std::string initial_command, value::object initial_args,
                                                 context_variable_map context, std::function<void()> on_close)
    : text_environment_(text_environment), command_list_(command_list),
      initial_command_(std::move(initial_command)), initial_args_(std::move(initial_args)),
      context_(std::move(context)), on_close_(std::move(on_close)) {}

SP<control> command_palette_builder::make() {
    // The values are copied and not moved, so the builder keeps its own and can make another
    // control. They reach a control only here, as update() does nothing.
    return SP<control>(new command_palette_control(text_environment_, command_list_, initial_command_,
                                                   initial_args_, context_, on_close_));
}

bool command_palette_builder::accepts(control* existing) {
    return dynamic_cast<command_palette_control*>(existing) != nullptr;
}

// The command palette as an overlay of a page: once attached to a window it builds the multi-step
// input over the window's focus chain and the command list, and closes through the page.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/context_variables.h"
#include "core/system/build_number.h"
#include "ui/builders/palette/command_palette_data_source.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/basic_container_control.h"

class multi_step_input_control;
class text_control_environment;

// The palette's row for the about window.
inline constexpr auto about_palette_caption_text =
    join_literals("About\tBuild ", program_build, ", Stable Channel");
inline constexpr const char* about_palette_caption = about_palette_caption_text.data();

// Main thread. The environment and the command list are not owned and outlive the control.
class command_palette_control : public basic_container_control {
public:
    command_palette_control(text_control_environment* text_environment,
                            const std::vector<command_palette_entry>* command_list,
                            std::string initial_command, value::object initial_args,
                            context_variable_map context, std::function<void()> on_close);

    // Null before the first attachment and after closing.
    multi_step_input_control* palette() const { return palette_.get(); }
    // What the palette remembers between its commands.
    const std::string& last_filter() const { return last_filter_; }
    const std::string& last_chosen() const { return last_chosen_; }

    // Builds the palette the first time a window holds the control.
    void on_window_changed() override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~command_palette_control() override = default;

private:
    void close();

    text_control_environment* text_environment_;
    const std::vector<command_palette_entry>* command_list_;
    std::string initial_command_;
    value::object initial_args_;
    context_variable_map context_;
    std::string last_filter_;
    std::string last_chosen_;
    std::function<void()> on_close_;
    SP<multi_step_input_control> palette_;
};

// "move" with {"by": "lines", "forward": bool} moves the palette's selection.
class cpc_move_command : public command {
public:
    explicit cpc_move_command(command_palette_control* owner) : owner_(owner) {}
    const char* name() const override { return "move"; }
    bool is_enabled(const value& args) const override;
    void run(const value& args) override;

private:
    command_palette_control* owner_;
};

// Puts a command palette control in a page's render; later renders keep the existing one as it is.
class command_palette_builder : public control_builder {
public:
    command_palette_builder(text_control_environment* text_environment,
                            const std::vector<command_palette_entry>* command_list,
                            std::string initial_command, value::object initial_args,
                            context_variable_map context, std::function<void()> on_close);

    void update(control&) override {}

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;

private:
    text_control_environment* text_environment_;
    const std::vector<command_palette_entry>* command_list_;
    std::string initial_command_;
    value::object initial_args_;
    context_variable_map context_;
    std::function<void()> on_close_;
};

// The command palette's model: the rows of the commands the focus path offers, the argument steps
// of the chosen command, and running it with the collected arguments.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/context_variables.h"
#include "ui/builders/palette/multi_step_input_data_source.h"
#include "ui/controls/tree/control.h"

class command;
class input_command;
class key_binding_table;

// One palette row: the caption (a tab separates a hint) and the command text (a name, optionally a
// blank and JSON arguments).
struct command_palette_entry {
    std::string caption;
    std::string command_text;
};

// A row whose texts live in the data source's arena.
struct command_palette_row {
    substring caption;
    substring command_text;
};

// Rows the host adds without the visibility tests.
class command_palette_command_source {
public:
    virtual ~command_palette_command_source() = default;
    // Appends rows, copying their texts into the arena.
    virtual void append_entries(std::vector<command_palette_row>& rows, memory_arena& arena) = 0;
};

// Main thread. The path's first value is the chosen row's index; each later value is the answer of
// one argument step, whose handlers the stack keeps.
class command_palette_data_source : public multi_step_input_data_source {
public:
    // The focus chain runs from the root to the focused control. The two texts belong to the host
    // and outlive this source; the key bindings are not owned either.
    command_palette_data_source(control_list focus_chain, context_variable_map context,
                                std::string* last_filter, std::string* last_caption,
                                key_binding_table* key_bindings,
                                const std::vector<command_palette_entry>& list,
                                command_palette_command_source* extra, std::function<void()> on_close);
    ~command_palette_data_source() override;

    // Members replace those of the row's own arguments, whichever row runs.
    value::object preset_arguments;

    const std::vector<command_palette_row>& rows() const { return rows_; }
    // Every command of the name along the focus chain, the focused control first.
    std::vector<command*> find_commands(substring name) const;
    // None for an empty path or an index outside the rows.
    const command_palette_row* row_for_path(const value::array& path) const;
    // The first command of the row's name that asks for arguments.
    input_command* input_command_for_row(const command_palette_row& row) const;
    // The row's shortcut: of its command text, of the palette opened for that text, or of the
    // palette opened for the name with the arguments; empty when none is bound.
    std::string key_text(const command_palette_row& row) const;

    input_step_kind load_step(const value::array& path, input_step& step, memory_arena& arena) override;
    std::string display_text(const value& chosen, substring item_text) override;
    value value_for_item(const value::array& path, int64_t entry_index, substring entry_text) override;
    // The current argument step's typed_value; null at the command list.
    value value_for_text(const value::array& path, const std::string& text, bool rows_shown) override;
    input_preview preview(const value::array& path) override;
    bool validate(const value::array& path, const value& event) override;
    void leave_step(const value::array& path) override;
    void step_entered(const value::array& path, const value& event) override;
    void run(std::vector<std::string> texts, value::array path) override;
    SP<control> create_row_control(const value::array& path, substring filter, bool fold_case,
                                   int64_t entry_index, const filter_item& item,
                                   const filter_item_details* details, int64_t detail_columns,
                                   bool show_kinds) override;
    value initial_value(const value::array& path) override;
    bool take_step_back() override;

private:
    // The row's arguments with the presets over them and the answers of the first `answers`
    // handlers stored; false when the command text does not split.
    bool row_arguments(const command_palette_row& row, const value::array& path, size_t answers,
                       std::string& name, value& args) const;
    void clear_handlers(bool leave);

    std::vector<command_palette_row> rows_;
    memory_arena arena_;
    control_list focus_chain_;
    context_variable_map context_;
    key_binding_table* key_bindings_;
    std::string* last_filter_;
    std::string* last_caption_;
    std::function<void()> on_close_;
    std::vector<std::unique_ptr<command_input_handler>> handlers_;
    bool stepped_back_ = false;
};

// One argument step of a command in the command palette: the member of the arguments it fills, the
// list or free text it offers, how an entry is checked, previewed and shown, and the next step.
#pragma once

#include "core/base/context_variables.h"
#include "core/json/json_value.h"
#include "ui/controls/commands/item_kind.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of a list step: its text and, optionally, the theme class of its label.
struct input_item {
    std::string text;
    std::string label_class;

    bool operator==(const input_item&) const = default;
};

// What a step's items operation fills: the list title (or the free-text placeholder), a text for
// the input line, the preselected row, the rows and, for steps whose rows carry kinds, one kind per
// row. `caret` places the caret at that byte of the text with nothing selected; unset leaves the
// palette's own choice.
struct input_items {
    std::string caption;
    std::string text;
    int32_t selected = -1;
    std::vector<input_item> items;
    item_kind_list kinds;
    std::optional<uint32_t> caret;
};

// A line the palette shows for the value being entered: plain text, or an HTML fragment.
struct input_preview {
    std::string text;
    bool plain = true;
};

class command_input_handler;

// What follows an accepted entry: another step, nothing (the arguments are complete) or a step back
// to the previous step.
struct next_step {
    std::unique_ptr<command_input_handler> step;
    bool step_back = false;

    static next_step done() { return {}; }
    static next_step back() { return {nullptr, true}; }
    static next_step to(std::unique_ptr<command_input_handler> step) { return {std::move(step), false}; }
};

// A listener interface: the palette puts every operation of one step to it, in the order its
// algorithm fixes. Main thread; owned by the palette for as long as it shows or keeps the step.
class command_input_handler {
public:
    virtual ~command_input_handler() = default;

    // Writes the value into args under name(), replacing an earlier member of that name.
    virtual void store(value& args, value entry);
    virtual std::string name() const = 0;
    // Fills the step; 1 for a list, 0 for free text.
    virtual int32_t items(const value& args, const context_variable_map& context, input_items& out) = 0;
    virtual next_step next_input(const value& args);
    virtual next_step next_input_in_context(const value& args, const context_variable_map& context);
    virtual input_preview preview(const value& entry);
    virtual input_preview preview_in_context(const value& args, const context_variable_map& context,
                                             const value& entry);
    virtual bool is_valid(const value& entry);
    // The palette drops this step (a step back, or the palette closes).
    virtual void on_leave() {}
    virtual void on_accept(const value& /*entry*/) {}
    // What stands for the accepted entry in the palette's trail: the text without one trailing "…".
    virtual std::string display_text(const value& entry, const std::string& text);
    // The value of a list row: its text.
    virtual value item_value(int32_t index, const std::string& text);
    // What Enter on a list step gives for the typed text itself while the user has not moved the
    // selection: null (the default) lets the selected row answer. rows_shown tells whether the
    // filter left any row. A step that names things by typed text (a commit id prefix, a ref to
    // look for) answers the text, so that its check and its command judge what was typed rather
    // than the row that happened to rank first, and so that a text no row matches is still heard.
    virtual value typed_value(const std::string& text, bool rows_shown);
    // A value the palette enters on the user's behalf when the step opens; null lets the user
    // choose. A string is entered as typed, an integer picks that row.
    virtual value initial_value(const value& args, const context_variable_map& context);
};

// The text without one trailing "…".
std::string without_trailing_ellipsis(const std::string& text);

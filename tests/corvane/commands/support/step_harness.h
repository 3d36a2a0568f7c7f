// Walks a command's palette steps the way the command palette does: the first step from the
// command's input interface, entries validated, accepted and replayed into the arguments, the
// next step asked of the last one, step backs, values entered on the user's behalf, and the run of
// the first enabled command of the name at the end.
#pragma once

#include "ui/controls/commands/command.h"
#include "ui/controls/commands/command_input_handler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace commands_test {

class step_harness {
public:
    using lookup = std::function<command*(const std::string& name)>;

    step_harness(lookup find, context_variable_map context)
        : find_(std::move(find)), context_(std::move(context)) {}
    ~step_harness();

    // Chooses the command with the arguments of its palette entry; runs it at once when it
    // needs no step.
    void choose(const std::string& name, value args);
    // Chooses the list row at index of the current step; false when refused.
    bool choose_row(int32_t index);
    // Confirms the typed text of the current free-text step; false when refused (the text stays).
    bool enter_text(const std::string& text);
    // Enter on a list step with text typed and the selection not moved: the step's typed_value
    // answers (rows_shown: whether the filter left rows). False when refused or when the step
    // leaves the answer to the selected row.
    bool enter_typed(const std::string& text, bool rows_shown);
    // The user steps back: the current step is dropped and the previous one shown again.
    void step_back();

    // The step shown, or null once the command ran.
    command_input_handler* current() const;
    const input_items& shown() const { return shown_; }
    bool shown_as_list() const { return list_; }
    // What the input line holds.
    const std::string& input_text() const { return input_text_; }
    input_preview preview(const value& entry) const;
    // The accepted entries' display texts.
    std::vector<std::string> trail() const;
    bool ran() const { return ran_; }
    const value& arguments() const { return args_; }
    // The steps whose on_leave ran, by name.
    const std::vector<std::string>& left() const { return left_; }

private:
    struct frame {
        std::unique_ptr<command_input_handler> step;
        bool accepted = false;
        value entry;
        std::string display;
        std::string text;
    };

    void push(std::unique_ptr<command_input_handler> step, bool stepped_back);
    void show(bool stepped_back);
    bool enter(value entry, const std::string& text);
    void move_on();
    void run();
    value replayed() const;

    lookup find_;
    context_variable_map context_;
    std::string name_;
    value initial_args_;
    value args_;
    std::vector<frame> frames_;
    input_items shown_;
    bool list_ = false;
    std::string input_text_;
    bool ran_ = false;
    std::vector<std::string> left_;
};

// A palette over the commands of a fixture (anything with find(name)).
template <class fixture>
step_harness harness_for(fixture& f, context_variable_map context = {}) {
    return step_harness([&f](const std::string& name) { return f.find(name); }, std::move(context));
}

} // namespace commands_test

// The palette's walk over a command's steps.
#include "step_harness.h"

#include "ui/controls/commands/input_command.h"

#include <utility>

namespace commands_test {

// Drives a stack of input steps: choose pushes the first, every accepted entry goes through enter
// to move_on, and move_on pushes the next step, steps back or ends in run. The arguments are
// rebuilt by replayed from the initial ones plus the accepted frames, so a dropped step leaves
// nothing behind in them. show can accept an entry by itself, so one call may pass through several
// steps before it returns. Frames still open at destruction leave from the top down, on_leave
// before the step is destroyed.
step_harness::~step_harness() {
    while (!frames_.empty()) {
        left_.push_back(frames_.back().step->name());
        frames_.back().step->on_leave();
        frames_.pop_back();
    }
}

void step_harness::choose(const std::string& name, value args) {
    name_ = name;
    // Anything but an object becomes an empty object, so that the steps have one to store into.
    initial_args_ = args.is_object() ? std::move(args) : value::make_object();
    args_ = initial_args_;
    input_command* input = as_input_command(find_(name));
    std::unique_ptr<command_input_handler> first = input ? input->input_in_context(args_, context_) : nullptr;
    if (!first) {
        run();
        return;
    }
    push(std::move(first), false);
}

command_input_handler* step_harness::current() const {
    return ran_ || frames_.empty() ? nullptr : frames_.back().step.get();
}

void step_harness::push(std::unique_ptr<command_input_handler> step, bool stepped_back) {
    frames_.push_back({std::move(step)});
    show(stepped_back);
}

void step_harness::show(bool stepped_back) {
    frame& top = frames_.back();
    shown_ = input_items();
    list_ = top.step->items(args_, context_, shown_) == 1;
    input_text_ = shown_.text;
    const value initial = top.step->initial_value(args_, context_);
    if (initial.is_null())
        return;
    // Entering the value again here would move straight on, and the user could never get back past
    // this step.
    if (stepped_back) {
        // Back at a step whose value was entered for the user: its value waits in the input.
        if (initial.is_string())
            input_text_ = initial.string_value();
        return;
    }
    // An integer is a row index, not the value itself: with three rows 2 chooses the last, while 3
    // or -1 leaves the step waiting.
    if (initial.is_integer()) {
        const auto index = static_cast<int32_t>(initial.integer_value());
        if (index >= 0 && static_cast<size_t>(index) < shown_.items.size())
            choose_row(index);
        return;
    }
    enter(initial, initial.is_string() ? initial.string_value() : std::string());
}

bool step_harness::choose_row(int32_t index) {
    if (!current() || index < 0 || static_cast<size_t>(index) >= shown_.items.size())
        return false;
    // Copied, because entering can show another step and so replace shown_ with the row in it.
    const std::string text = shown_.items[static_cast<size_t>(index)].text;
    return enter(frames_.back().step->item_value(index, text), text);
}

bool step_harness::enter_text(const std::string& text) {
    if (!current())
        return false;
    input_text_ = text;
    return enter(value(text), text);
}

bool step_harness::enter(value entry, const std::string& text) {
    frame& top = frames_.back();
    if (!top.step->is_valid(entry)) {
        input_text_ = text;
        return false;
    }
    top.display = top.step->display_text(entry, text);
    top.text = text;
    top.step->on_accept(entry);
    top.entry = std::move(entry);
    // Set before move_on, since replayed skips frames not accepted. After move_on top may dangle:
    // a push can move the frames and a step back pops them.
    top.accepted = true;
    move_on();
    return true;
}

bool step_harness::enter_typed(const std::string& text, bool rows_shown) {
    if (!current())
        return false;
    value typed = frames_.back().step->typed_value(text, rows_shown);
    if (typed.is_null())
        return false;
    input_text_ = text;
    return enter(std::move(typed), text);
}

value step_harness::replayed() const {
    value args = initial_args_;
    // Stores bottom up, so where two steps write the same key the later one wins.
    for (const frame& f : frames_)
        if (f.accepted)
            f.step->store(args, f.entry);
    return args;
}

void step_harness::move_on() {
    args_ = replayed();
    next_step next = frames_.back().step->next_input_in_context(args_, context_);
    if (next.step_back) {
        step_back();
        return;
    }
    if (next.step) {
        push(std::move(next.step), false);
        return;
    }
    run();
}

void step_harness::step_back() {
    if (frames_.empty())
        return;
    left_.push_back(frames_.back().step->name());
    frames_.back().step->on_leave();
    frames_.pop_back();
    if (frames_.empty())
        return;
    // The entry stays out of the replayed arguments until the step is accepted again.
    frames_.back().accepted = false;
    args_ = replayed();
    show(true);
}

void step_harness::run() {
    args_ = replayed();
    command* c = find_(name_);
    // With no such command, or a disabled one, ran_ stays false and current still gives the last
    // step.
    if (c && c->is_enabled_in_context(args_, context_)) {
        c->run(args_, context_);
        ran_ = true;
    }
}

input_preview step_harness::preview(const value& entry) const {
    return current() ? frames_.back().step->preview_in_context(args_, context_, entry) : input_preview();
}

std::vector<std::string> step_harness::trail() const {
    std::vector<std::string> out;
    for (const frame& f : frames_)
        if (f.accepted)
            out.push_back(f.display);
    return out;
}

} // namespace commands_test

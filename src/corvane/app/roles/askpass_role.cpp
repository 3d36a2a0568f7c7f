// The SSH passphrase prompt's dialog and process.
#include "corvane/app/roles/askpass_role.h"

#include "core/base/log.h"
#include "core/text/substring.h"
#include "corvane/app/roles/role_loader.h"
#include "platform/px_dialog.h"
#include "text/view/control/text_line_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <cstdio>

namespace {

// Builds a prompt from the arguments, shows it above one input field and prints an accepted
// answer. run_askpass stores the prompt in the process-wide state before the loader starts,
// because build_dialog and the OK handler read it from there. The OK handler sets answered, which
// run_askpass turns into the exit code after the loop has ended. The prompt's wording decides
// whether typing is masked and whether only yes or no is accepted.
bool contains_nocase(const std::string& text, substring needle) {
    return substring(text).find_nocase(needle) != nullptr;
}

struct askpass_state {
    std::string prompt;
    bool answered = false;
};

askpass_state& state() {
    static askpass_state s;
    return s;
}

class askpass_loader final : public role_app_loader {
public:
    using role_app_loader::role_app_loader;

protected:
    const char* window_title() const override { return "User Input Required"; }
    SP<role_dialog> build_dialog(text_control_environment& environment) override;
};

SP<role_dialog> askpass_loader::build_dialog(text_control_environment& environment) {
    const std::string& prompt = state().prompt;
    SP<role_dialog> dialog(new role_dialog);
    SP<grid_container_control> grid(new grid_container_control(3, 2));
    grid->set_outside_spacing(16);
    grid->set_inside_spacing(8);
    grid->row_weights()[0] = 1;
    grid->column_weights()[1] = 1;

    SP<linear_container_control> lines(new linear_container_control(linear_container_control::column));
    for (const std::string& line : prompt_lines(prompt)) {
        const SP<label_control> label(new label_control(line));
        // The current child count is the index after the last label, so the labels keep the order
        // of the prompt's lines.
        lines->insert_child(label.get(), int32_t(lines->ordered_children().size()));
    }
    grid->add_child(lines.get(), 0, 1, grid_alignment::left | grid_alignment::bottom);

    const SP<skyline_widget_control> field = make_sp<skyline_widget_control>(environment, 0, nullptr, true);
    if (askpass_input_masked(prompt)) {
        field->widget_settings()->set_bool("password", true);
        // Announced after the value is set, so that whoever reacts reads the new one.
        field->widget_settings()->notify_changed();
    }
    const SP<text_line_control> frame = new_text_line_control(field);
    grid->add_child(frame.get(), 1, 1, 0);
    grid->add_child(make_role_buttons(*dialog).get(), 2, 1, grid_alignment::right | grid_alignment::bottom);
    dialog->add_child(grid.get());

    // Plain pointers for the click handler: the dialog owns the button that keeps the handler, and
    // a counted pointer back to the dialog would form a cycle that never frees it.
    role_dialog* owner = dialog.get();
    skyline_widget_control* answer_field = field.get();
    dialog->ok->set_on_click([owner, answer_field] {
        const std::string answer = answer_field->text();
        // A refused answer prints nothing and leaves the dialog open for another try.
        if (std::optional<std::string> error = askpass_answer_error(state().prompt, answer)) {
            ::window* w = owner->window();
            px_show_error_message(w ? w->native_window() : nullptr, *error);
            return;
        }
        state().answered = true;
        std::printf("%s\n", answer.c_str());
        // Standard output is fully buffered when it is a pipe; flushing hands the answer over
        // before the loop is told to end.
        std::fflush(stdout);
        px_quit();
    });
    // Leaves answered false, so the process exits with 1.
    dialog->cancel->set_on_click([] { px_quit(); });
    focus(*field);
    return dialog;
}

} // namespace

std::string askpass_prompt_text(int argc, char** argv) {
    if (argc < 2)
        return "Enter your SSH Key Passphrase";
    std::string text;
    for (int i = 1; i < argc; ++i) {
        // A null argument adds only its blank. "Enter" and "PIN:" give "Enter PIN: ", with the
        // blank at the end kept.
        text += argv[i] ? argv[i] : "";
        text += ' ';
    }
    return text;
}

bool is_yes_no_prompt(const std::string& prompt) {
    // The closing bracket and question mark are part of the match, so a prompt ending in
    // "(yes/no/[fingerprint])?" does not count as yes/no and its answer is not limited to those
    // two words.
    return contains_nocase(prompt, "(yes/no)?");
}

bool is_fingerprint_prompt(const std::string& prompt) {
    return contains_nocase(prompt, "(yes/no/[fingerprint])?");
}

bool askpass_input_masked(const std::string& prompt) {
    // A prompt that matches neither form is treated as asking for a secret.
    return !is_yes_no_prompt(prompt) && !is_fingerprint_prompt(prompt);
}

std::vector<std::string> prompt_lines(const std::string& prompt) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= prompt.size()) {
        size_t end = prompt.find('\n', start);
        if (end == std::string::npos)
            end = prompt.size();
        if (end > start)
            lines.push_back(prompt.substr(start, end - start));
        // Steps over the line break. For "a\n\nb" start goes 0, 2, 3, 5: "a" is kept, the empty
        // piece at 2 is skipped, "b" is kept, and 5 is past the size of 4, which ends the loop.
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> askpass_answer_error(const std::string& prompt, const std::string& answer) {
    // The SSH client reads one line: a line break would hand it a cut answer.
    if (breaks_line_protocol(answer))
        return std::string(line_break_answer_error);
    // Compared exactly, so "Yes" or "yes " is refused. For other prompts even an empty answer
    // passes.
    if (is_yes_no_prompt(prompt) && answer != "yes" && answer != "no")
        return std::string("Only \"yes\" or \"no\" input allowed");
    return std::nullopt;
}

int run_askpass(int argc, char** argv) {
    state().prompt = askpass_prompt_text(argc, argv);
    // Standard output carries the answer alone.
    debug_output_enabled = false;
    const bool ran =
        run_role([](loader_config config) { return std::make_unique<askpass_loader>(std::move(config)); });
    // A loop that ended without an accepted answer counts as a failure, just like a failed start.
    return ran && state().answered ? 0 : 1;
}

// The clone form: its messages, the clone it asks the tab for, and what it shows.
#include "corvane/client/pages/clone_page.h"

#include "core/fs/path.h"
#include "core/text/carriage_returns.h"
#include "core/text/progress_percent.h"
#include "corvane/browse/clone/repository_name.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/clone/clone_input.h"
#include "corvane/client/pages/clone/clone_progress_overlay.h"
#include "corvane/client/pages/empty_builder.h"
#include "platform/px_clipboard.h"
#include "platform/window/key_binding.h"
#include "text/builders/fields/text_entry_builder.h"
#include "ui/builders/containers/command_container_builder.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"

#include <algorithm>
#include <cctype>
#include <variant>

namespace {

constexpr char git_clone_prefix[] = "git clone ";
// sizeof counts the terminating null, so one is taken off: 10 characters, including the trailing
// space.
constexpr size_t git_clone_prefix_length = sizeof(git_clone_prefix) - 1;
// A cancelled clone is the user's own doing: the page does not show it.
constexpr char clone_cancelled[] = "Clone Cancelled";

// Removes spaces only, not tabs or line breaks. For "  a b " the first kept index is 2 and the
// last is 4, so 3 characters remain: "a b". Text made of spaces alone gives an empty string.
std::string trim_spaces(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Expects leading spaces to be trimmed already, since the prefix must stand at index 0. The match
// is case sensitive, and text shorter than the prefix simply compares unequal.
std::string without_git_clone(std::string text) {
    if (text.compare(0, git_clone_prefix_length, git_clone_prefix) == 0)
        text.erase(0, git_clone_prefix_length);
    return text;
}

bool ends_with_git_any_case(const std::string& text) {
    // Without this check, size() - 4 would wrap around for short text and substr would throw.
    if (text.size() < 4)
        return false;
    std::string tail = text.substr(text.size() - 4);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".git";
}

// The line git is writing now: what follows the second-to-last line break or carriage return
// (the last one ends the line being shown).
std::string current_progress_line(const std::string& output) {
    auto second_to_last = [&](char c) -> size_t {
        const size_t last = output.rfind(c);
        // A break at index 0 has nothing before it. Searching from last - 1 would wrap to npos and
        // find the same break again.
        if (last == std::string::npos || last == 0)
            return std::string::npos;
        return output.rfind(c, last - 1);
    };
    const size_t r = second_to_last('\r');
    const size_t n = second_to_last('\n');
    size_t cut = std::string::npos;
    // The two kinds of break are searched separately and the later position wins. For "10%\r20%\r"
    // the carriage returns stand at 3 and 7, so the cut is 3 and the result is "20%\r", still with
    // its ending break.
    if (r != std::string::npos && n != std::string::npos)
        cut = std::max(r, n);
    else if (r != std::string::npos)
        cut = r;
    else
        cut = n;
    return cut == std::string::npos ? output : output.substr(cut + 1);
}

// The output's "warning: " lines as a terminal would show them, each ended by a line break.
std::string warning_lines(const std::string& output) {
    // Carriage returns are resolved first because the scan below recognises a warning only at the
    // start of a line ended by '\n'.
    const std::string shown = apply_carriage_returns(substring(output));
    std::string warnings;
    size_t start = 0;
    while (start < shown.size()) {
        size_t end = shown.find('\n', start);
        // A last line without a break runs to the end of the text; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos)
            end = shown.size();
        // 9 is the length of "warning: ".
        if (shown.compare(start, 9, "warning: ") == 0)
            warnings.append(shown, start, end - start).push_back('\n');
        start = end + 1;
    }
    return warnings;
}

void show_message(std::vector<app_effect>* effects, std::string text) {
    if (effects)
        effects->push_back({dialog_effect{dialog_error{std::move(text)}}});
}

// The clipboard's text, read now; empty when it holds none.
void take_clipboard_text(void* user_data, const std::string& text, const std::string&) {
    *static_cast<std::string*>(user_data) = text;
}

std::unique_ptr<control_builder> labelled(const char* text, const char* tool_tip) {
    auto label = std::make_unique<label_builder>(text);
    label->tool_tip = tool_tip;
    return label;
}

// Edited: the message record the field's edits post.
template <class Edited>
std::unique_ptr<clone_input_builder> input(text_control_environment* environment, std::string text, bool sync,
                                           const clone_page_post& post, int32_t visibility) {
    auto field = std::make_unique<clone_input_builder>(environment, std::move(text));
    field->sync_text = sync;
    field->visibility = visibility;
    // The callback owns a copy of post, so it stays valid after render returns.
    field->on_modified = [post](const std::string& edited) {
        if (post)
            post(Edited{edited});
    };
    return field;
}

} // namespace

// The destination is held in internal path form from the start, because target_directory looks for
// '/' as the separator.
clone_page::clone_page(const std::string& destination)
    : destination_(from_native_path(substring(destination))) {}

std::string clone_page::effective_name() const {
    return repository_name_.empty() ? repository_name_from_url(url_) : repository_name_;
}

// Adds a separator only when one is needed: "/src" and "/src/" with the name "lib" both give
// "/src/lib". An empty destination would give "/lib", which is why start refuses one before
// calling this.
std::string clone_page::target_directory() const {
    std::string directory = destination_;
    if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory + effective_name();
}

void clone_page::update(clone_page_changes*, std::vector<app_effect>* effects, const clone_page_post& post,
                        clone_page_message&& message) {
    // The variant's type picks the handler overload. Handlers get a mutable reference, so they may
    // move the text out of the message.
    std::visit([&](auto& m) { on(m, effects, post); }, message);
}

// Results of the previous clone are cleared before the checks, so a refused start also drops old
// warnings and progress.
void clone_page::on(clone_messages::start&, std::vector<app_effect>* effects, const clone_page_post& post) {
    progress_text_.clear();
    warnings_.clear();
    progress_ = 0;
    if (url_.empty()) {
        show_message(effects, "Please enter somewhere to clone from");
        return;
    }
    if (destination_.empty()) {
        show_message(effects, "Please enter somewhere to clone to");
        return;
    }
    cloning_ = true;
    // Must come before target_directory, which derives the folder name from url_ when no name was
    // typed. The cleaned source also replaces what the form holds.
    url_ = without_git_clone(trim_spaces(url_));
    const std::string directory = target_directory();
    clone_effect clone;
    clone.kind = clone_effect::begin;
    clone.url = url_;
    clone.directory = directory;
    // Both callbacks capture copies and not the page, so output and results come back only as
    // messages through post.
    clone.on_output = [post](const std::string& output) {
        if (post)
            post(clone_messages::output{output});
    };
    // The directory is captured now, so the result reports the folder this clone was started with,
    // even if the destination or name changes later.
    clone.on_result = [post, directory](const operation_result& result) {
        if (post)
            post(clone_messages::result{result, directory});
    };
    if (effects)
        effects->push_back({std::move(clone)});
}

// The message carries all output so far, so the line and the warnings are recomputed each time and
// never appended.
void clone_page::on(clone_messages::output& m, std::vector<app_effect>*, const clone_page_post&) {
    progress_text_ = current_progress_line(m.text);
    warnings_ = warning_lines(m.text);
    int percent = 0;
    // A whole percentage becomes a fraction for the bar: 45 gives 0.45. A line without a
    // percentage puts the bar back to 0.
    progress_ = parse_progress_percent(substring(progress_text_), percent) ? percent / 100.0 : 0.0;
}

// Clears the progress but keeps warnings_, which can still be read after the clone has ended; the
// next start clears them.
void clone_page::on(clone_messages::result& m, std::vector<app_effect>* effects, const clone_page_post&) {
    progress_text_.clear();
    progress_ = 0;
    if (m.outcome.success) {
        if (effects)
            effects->push_back({clone_completed_effect{this, m.directory}});
    } else if (m.outcome.message != clone_cancelled) {
        show_message(effects, m.outcome.message);
    }
    // Reached after success, failure and cancellation alike, and the only place that makes the
    // form available again.
    cloning_ = false;
}

void clone_page::on(clone_messages::clipboard_text& m, std::vector<app_effect>*, const clone_page_post&) {
    // Set before the text is judged, so unsuitable text also counts as offered and render stops
    // reading the clipboard.
    clipboard_offered_ = true;
    // A source already in the form takes precedence over the clipboard.
    if (!url_.empty())
        return;
    const std::string offered = trim_spaces(m.text);
    // Only text ending in ".git" is taken as a source. "git clone team/a.git" passes the check and
    // fills the form with "team/a.git".
    if (ends_with_git_any_case(offered))
        url_ = without_git_clone(offered);
}

void clone_page::on(clone_messages::url_edited& m, std::vector<app_effect>*, const clone_page_post&) {
    // Kept exactly as typed, so the text is not altered under the user's cursor; start does the
    // cleaning.
    url_ = std::move(m.text);
}

void clone_page::on(clone_messages::destination_edited& m, std::vector<app_effect>*, const clone_page_post&) {
    destination_ = from_native_path(substring(m.text));
}

void clone_page::on(clone_messages::name_edited& m, std::vector<app_effect>*, const clone_page_post&) {
    // Clearing the field makes the name follow the source again, through effective_name.
    repository_name_ = std::move(m.text);
}

void clone_page::on(clone_messages::browse_destination&, std::vector<app_effect>* effects,
                    const clone_page_post& post) {
    dialog_pick_folders pick;
    // The chosen folder returns as a destination edit and so gets the same path conversion as
    // typed text. An empty choice posts nothing, leaving the destination as it was.
    pick.on_chosen = [post](std::vector<std::string> chosen) {
        if (post && !chosen.empty())
            post(clone_messages::destination_edited{chosen.front()});
    };
    if (effects)
        effects->push_back({dialog_effect{std::move(pick)}});
}

// Only asks for the cancellation. cloning_ stays true until the result message arrives, so the
// progress and the Cancel button remain until then.
void clone_page::on(clone_messages::cancel&, std::vector<app_effect>* effects, const clone_page_post&) {
    clone_effect cancel;
    cancel.kind = clone_effect::cancel;
    if (effects)
        effects->push_back({std::move(cancel)});
}

void clone_page::create_commands(const clone_page_post& post,
                                 std::vector<std::unique_ptr<command>>* list) const {
    // Copied by value, so the command acts on the state at the time the list was built, without
    // reading the page later.
    const bool busy = cloning_;
    list->push_back(std::make_unique<bound_command>("clone", [post, busy] {
        if (post)
            post(busy ? clone_page_message{clone_messages::cancel{}}
                      : clone_page_message{clone_messages::start{}});
    }));
}

std::unique_ptr<control_builder> clone_page::render(const repo_client_context& context,
                                                    const clone_page_changes&,
                                                    const clone_page_post& post) const {
    // Runs on each render until a clipboard message has been handled. The text is posted and not
    // stored here, because render is const and update owns the form's state.
    if (!clipboard_offered_ && post) {
        std::string text;
        if (px_paste_from_clipboard(&take_clipboard_text, &text, px_clipboard_t::system, {}) && !text.empty())
            post(clone_messages::clipboard_text{text});
        // Set even when no text was found, which lets clipboard_looked_at report true for an empty
        // clipboard.
        clipboard_looked_at_ = true;
    }
    text_control_environment* environment = context.text_environment;
    // Without text services (a tab made for tests of other parts) there are no fields to show.
    if (!environment)
        return std::make_unique<empty_builder>();
    const int32_t form_visibility = cloning_ ? visibility_hidden : visibility_shown;
    // Each press posts a fresh copy of the message, because post takes an rvalue and the same
    // button can be pressed more than once.
    auto poster = [post](clone_page_message message) {
        return [post, message] {
            if (post)
                post(clone_page_message(message));
        };
    };

    auto title = std::make_unique<label_builder>("Clone Repository");
    title->theme_class = "subtitle_label_control";

    auto url_input = input<clone_messages::url_edited>(environment, url_, true, post, form_visibility);
    // Unlike the other two fields, this one is given an empty text and no syncing:
    // repository_name_ is filled from its edits and not written back to it.
    auto name_input =
        input<clone_messages::name_edited>(environment, std::string(), false, post, form_visibility);
    // Shows the name that effective_name falls back to while none is typed.
    name_input->set_placeholder(repository_name_from_url(url_));
    // On this platform the internal path is the one the user reads and types.
    auto destination_input =
        input<clone_messages::destination_edited>(environment, destination_, true, post, form_visibility);
    // Previews the target folder: with destination "/src" and name "lib" the field draws "/lib"
    // after the text. An empty destination gets no preview, as start would refuse it.
    if (!destination_.empty())
        destination_input->suffix = effective_name();

    auto browse = std::make_unique<button_builder>("...", poster(clone_messages::browse_destination{}));
    browse->tool_tip = "Select folder";

    auto destination_row = std::make_unique<grid_container_builder>(1, 2);
    destination_row->column_spacing = destination_row->row_spacing = 8;
    destination_row->horizontal_margin = destination_row->vertical_margin = 0;
    destination_row->column_weights[0] = 1;
    destination_row->add(std::make_unique<wrap_with_text_entry_builder>(std::move(destination_input)), 0, 0,
                         4);
    destination_row->add(std::move(browse), 0, 1, 4);

    auto form = std::make_unique<grid_container_builder>(3, 2);
    form->column_spacing = form->row_spacing = 8;
    form->horizontal_margin = 0;
    form->vertical_margin = 8;
    form->column_weights[1] = 1;
    // Row 0, column 1 is the source field, so focus entering the form lands there.
    form->focus_row = 0;
    form->focus_column = 1;
    form->visibility = form_visibility;
    form->add(labelled("Source URL", "E.g. https://example.com/team/project.git"), 0, 0, 4);
    form->add(std::make_unique<wrap_with_text_entry_builder>(std::move(url_input)), 0, 1, 4);
    form->add(labelled("Repository Name", "Root folder name of the repository"), 1, 0, 4);
    form->add(std::make_unique<wrap_with_text_entry_builder>(std::move(name_input)), 1, 1, 4);
    form->add(labelled("Destination Path", "Full path to store the repository"), 2, 0, 4);
    form->add(std::move(destination_row), 2, 1, 4);

    auto progress = std::make_unique<linear_container_builder>(linear_container_control::column);
    progress->theme_class = "clone_progress_container";
    progress->fill_cross = 1;
    // The container is built even when idle, just without children, so the overlay builder below
    // has both its parts in either state.
    if (cloning_) {
        auto bar = std::make_unique<progress_bar_builder>(float(progress_));
        bar->theme_class = "clone_progress_bar";
        progress->add_centred(std::move(bar));
        progress->add_centred(std::make_unique<label_builder>(progress_text_));
    }

    const bool has_scheme = url_.find("://") != std::string::npos && url_.size() >= 3 &&
                            url_.compare(url_.size() - 3, 3, "://") != 0;
    // Posts the same messages as the "clone" command, so button and command follow the same path
    // through update.
    auto action = std::make_unique<button_builder>(
        cloning_ ? "Cancel" : "Clone", poster(cloning_ ? clone_page_message{clone_messages::cancel{}}
                                                       : clone_page_message{clone_messages::start{}}));
    action->theme_class = "button_control";
    action->keep_out_attributes = theme_attribute::dark | theme_attribute::highlighted;
    action->add_attributes = theme_attribute::dark | (has_scheme ? theme_attribute::highlighted : 0);
    auto aligned = std::make_unique<aligned_container_builder>(std::move(action));
    aligned->alignment = alignment_flags::centre | alignment_flags::right;

    auto area = std::make_unique<linear_container_builder>(linear_container_control::column);
    area->theme_class = "clone_area";
    area->fill_cross = 1;
    // Index 1 is the form with its overlay, the second child added below; the title at index 0
    // takes no focus.
    area->focus_index = 1;
    area->add(std::move(title));
    area->add(std::make_unique<clone_progress_overlay_builder>(std::move(form), std::move(progress)));
    area->add(std::move(aligned));

    auto navigation = std::make_unique<tab_navigation_builder>(std::move(area));
    auto variables =
        std::make_unique<context_variable_builder>(std::move(navigation), [](context_variable_map&) {});
    // Answers only rules about "clone_page", with the value true, so command rules can tell that
    // this form is the context.
    variables->answer_context = [](const context_rule& rule) {
        return rule.key == "clone_page" && context_rule_holds(rule, value(true));
    };
    // The callback holds a plain pointer, so the page must outlive the built controls. In return,
    // the list reflects cloning_ at the moment it is requested and not at render time.
    const clone_page* self = this;
    return std::make_unique<command_container_builder>(
        std::move(variables),
        [self, post](std::vector<std::unique_ptr<command>>* list) { self->create_commands(post, list); });
}

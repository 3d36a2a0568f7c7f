// The tool bar's information area, rebuilt from the page's command history and upstream state.
#include "corvane/page_render/toolbar/info_area.h"

#include "core/text/progress_percent.h"
#include "core/text/wrap_text.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/operations/commands/git_command_text.h"
#include "corvane/page_render/toolbar/command_status_texts.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/builders/lazy/lazy_container_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <algorithm>
#include <cstdint>

namespace {

// Turns the newest command record and the upstream counts into the tool bar's middle area.
// render_info_area chooses one of three status lines: a failed command, a running one with its
// cancel button and perhaps a progress bar, or the branch text. The helpers before it make the
// failed line, the output button and the diverged button, and clicks leave as posted page
// messages. Commands are appended to the history, so its last entry is the newest, and an empty
// history gives null. The output callbacks keep a plain pointer to the history state, which must
// outlive them.
const command_record* last_command(const browse_command_history_state& page) {
    return page.command_history.empty() ? nullptr : &page.command_history[page.command_history.size() - 1];
}

// The popup's key: the command's id, as the info area compares keys by address.
const void* popup_key(uint64_t id) {
    // The number itself becomes the pointer value, so the result points at no object and must not
    // be dereferenced. An id of 0 would give null, which render_info_area uses for "no popup".
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(id));
}

// Counted in bytes, not characters, and without the ellipsis that is added after a cut.
constexpr size_t failed_line_command_bytes = 60;

// The failed command on one short line: a commit's whole message would widen the info area until
// the tool bar's middle group had no room left and vanished. The whole text stays in the history.
std::string failed_line_command_text(const std::string& command) {
    // Without a newline find gives npos, and substr then takes the whole string.
    std::string text = command.substr(0, command.find('\n'));
    // Dropping later lines counts as a cut even when the first line is short: "a\nb" is shown as
    // "a" with an ellipsis.
    bool cut = text.size() < command.size();
    if (text.size() > failed_line_command_bytes) {
        // text[end] is the first byte to be dropped. If a three-byte character starts at byte 59,
        // bytes 60 and 61 are continuation bytes, so end steps back to 59 and the whole character
        // goes.
        size_t end = failed_line_command_bytes;
        // Not inside a UTF-8 sequence.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
        cut = true;
    }
    return cut ? text + "\u2026" : text;
}

std::unique_ptr<control_builder> make_failed_line(const command_record& command) {
    auto line = std::make_unique<linear_container_builder>(linear_container_control::row);
    line->theme_class = "info_area_line";
    auto failed = std::make_unique<label_with_border_builder>("failed:");
    failed->lowered = 1;
    failed->theme_class = "failed_label";
    line->add_centred(std::move(failed));
    auto text =
        std::make_unique<label_builder>(failed_line_command_text(format_git_command(command.command)));
    // The tool tip takes the uncut text, so what the label leaves out can still be read here.
    text->tool_tip = format_git_command(command.command);
    line->add_centred(std::move(text));
    return line;
}

std::unique_ptr<button_builder> make_output_button(const command_record* last, const browse_page_post& post) {
    auto button = std::make_unique<button_builder>(
        std::string(), [post] { post(browse_messages::show_git_command_history{}); });
    button->command_name = "show_git_command_history";
    // Has to come before the switch, which reads last's status.
    if (!last) {
        button->theme_class = "git_output_button none";
        button->tool_tip = "Show Git Output";
        return button;
    }
    // There is no default, so a new command_status value needs its own case; without one the
    // button keeps the class and tool tip its builder started with.
    switch (last->status) {
    case command_status::running:
        button->theme_class = "git_output_button running";
        button->tool_tip = "Show Git Output\nStatus: Running";
        break;
    case command_status::succeeded:
        button->theme_class = "git_output_button succeeded";
        button->tool_tip = "Show Git Output\nStatus: Success";
        break;
    case command_status::failed:
        button->theme_class = "git_output_button failed";
        button->tool_tip = "Show Git Output\nStatus: Failed";
        break;
    case command_status::cancelled:
        button->theme_class = "git_output_button cancelled";
        button->tool_tip = "Show Git Output\nStatus: Cancelled";
        break;
    }
    return button;
}

std::unique_ptr<button_builder> make_diverged_button(const browse_repository_state& repository,
                                                     const browse_refs_state& refs,
                                                     const browse_navigation_state& navigation,
                                                     const browse_page_post& post) {
    const branch_upstream_counts& upstream = refs.upstream_status;
    // Diverged means commits on both sides: 2 ahead and 0 behind gives no button, 2 ahead and 3
    // behind gives one. Callers must accept the null.
    if (upstream.ahead == 0 || upstream.behind == 0)
        return nullptr;
    auto button = std::make_unique<button_builder>(
        std::string(), [post] { post(browse_messages::toggle_diverged_banner{}); });
    button->command_name = "toggle_diverged_banner";
    if (navigation.diverged_banner_visible) {
        button->theme_class = "toggle_diverged_banner_button hide";
        button->tool_tip = "Hide the diverged banner";
    } else {
        const std::string branch = ostrel::parse_ref(substring(repository.head_ref.target)).name.to_string();
        button->theme_class = "toggle_diverged_banner_button show";
        button->tool_tip = branch + " has diverged from " + upstream.upstream + "\nClick to resolve";
    }
    return button;
}

// Decides whether a success opens the output popup. Applying or reverting a hunk does so
// regardless of the setting; other commands do so only when always_show_command_status is on.
bool reports_success(const browse_command_history_state& page, const command_record& command) {
    return page.always_show_command_status || command.command.kind() == git_command_kind::cherry_pick_hunk ||
           command.command.kind() == git_command_kind::revert_hunk;
}

} // namespace

std::unique_ptr<info_area_builder> render_info_area(info_area_reads page, const repo_client_context& client,
                                                    const browse_page_post& post) {
    const browse_command_history_state& commands = page.command_history();
    const command_record* last = last_command(commands);
    std::unique_ptr<control_builder> status;
    std::unique_ptr<control_builder> progress;
    std::unique_ptr<button_builder> cancel;
    const void* popup = nullptr;
    // 0 stands for "nothing is running". The cancel button's visibility and the delay of the line
    // both hang on it, so a running command needs a nonzero id.
    uint64_t running_key = 0;

    // A failure that was dismissed, or whose summary is empty, falls through to the branch text.
    if (commands.command_status_visible && last && last->status == command_status::failed &&
        !command_failure_summary(*last).empty()) {
        status = make_failed_line(*last);
        popup = popup_key(last->id);
    } else if (last && last->status == command_status::running) {
        // Copied for the click callback, so a late click still names this command even if a newer
        // one has joined the history.
        const uint64_t id = last->id;
        status = std::make_unique<label_builder>(command_activity_text(last->command) + "\u2026");
        cancel = std::make_unique<button_builder>(
            std::string(), [post, id] { post(browse_messages::cancel_git_command{id}); });
        cancel->tool_tip = "Cancel";
        int percent = 0;
        // Output without a percentage leaves progress null. The cap turns 100 into 0.99, so the
        // bar is not full while the command is still running.
        if (parse_progress_percent(substring(last->output), percent))
            progress =
                std::make_unique<progress_bar_builder>(static_cast<float>(std::min(percent, 99)) / 100.0f);
        running_key = id;
    } else {
        // page converts to whichever part of the page the parameter asks for, hence the same
        // argument twice.
        branch_status_text branch = describe_branch_status(page, page);
        auto label = std::make_unique<label_builder>(std::move(branch.label));
        label->tool_tip = std::move(branch.tool_tip);
        status = std::move(label);
        // A success keeps the branch text as its line and adds only the popup.
        if (commands.command_status_visible && last && last->status == command_status::succeeded &&
            reports_success(commands, *last))
            popup = popup_key(last->id);
    }
    // The icon label is given a button in every case; outside a running command it does nothing
    // and show_cancel is false.
    if (!cancel)
        cancel = std::make_unique<button_builder>(std::string(), [] {});
    cancel->theme_class = "icon_cancel";
    const bool show_cancel = running_key != 0;
    auto line = std::make_unique<icon_label_builder>(std::move(cancel), std::move(status), show_cancel);
    // The first argument is true when nothing runs, so the delay concerns only a running command's
    // line. The id as key tells one running command from the next.
    auto lazy = std::make_unique<lazy_container_builder<uint64_t>>(
        running_key == 0, running_line_delay_ms, client.timers, std::move(line), running_key);

    // The text environment's window factory is preferred, and the client's own is used when the
    // tab has no text services.
    window_factory* windows = client.text_environment ? client.text_environment->windows : client.windows;
    auto area = std::make_unique<info_area_builder>(windows, client.timers, std::move(lazy),
                                                    std::move(progress), make_output_button(last, post),
                                                    make_diverged_button(page, page, page, post));
    area->theme_class = "info_area";
    const browse_command_history_state* model = &commands;
    // Looks the newest record up on each call instead of capturing last, so the class follows
    // commands added after this render. An empty history counts as success.
    area->output_class = [model]() -> const char* {
        const command_record* newest = last_command(*model);
        return newest && newest->status == command_status::failed ? "error_output" : "success_output";
    };
    area->output_text = [model]() -> std::string {
        const command_record* newest = last_command(*model);
        return newest ? wrap_text(substring(command_failure_summary(*newest)), 120) : std::string();
    };
    area->on_output_closed = [post] { post(browse_messages::hide_command_status{}); };
    // Still null for a running command, for a dismissed or unreported result and for an empty
    // history.
    area->popup_command = popup;
    // Pressing the area offers the branch checkout whichever of the three lines is showing.
    area->on_pressed = [post] {
        post(browse_messages::show_command_palette{"checkout_branch", value::object{}, {}});
    };
    return area;
}

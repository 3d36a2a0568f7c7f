// The commit dialog's render: its state, buttons, message box and file sections.
#include "corvane/views/commit_dialog/commit_dialog.h"

#include "core/text/utf8_decode.h"
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/views/commit/commit_message_view.h"
#include "corvane/views/commit_dialog/commit_message_container.h"
#include "ostrel/objects/commit_parser.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/hazard_button.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/builders/layout/delayed_resize_container.h"
#include "ui/builders/lists/list_builder.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/controls/containers/linear_container_control.h"

#include <cstdio>
#include <utility>

namespace {

namespace m = browse_messages;

// The dialog's content is made anew for another file, or another path at the file's place.
struct dialog_key {
    // A different path under the same section and index makes the keys unequal, even though the
    // selection itself has not moved.
    file_selection_target file;
    std::string path;

    bool operator==(const dialog_key&) const = default;
};

size_t key_hash(const dialog_key& key) {
    // The hash uses the same fields as the comparison, so equal keys hash alike. An index of -1
    // becomes a very large number here, which does no harm in a hash.
    return combine_key_hashes(
        std::hash<std::string>{}(key.path),
        combine_key_hashes(static_cast<size_t>(key.file.section), static_cast<size_t>(key.file.index)));
}

// Swaps the two sides of each range, which turns a change into its reverse: {10, 12, 10, 15}
// becomes {10, 15, 10, 12}. Unstage and discard are built on this.
std::vector<diff_line_bounds> exchanged(const std::vector<diff_line_bounds>& bounds) {
    std::vector<diff_line_bounds> out;
    out.reserve(bounds.size());
    for (const diff_line_bounds& b : bounds)
        out.push_back({b.second_begin, b.second_end, b.first_begin, b.first_end});
    return out;
}

// The many text must hold exactly one %zu, as it is used as the format. A count of 0 would also
// take it, so callers deal with 0 first. Results are cut at 95 characters.
std::string counted(const char* one, const char* many, size_t n) {
    if (n == 1)
        return one;
    char text[96];
    std::snprintf(text, sizeof text, many, n);
    return text;
}

std::string commit_caption(const commit_dialog_inputs& in) {
    const size_t n = in.staged_files->size();
    // A merge with nothing staged gets a caption of its own, apart from "Nothing to commit". Only
    // staged files are counted in either case.
    if (in.merging)
        return n == 0 ? "Commit merge with no changes"
                      : counted("Commit merge with 1 file changed", "Commit merge with %zu files changed", n);
    return n == 0 ? "Nothing to commit" : counted("Commit 1 file", "Commit %zu files", n);
}

std::unique_ptr<control_builder> author_line(const commit_dialog_inputs& in) {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    // With a message present the line shows the selection description; with none it shows the
    // identity as a link that opens the user details.
    if (!in.commit_message.empty()) {
        auto label = std::make_unique<label_builder>(in.selection_description);
        label->theme_class = "label_control commit_author";
        row->add(std::make_unique<basic_container_builder>(std::move(label)));
    } else {
        std::string text;
        // An unset email and an empty one differ: unset asks for the details, while empty is shown
        // as "Ann <no email>".
        if (in.user_name.empty() || !in.user_email)
            text = "Click here to set user details";
        else if (in.user_email->empty())
            text = in.user_name + " <no email>";
        else
            text = in.user_name + " <" + *in.user_email + ">";
        auto link = std::make_unique<link_label_builder>(
            std::move(text), [post = in.context.post] { post_message(post, m::edit_git_user{}); });
        link->theme_class = "label_control commit_author";
        row->add(std::move(link));
    }
    auto box = std::make_unique<themed_container_builder>(std::move(row));
    box->theme_class = "commit_author_container";
    return box;
}

// An empty caption in b means the button is left out, so choose_commit_dialog_buttons() alone
// decides which of abort, continue and commit appear after the author line.
std::unique_ptr<control_builder> buttons_row(const commit_dialog_inputs& in, commit_dialog_buttons& b) {
    const browse_page_post& post = in.context.post;
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = "commit_buttons";
    row->add_expanding_centred(author_line(in));
    if (!b.abort_caption.empty()) {
        // The command is captured by copy because b belongs to the render and is gone by the time
        // the button is pressed.
        auto abort = std::make_unique<hazard_button_builder>(
            in.context.environment ? in.context.environment->windows : nullptr, in.context.timers,
            b.abort_caption, [post, command = b.abort_command] { post_command(post, git_command(command)); });
        abort->theme_class = "button_control commit_button";
        abort->tool_tip = b.abort_tool_tip;
        row->add(std::move(abort));
    }
    if (!b.continue_caption.empty()) {
        // The action may be empty, as in state D, where the caption tells the user what to do and
        // there is nothing to run.
        auto next = std::make_unique<button_builder>(b.continue_caption, b.continue_action);
        next->theme_class = "button_control commit_button";
        next->tool_tip = b.continue_tool_tip;
        next->command_name = b.continue_command_name;
        row->add(std::move(next));
    }
    if (!b.commit_caption.empty()) {
        auto commit = [post] { post_message(post, m::commit{}); };
        if (!b.split_commit) {
            auto button = std::make_unique<button_builder>(b.commit_caption, commit);
            button->theme_class = "button_control commit_button";
            row->add(std::move(button));
        } else {
            auto main = std::make_unique<button_builder>(b.commit_caption, commit);
            // The same command name is given to the continue button of a revert, which also
            // commits.
            main->command_name = "commit {\"mode\": \"commit\"}";
            auto options = std::make_unique<dropdown_menu_icon_button_builder>(
                in.context.menus, "icon_options_dropdown", "Advanced options…",
                "Advanced Commit.velvane-menu", nullptr);
            auto split = std::make_unique<split_button_builder>(std::move(main), std::move(options));
            split->theme_class = "split_commit_button";
            row->add(std::move(split));
        }
    }
    return row;
}

std::unique_ptr<control_builder> message_area(const commit_dialog_inputs& in) {
    // The text control cannot be built without an environment. The null result is also what the
    // message container receives when no message box is wanted.
    if (!in.context.environment)
        return nullptr;
    // Held by value, since the callbacks below each capture it and run after the inputs have gone.
    const browse_page_post post = in.context.post;
    dropdown_entries items;
    // Walked backwards, so the last message stored heads the list. Each entry pairs the whole
    // message with its shortened label.
    for (auto it = in.previous_commit_messages.rbegin(); it != in.previous_commit_messages.rend(); ++it)
        items.emplace_back(*it, previous_message_label(*it));

    auto text = std::make_unique<commit_message_builder>(in.context.environment, in.commit_message);
    text->on_navigate = [post](const std::string& commit) {
        post_message(post, m::navigate_to_commit_text{commit});
    };
    text->placeholder =
        in.empty_message_warning ? "Please enter a message here before committing" : "Commit Message";
    text->settings_file = "Commit Message.velvane-settings";
    text->second_settings_file = "Commit Message - Theme.velvane-settings";
    text->sync_text = true;
    // The flag is false for text typed in the field and true for a message picked from the history
    // below, so the receiver can tell the two apart.
    text->on_modified = [post](const std::string& t) { post_message(post, m::set_commit_message{t, false}); };
    text->on_selection_changed = [post](const std::string& d) {
        post_message(post, m::set_commit_message_status{d});
    };

    auto history = std::make_unique<dropdown_list_button_builder>(
        std::string(), std::move(items), [post](const char* message) {
            post_message(post, m::set_commit_message{message, true});
        });
    history->tool_tip = "Use previous commit message";
    history->theme_class = "recent_commit_messages icon_options_dropdown";
    history->command_name = "show_commit_message_history";
    auto corner = std::make_unique<linear_container_builder>(linear_container_control::column);
    corner->theme_class = "recent_commit_messages_dropdown_container";
    corner->add(std::move(history));

    auto area = std::make_unique<scroll_area_builder>(std::move(text));
    area->right_part = std::move(corner);
    return area;
}

template <class entry>
const entry* record_at(const std::vector<entry>& records, int32_t index) {
    // Gives null for an index outside the list: -1, or 3 in a list of 3. The pointer refers into
    // the vector and lasts only while that is unchanged.
    return index >= 0 && size_t(index) < records.size() ? &records[size_t(index)] : nullptr;
}

std::string selected_path(const commit_dialog_inputs& in) {
    const file_selection_target& s = in.selected_file;
    // A negative index selects a whole section and not one file, so there is no path to give.
    if (s.index < 0)
        return {};
    switch (s.section) {
    case section_unmerged:
        if (const auto* e = record_at(*in.unmerged_files, s.index))
            return e->path;
        break;
    case section_modified:
        if (const auto* e = record_at(*in.modified_files, s.index))
            return e->path;
        break;
    case section_untracked:
        if (const auto* e = record_at(*in.untracked_files, s.index))
            return e->path;
        break;
    case section_staged:
        if (const auto* e = record_at(*in.staged_files, s.index))
            return staged_row_path(*e);
        break;
    case section_none:
    case section_commit_changes:
    case section_commit_tree:
        break; // not a file of the dialog
    }
    return {};
}

// The one selected file's row, made on demand from a copy of the inputs.
std::unique_ptr<control_builder> single_file_row(const std::shared_ptr<const commit_dialog_inputs>& in) {
    const file_selection_target& s = in->selected_file;
    // The selected index counts rows of the section's tree, and the row's item then gives the
    // place in the file list. With rows folder (-1), a (0) and b (1), index 2 leads to file 1. The
    // last arm stands for staged files because the caller passes only sections 1 to 4.
    const std::vector<file_tree_entry>* tree = s.section == section_unmerged    ? in->unmerged_tree
                                               : s.section == section_modified  ? in->modified_tree
                                               : s.section == section_untracked ? in->untracked_tree
                                                                                : in->staged_tree;
    const file_tree_entry* row = record_at(*tree, s.index);
    // The index may have outlived its row, or the row may carry no file. An empty control takes
    // its place, as the list still expects one.
    if (!row || row->item < 0)
        return std::make_unique<noop_control_builder>();
    // A copy, so that the overrides below touch this row alone. The file is reported as open
    // whatever its state elsewhere, and with no disclosure button it cannot be closed.
    working_rows_context context = in->context;
    context.is_file_collapsed = [](const std::string&, bool) { return false; };
    // The copy outlives the render whose changes the function reads.
    context.changes = nullptr;
    const working_row_callbacks callbacks = make_commit_dialog_callbacks(context.post);
    const disclosure_button_style style = disclosure_button_style::none;
    switch (s.section) {
    case section_unmerged:
        if (const auto* e = record_at(*in->unmerged_files, row->item))
            return render_unmerged_file(*e, callbacks, style, context);
        break;
    case section_modified:
        if (const auto* e = record_at(*in->modified_files, row->item))
            return render_modified_file(*e, callbacks, style, context);
        break;
    case section_untracked:
        if (const auto* e = record_at(*in->untracked_files, row->item))
            return render_untracked_file(*e, make_recent_file_test(in->now), callbacks, style, false,
                                         context);
        break;
    case section_staged:
        if (const auto* e = record_at(*in->staged_files, row->item))
            return render_staged_file(*e, callbacks, style, context);
        break;
    case section_none:
    case section_commit_changes:
    case section_commit_tree:
        break; // not a file of the dialog
    }
    return std::make_unique<noop_control_builder>();
}

std::unique_ptr<control_builder> staged_or_nothing(const commit_dialog_inputs& in, bool too_many,
                                                   const working_row_callbacks& callbacks) {
    // An empty control is returned and not null, so the staged part keeps its place as the
    // column's second child and focus_index stays right.
    if (in.staged_files->empty())
        return std::make_unique<noop_control_builder>();
    return render_staged_files_section(
        *in.staged_files, disclosure_button_style::toggle, callbacks, too_many,
        [](bool) { return std::string("Staged Files"); }, in.context);
}

// Builds one of three views: a whole section, a single file, or the summary of working and staged
// files when no file section is selected.
std::unique_ptr<control_builder> file_sections(const commit_dialog_inputs& in) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    const working_row_callbacks callbacks = make_commit_dialog_callbacks(in.context.post);
    const recent_file_test recent = make_recent_file_test(in.now);
    const int32_t s = in.selected_file.section;
    const disclosure_button_style style = disclosure_button_style::toggle;
    // The range test relies on the four file sections being numbered 1 to 4. A negative index
    // within them means the whole section.
    if (s >= 1 && s <= 4 && in.selected_file.index < 0) {
        // Unmerged files get no callback but the one that expands context, so their hunks cannot
        // be staged, unstaged or discarded from this view.
        if (s == section_unmerged)
            column->add(render_unmerged_files_section(
                *in.unmerged_files, style, {nullptr, nullptr, nullptr, nullptr, callbacks.hunk_context},
                in.context));
        else if (s == section_modified && !in.modified_files->empty())
            column->add(render_modified_files_section(*in.modified_files, style, callbacks, in.context));
        else if (s == section_untracked && !in.untracked_files->empty())
            column->add(render_untracked_files_section(*in.untracked_files, callbacks, recent, in.context));
        else if (s == section_staged && !in.staged_files->empty())
            column->add(render_staged_files_section(
                *in.staged_files, style, callbacks, in.staged_files->size() > many_section_files,
                [](bool open) { return std::string(open ? "Collapse All" : "Expand All"); }, in.context));
    } else if (s >= 1 && s <= 4) {
        // The list asks for its row after this function may have returned, so it needs inputs of
        // its own. Sharing them keeps copies of the row function cheap.
        auto copy = std::make_shared<const commit_dialog_inputs>(in);
        column->add(std::make_unique<list_builder>(
            1, [copy](uint64_t) { return single_file_row(copy); }, row_change_list{}, true));
    } else {
        // One long section is enough to set this for all of them. Untracked files are not counted,
        // and exactly many_section_files is still within the limit.
        const bool too_many = in.unmerged_files->size() > many_section_files ||
                              in.modified_files->size() > many_section_files ||
                              in.staged_files->size() > many_section_files;
        if (in.unmerged_files->empty() && in.modified_files->empty() && in.untracked_files->empty()) {
            // The empty container stands where the working section would be, so the column has the
            // same shape in both branches; the focus goes to child 1, the staged files.
            column->add(std::make_unique<delayed_resize_container_builder>(
                std::make_unique<noop_control_builder>(), in.resize_enabled));
            column->add(staged_or_nothing(in, too_many, callbacks));
            column->focus_index = 1;
        } else {
            column->focus_index = 0;
            std::unique_ptr<control_builder> working = render_working_directory_section(
                *in.modified_files, *in.untracked_files, *in.unmerged_files, style, callbacks,
                in.untracked_expanded, too_many, recent, in.context);
            // The separator is drawn only between two parts that are both present, and is dropped
            // when a section is too long.
            if (!in.staged_files->empty() && !too_many) {
                auto stack = std::make_unique<linear_container_builder>(linear_container_control::column);
                stack->add(std::move(working));
                auto separator = std::make_unique<linear_container_builder>(linear_container_control::column);
                separator->theme_class = "separator_container";
                separator->add_centred(std::make_unique<icon_builder>("separator", std::string()));
                stack->add(std::move(separator));
                working = std::move(stack);
            }
            // Only the working part is wrapped; the staged part below it moves with the wrapper's
            // size.
            column->add(
                std::make_unique<delayed_resize_container_builder>(std::move(working), in.resize_enabled));
            column->add(staged_or_nothing(in, too_many, callbacks));
        }
    }
    // Until the status is loaded the lists may be empty for want of data, so the end mark is held
    // back.
    if (in.status_loaded) {
        auto end = std::make_unique<linear_container_builder>(linear_container_control::column);
        end->theme_class = "terminator_container";
        column->add(std::move(end));
    }
    return column;
}

} // namespace

// Shortens the first line to 32 characters without splitting a UTF-8 sequence. Forty ASCII letters
// give the first 32 and an ellipsis, while 32 two-byte letters, 64 bytes in all, come back whole.
std::string previous_message_label(const std::string& message) {
    const substring line = ostrel::first_line(substring(message));
    const char* begin = line.begin;
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    // cut is a byte offset just past the last whole character, and complete counts characters; the
    // two drift apart once a character takes more than one byte.
    size_t cut = 0;
    size_t complete = 0;
    const size_t length = size_t(line.end - begin);
    size_t i = 0;
    for (; i < length; ++i) {
        // Tested before the next byte is read, so a line of exactly 32 characters leaves the loop
        // by its length, with cut equal to it and no ellipsis.
        if (complete == 32)
            break;
        const uint32_t s = utf8_decode_step(state, code_point, uint8_t(begin[i]));
        // Decoding ends at a malformed byte and the label keeps what came before it: "ab", a bad
        // byte and "cd" give "ab" and an ellipsis. A sequence broken off at the end of the line is
        // dropped in the same way.
        if (s == utf8_reject)
            break;
        if (s == utf8_accept) {
            ++complete;
            cut = i + 1;
        }
    }
    // This also covers an empty line, where both are 0 and the label is empty.
    if (cut >= length)
        return std::string(begin, length);
    return std::string(begin, cut) + "…";
}

// The first case that holds wins: rebase, unmerged files, revert, cherry pick, then an ordinary
// commit. A merge has no state of its own; it falls into D while files are unmerged and into G
// afterwards.
commit_dialog_buttons choose_commit_dialog_buttons(const commit_dialog_inputs& in) {
    commit_dialog_buttons b;
    const browse_page_post post = in.context.post;
    const bool staged = !in.staged_files->empty();
    const bool unmerged = !in.unmerged_files->empty();
    const std::string caption = commit_caption(in);
    if (in.rebasing) {
        // A is a rebase that has not stopped for an edit; once stopped, B has unmerged files and C
        // has none. Only A hides the message box.
        b.state = !in.rebase_stopped_for_edit ? 'A' : unmerged ? 'B' : 'C';
        b.message_box = b.state != 'A';
        b.continue_caption = b.state == 'A' && !staged ? "Continue rebase (skip)" : "Continue rebase";
        // The same condition as the "(skip)" caption above, so caption, tool tip and command
        // agree. A rebase stopped for an edit continues even with nothing staged.
        const bool skip = !staged && !in.rebase_stopped_for_edit;
        b.continue_tool_tip = skip ? "Runs \"git rebase --skip\"" : "Runs \"git rebase --continue\"";
        const git_command next =
            skip ? git_command{rebase_skip_payload{}} : git_command{rebase_continue_payload{}};
        // Each press sends a fresh copy of the command, so the captured one is still whole for
        // another press.
        b.continue_action = [post, next] { post_command(post, git_command(next)); };
        if (b.state == 'B')
            b.commit_caption = "Stage all unmerged files to continue";
        else if (b.state == 'C')
            b.commit_caption = caption;
    } else if (unmerged) {
        // An instruction and not an action: continue_action stays empty, and so does
        // commit_caption, which leaves no commit button.
        b.state = 'D';
        b.continue_caption = "Stage all unmerged files to continue";
    } else if (in.reverting) {
        b.state = 'E';
        b.continue_caption = staged ? "Complete revert" : "Nothing to commit";
        // With nothing staged the caption only reports the fact, and the button gets neither an
        // action nor a tool tip.
        if (staged) {
            b.continue_tool_tip = "Runs \"git commit\"";
            b.continue_command_name = "commit {\"mode\": \"commit\"}";
            b.continue_action = [post] { post_message(post, m::commit{}); };
        }
    } else if (in.cherry_picking) {
        b.state = 'F';
        b.continue_caption = staged ? "Continue cherry pick" : "Nothing to commit";
        if (staged) {
            b.continue_tool_tip = "Runs \"git cherry-pick --continue\"";
            b.continue_action = [post] { post_command(post, {cherry_pick_continue_payload{}}); };
        }
    } else {
        b.state = 'G';
        b.commit_caption = caption;
    }
    // The options menu needs something that can be committed now. State B fails on its unmerged
    // files, and a merge without changes fails on the staged test, so both get a plain button.
    b.split_commit = !b.commit_caption.empty() && staged && !unmerged;

    // Chosen apart from the state letter, so an operation can still be aborted in state D, where
    // its own continue button gives way to the one about unmerged files.
    if (in.rebasing) {
        b.abort_caption = "Abort rebase";
        b.abort_tool_tip = "Runs \"git rebase --abort\"";
        b.abort_command = {rebase_abort_payload{}};
    } else if (in.merging) {
        b.abort_caption = "Abort merge";
        b.abort_tool_tip = "Runs \"git merge --abort\"";
        b.abort_command = {merge_abort_payload{}};
    } else if (in.cherry_picking) {
        b.abort_caption = "Abort cherry pick";
        b.abort_tool_tip = "Runs \"git cherry-pick --abort\"";
        b.abort_command = {cherry_pick_abort_payload{}};
    } else if (in.reverting) {
        b.abort_caption = "Abort revert";
        b.abort_tool_tip = "Runs \"git revert --abort\"";
        b.abort_command = {revert_abort_payload{}};
    }
    return b;
}

// The callbacks are kept by rows that outlive this call, so each holds its own copy of post.
working_row_callbacks make_commit_dialog_callbacks(const browse_page_post& post) {
    working_row_callbacks c;
    c.stage = [post](const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                     resize_delay_action) {
        post_command(post, {stage_hunk_payload{key, bounds}});
    };
    c.unstage = [post](const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                       resize_delay_action action) {
        // The request to stop resizing goes out before the command that changes the sections, so
        // it is not queued behind that change. Other kinds of action leave resizing as it is.
        if (action == resize_delay_action::plain_click)
            post_message(post, m::set_resize_commit_sections{false, std::nullopt});
        // Unstaging is staging the reverse: the payload is the one used by stage, with the two
        // sides of each range exchanged.
        post_command(post, {stage_hunk_payload{key, exchanged(bounds)}});
    };
    c.discard = [post](const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                       prompt_message_type type) {
        git_command command{discard_hunk_payload{key, exchanged(bounds)}};
        // The caller chooses whether to ask: none runs the discard at once, and other types send
        // it inside a confirmation that names the file.
        if (type == prompt_message_type::none) {
            post_command(post, std::move(command));
            return;
        }
        // Only hunk has wording of its own; a type other than hunk or none is described as
        // selected lines.
        const char* what =
            type == prompt_message_type::hunk ? "selected hunk changes to " : "selected line changes to ";
        post_message(post, m::confirm_git_command{std::string("Discard ") + what + key.path() + "?",
                                                  "Confirm Discard", "Discard", std::move(command)});
    };
    c.set_file_mode = [post](const ostrel::object_id& id, file_mode_kind mode, const std::string& path,
                             resize_delay_action action) {
        if (action == resize_delay_action::plain_click)
            post_message(post, m::set_resize_commit_sections{false, std::nullopt});
        post_command(post, {file_mode_payload{id, file_mode_change_to(mode), path}});
    };
    c.hunk_context = [post](const file_diff_key& key, uint64_t hunk, int32_t lines, bool above) {
        post_message(post, m::expand_hunk_context{key, int64_t(hunk), lines, above});
    };
    return c;
}

recent_file_test make_recent_file_test(int64_t now) {
    return [now](const ostrel::working_diff_entry& e) {
        // Both times must be in the same unit. A now of 0 or less makes no file recent, and a file
        // stamped later than now counts as recent because the difference is negative.
        return now > 0 && now - e.mtime < int64_t(86'400'000'000'000);
    };
}

std::unique_ptr<control_builder> render_commit_dialog(const commit_dialog_inputs& in) {
    // Chosen first, because the message box and the button row both depend on it and must show the
    // same state.
    commit_dialog_buttons b = choose_commit_dialog_buttons(in);
    auto message = std::make_unique<commit_message_container_builder>(
        b.message_box ? message_area(in) : nullptr, buttons_row(in, b), in.message_at_top ? 0 : 1);

    auto scrollable = std::make_unique<scrollable_container_builder>(file_sections(in));
    auto anchor = std::make_unique<linear_container_builder>(linear_container_control::column);
    anchor->theme_class = "terminator_container";
    scrollable->provider = std::move(anchor);
    auto area = std::make_unique<scroll_area_builder>(std::move(scrollable));
    area->stick_to_bottom = 0;
    auto capped = std::make_unique<max_size_container_builder>(std::move(message), vec2{1.0, 0.5});
    // The message goes into a part of the scroll area and not into the column of files, so its
    // place can change without touching the file sections.
    if (in.message_at_top)
        area->top_part = std::move(capped);
    else
        area->bottom_part = std::move(capped);

    auto themed = std::make_unique<themed_container_builder>(std::move(area));
    themed->theme_class =
        in.selected_file.section != 0 ? "commit_dialog_section_container" : "commit_dialog_summary_container";
    // The key ties the content to the selection: a render with an equal key can update the
    // existing controls, and a different one makes them anew.
    return with_key(dialog_key{in.selected_file, selected_path(in)}, std::move(themed));
}

// The flags are set independently and several may hold at once; choose_commit_dialog_buttons()
// settles which comes first.
void set_operation_flags(commit_dialog_inputs& inputs, const ostrel::operation_state& operation) {
    inputs.merging = !operation.merge_head_ids.empty();
    // An id of all zeros means that no such operation is under way.
    inputs.cherry_picking = !ostrel::object_id_is_zero(operation.cherry_pick_head_id);
    inputs.reverting = !ostrel::object_id_is_zero(operation.revert_head_id);
    inputs.rebasing = operation.rebase_in_progress;
    // This is read only when rebasing is set, so its value outside a rebase has no effect on the
    // buttons.
    inputs.rebase_stopped_for_edit = operation.rebase_stopped();
}

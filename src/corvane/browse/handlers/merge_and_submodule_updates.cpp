// The browse page's update for Git Flow, submodules, the merge helper and the page's merge tool.
#include "corvane/browse/handlers/merge_and_submodule_updates.h"

#include "corvane/browse/effects/effect_builders.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/graph/ancestry.h"
#include "ostrel/refs/refs.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace {

// Whether the path, joined to the working directory, stays inside it: relative, and no ".."
// climbs above where it started. The path comes from the repository's own files.
bool stays_inside(const std::string& path) {
    // An empty path would join to the working directory itself, so it is refused along with an
    // absolute one.
    if (path.empty() || path.front() == '/')
        return false;
    // Counts how many directories below the start the path has reached. For "a/../../b" it goes 1,
    // 0, -1 and the path is refused at that point.
    int64_t depth = 0;
    size_t start = 0;
    // The test is <= so that the last part is handled when end equals the size; start then becomes
    // size + 1 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part == "..") {
            // Checked at every step, since the final depth alone would let "../a/b" through: it
            // goes -1, 0, 1.
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            // Empty parts and "." name no new directory, so "a//./b" has depth 2.
            ++depth;
        }
        start = end + 1;
    }
    // A depth of 0, as for "a/..", means the path names the working directory itself and not
    // something in it.
    return depth > 0;
}

bool less_ignoring_case(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast is needed because tolower is undefined for negative values other than EOF,
        // which a plain char can hold for non-ASCII bytes.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The commit of the first ref in a name-sorted list with exactly that short name.
ostrel::object_id ref_commit(const std::vector<page_ref>& refs, const std::string& name) {
    auto at = std::lower_bound(refs.begin(), refs.end(), name,
                               [](const page_ref& ref, const std::string& n) { return ref.name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different
    // name, so equality is tested too. A missing name yields the zero id, and callers test for
    // that.
    return at != refs.end() && at->name == name ? at->id : ostrel::object_id{};
}

} // namespace

void handle_message(page_parts<const browse_history_state, browse_mode_state, browse_navigation_state> page,
                    const browse_page_update_call&, browse_messages::open_merge_tool& message) {
    // Recorded before the mode changes, so that going back returns to the place the user was in.
    push_location(page);
    page.mode().merge_tool_file = std::move(message.file);
    // Reset for each file, so that the view set for an earlier file does not carry over.
    page.mode().merge_tool_view = {};
    page.mode().mode = ui_mode::merge;
}

void handle_message(browse_mode_state& page, const browse_page_update_call&,
                    browse_messages::set_merge_tool_view& message) {
    page.merge_tool_view = message.view;
}

// Changes no state itself: it opens a dialog, and the values entered there come back later as a
// set_gitflow_config message.
void handle_message(
    page_parts<const browse_location_state, const browse_repository_state, const browse_refs_state> page,
    const browse_page_update_call& call, browse_messages::edit_gitflow_config&) {
    const browse_location_state& location = page.location();
    // A first set-up may make a commit, which needs the user's identity.
    if (location.user_name.empty() || !location.user_email) {
        call.follow_up(browse_messages::edit_git_user{true});
        return;
    }
    if (!location.repository_config)
        return;
    gitflow::config config = gitflow::read_config(*location.repository_config);
    // An empty master branch counts as not set up yet. The dialog then starts from the default
    // names, and set_gitflow_config uses the same test to decide whether to create branches.
    const bool initialise = config.master_branch.empty();
    if (initialise)
        config = gitflow::default_config();
    call.emit(
        app_effect{gitflow_dialog_effect{[post = call.post](gitflow::config entered) {
                                             post(browse_messages::set_gitflow_config{std::move(entered)});
                                         },
                                         gitflow_dialog_reads(page), std::move(config), initialise}});
}

// Writes the configuration, and on a first set-up also makes sure that the two main branches exist
// by emitting git commands one after another.
void handle_message(page_parts<browse_location_state, browse_repository_state, browse_refs_state> page,
                    const browse_page_update_call& call, browse_messages::set_gitflow_config& message) {
    if (!page.location().repository_config)
        return;
    // Read before write_config runs, since both the write and the first set-up test below need the
    // earlier values.
    const gitflow::config old_config = gitflow::read_config(*page.location().repository_config);
    const gitflow::config& wanted = message.config;
    auto run = [&](git_command command) {
        call.emit(make_repository_app_effect(
            make_repository_effect(page.location().working_dir, std::move(command))));
    };
    gitflow::write_config(wanted, old_config, run);
    // Later edits change only the configuration; branches are created just the first time.
    if (!old_config.master_branch.empty())
        return;
    // Both lookups read the page's ref lists, which the commands emitted here do not update within
    // this handler.
    auto local = [&](const std::string& name) {
        return !ostrel::object_id_is_zero(ref_commit(page.refs().local_branches, name));
    };
    auto remote = [&](const std::string& name) {
        return !ostrel::object_id_is_zero(ref_commit(page.refs().remote_branches, "origin/" + name));
    };
    if (!local(wanted.master_branch)) {
        if (remote(wanted.master_branch)) {
            run(git_command::checkout_new_branch(wanted.master_branch, "origin/" + wanted.master_branch));
        } else if (ostrel::object_id_is_zero(page.repository().head)) {
            // With no head commit there is nothing to branch from, so the start point is empty.
            // The empty commit that follows gives the branch a first commit, from which develop
            // can then start.
            run(git_command::checkout_new_branch(wanted.master_branch, ""));
            run(git_command::commit(commit_mode::allow_empty, "Initial commit", false));
        }
    }
    // Comes after the master branch, because a develop branch with no counterpart on origin starts
    // from it.
    if (!local(wanted.develop_branch)) {
        if (remote(wanted.develop_branch))
            run(git_command::checkout_new_branch(wanted.develop_branch, "origin/" + wanted.develop_branch));
        else
            run(git_command::checkout_new_branch(wanted.develop_branch, wanted.master_branch));
    }
}

// Refuses paths that leave the repository and submodules known to be uninitialised, each with an
// error dialog, and otherwise opens the joined path.
void handle_message(page_parts<browse_location_state, browse_refs_state> page,
                    const browse_page_update_call& call, browse_messages::open_submodule& message) {
    // Tested before anything else, as the path is later appended to the working directory.
    if (!stays_inside(message.path)) {
        call.emit(make_dialog_app_effect(dialog_effect{
            dialog_error{"The submodule path \"" + message.path + "\" lies outside the repository."}}));
        return;
    }
    bool ignore_case = false;
    if (page.location().repository_config)
        page.location().repository_config->get_bool("core.ignorecase", ignore_case);
    // The binary search works only if it compares the way the list was sorted, hence the choice by
    // core.ignorecase.
    auto at = std::lower_bound(page.refs().submodules.begin(), page.refs().submodules.end(), message.path,
                               [&](const ostrel::submodule_state& s, const std::string& path) {
                                   return ignore_case ? less_ignoring_case(s.path, path) : s.path < path;
                               });
    // Only an exact match that is not loaded is refused. A path without an entry in the list goes
    // on to be opened.
    if (at != page.refs().submodules.end() && at->path == message.path && !at->loaded) {
        call.emit(make_dialog_app_effect(dialog_effect{
            dialog_error{"The submodule working directory hasn't been initialized. You must initialize it "
                         "before you can open the submodule."}}));
        return;
    }
    call.emit(make_open_repository_app_effect(page.location().working_dir + "/" + message.path));
}

// Shows the overlay at once and then fills in how the target compares with the head commit, if
// both can be found.
void handle_message(page_parts<browse_repository_state, browse_refs_state, browse_mode_state,
                               browse_command_history_state, browse_navigation_state>
                        page,
                    const browse_page_update_call&, browse_messages::show_merge_helper& message) {
    page.command_history().command_status_visible = false;
    // Cleared first, so that the early returns below leave an empty result and not the one for an
    // earlier target.
    page.navigation().merge_base_result = {};
    page.navigation().merge_helper_target = std::move(message.target);
    page.mode().overlay = page_overlay::merge_helper;
    // Refers to the stored record, since message.target has already been moved from.
    const merge_target_record& target = page.navigation().merge_helper_target;
    ostrel::object_id id = target.id;
    if (target.has_ref) {
        const ostrel::parsed_ref parsed = ostrel::parse_ref(target.ref_name);
        const std::string name = parsed.name.to_string();
        // Remote branches are searched first, so a short name present in both lists resolves to
        // the remote one.
        id = ref_commit(page.refs().remote_branches, name);
        if (ostrel::object_id_is_zero(id))
            id = ref_commit(page.refs().local_branches, name);
    }
    if (ostrel::object_id_is_zero(id) || !page.repository().head_commit)
        return;
    commit_summary* node = nullptr;
    { node = page.mode().lock_graph().find_commit(id); }
    // The commit may not be in the graph, and then the overlay stays without a result.
    if (!node)
        return;
    // The target is the head commit itself, so the answer is known without a count: nothing ahead,
    // nothing behind.
    if (node == page.repository().head_commit) {
        page.navigation().merge_base_result = {true, 0, true};
        return;
    }
    const ahead_behind counts = count_ahead_behind(node, page.repository().head_commit);
    // The last field is true only when the behind count is zero, so counts of 3 ahead and 0 behind
    // give {true, 3, true}, and 3 and 2 give {true, 3, false}.
    page.navigation().merge_base_result = {true, counts.ahead, counts.behind == 0};
}

void handle_message(browse_navigation_state& page, const browse_page_update_call&,
                    browse_messages::set_merge_options& message) {
    page.merge_options = message.options;
}

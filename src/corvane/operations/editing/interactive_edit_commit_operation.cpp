// Interactive commit editing: the checks, the base and todo list planned under the graph's lock,
// then without it the rebase state and git's runs.
#include "corvane/operations/editing/interactive_edit_commit_operation.h"

#include "core/concurrency/work_queue.h"
#include "core/fs/file.h"
#include "corvane/operations/git/git_run.h"
#include "corvane/operations/graph/ancestry.h"
#include "corvane/operations/graph/locked_graph.h"
#include "ostrel/config/config.h"

#include <algorithm>
#include <utility>

namespace {

const char* const edit_cannot_access = "Error: cannot access repository";
const char* const edit_cannot_write = "Error: cannot write to disk";
const char* const edit_not_reachable = "Error: only commits reachable from HEAD can be modified";
const char* const edit_not_linear = "Error: can only edit linear commit histories";
const char* const edit_no_parents = "Error: cannot edit commits with no parents";

const char* const edit_undone_text =
    "The selected commit has been undone.\nRe-commit the changes and press continue when you are done.";

// The nodes belong to the graph, so a list of these entries may only be used while the graph's
// lock is held.
struct edit_todo_entry {
    const char* action;
    const commit_summary* node;
};

// Why another operation's state forbids editing, or null. git's own state files: an interactive
// or patch-applying rebase, a merge, a cherry-pick or a revert.
const char* operation_in_progress(const std::string& git_dir) {
    // The rebase-merge folder is also where edit() writes its own state and which it deletes on
    // failure, so a rebase the user has in progress must be ruled out here first.
    if (is_directory((git_dir + "/rebase-merge").c_str()) ||
        is_directory((git_dir + "/rebase-apply").c_str()))
        return "Error: cannot edit commits while rebase is in progress";
    for (const char* name : {"/MERGE_HEAD", "/CHERRY_PICK_HEAD", "/REVERT_HEAD"})
        if (is_file((git_dir + name).c_str()))
            return "Error: cannot edit commits while a merge is in progress";
    return nullptr;
}

// Parents of a node still unloaded are not known: it counts as having none.
uint32_t loaded_parent_count(const commit_summary* node) {
    return node->is_unloaded() ? 0 : node->parent_count;
}

// The commit the rewrite starts from: one first-parent step below the commit (two for move_down),
// the last listed commit for drop.
result<const commit_summary*> find_edit_base(const locked_graph& graph, const edit_request& action) {
    const commit_edit_action_kind kind = action.sub_kind;
    // The test relies on the enumerators' order: a kind declared after edit_contents is refused
    // until this function and edit_todo_list handle it.
    if (kind > commit_edit_action_kind::edit_contents)
        return error(edit_not_reachable);
    ostrel::object_id start = action.commit;
    // The listed commits are expected newest first, so the last one is the oldest and its parent
    // lies below everything dropped. An empty list gives the zero id and ends in the "not
    // reachable" error.
    if (kind == commit_edit_action_kind::drop)
        start = action.commits.empty() ? ostrel::object_id() : action.commits.back();
    const commit_summary* node = ostrel::object_id_is_zero(start) ? nullptr : graph.find_commit(start);
    // Tested ahead of the general walk only to give this action its own message; the walk would
    // refuse the same commit with edit_no_parents.
    if (node && kind == commit_edit_action_kind::edit_contents && loaded_parent_count(node) == 0)
        return error("Error: cannot edit the contents of a commit with no parents");
    for (int step = kind == commit_edit_action_kind::move_down ? 2 : 1; node && step > 0; --step) {
        const uint32_t parents = loaded_parent_count(node);
        if (parents != 1)
            return error(parents > 1 ? edit_not_linear : edit_no_parents);
        node = node->parent(0);
    }
    if (!node)
        return error(edit_not_reachable);
    return node;
}

// The todo list git's rebase carries out, oldest first: HEAD's first-parent line down to the base,
// with the action's change made to it.
result<std::string> edit_todo_list(const commit_summary* head, const commit_summary* base,
                                   const edit_request& action) {
    const auto kind = action.sub_kind;
    std::vector<ostrel::object_id> listed;
    // Repeated ids are dropped because the walk below meets each commit once; a duplicate would
    // make the found count fall short of listed.size().
    if (kind == commit_edit_action_kind::drop || kind == commit_edit_action_kind::squash ||
        kind == commit_edit_action_kind::fixup)
        for (const ostrel::object_id& id : action.commits)
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                listed.push_back(id);

    std::vector<edit_todo_entry> main_list; // newest first
    std::vector<edit_todo_entry> side_list;
    size_t found = 0;
    const char* folded = kind == commit_edit_action_kind::squash ? "squash" : "fixup";
    // The base itself stays out of the list, as it is what git checks out. The walk ends at the
    // base, or with an error at a merge or at a commit without known parents, so parent(0) is only
    // taken where there is one parent.
    for (const commit_summary* node = head; node != base;) {
        const uint32_t parents = loaded_parent_count(node);
        if (parents > 1)
            return error(edit_not_linear);
        // Dropped commits keep their place in the main list with another action, while folded ones
        // are set aside to be inserted next to their target.
        if (std::find(listed.begin(), listed.end(), node->id) != listed.end()) {
            ++found;
            if (kind == commit_edit_action_kind::drop)
                main_list.push_back({"drop", node});
            else
                side_list.push_back({folded, node});
        } else {
            main_list.push_back({"pick", node});
        }
        if (parents == 0)
            return error(edit_not_reachable);
        node = node->parent(0);
    }
    // A listed commit that the walk did not meet is older than the base, or not on this line at
    // all; going on would silently leave it out of the edit.
    if (found != listed.size())
        return error(edit_not_reachable);

    const ostrel::object_id& target = action.commit;
    auto entry = std::find_if(main_list.begin(), main_list.end(),
                              [&](const edit_todo_entry& e) { return e.node->id == target; });
    // A squash or fixup whose target is also in its own list ends here, since that commit went to
    // side_list. Drop works from the listed ids alone and needs no target.
    if (entry == main_list.end() && kind != commit_edit_action_kind::drop)
        return error(edit_not_reachable);
    if (kind == commit_edit_action_kind::move_up) {
        // HEAD has nothing newer to change places with, and entry - 1 would point before the list.
        if (entry == main_list.begin())
            return error(edit_not_reachable);
        std::iter_swap(entry, entry - 1);
    } else if (kind == commit_edit_action_kind::move_down) {
        // The base lies two steps below the commit for this action, so its older neighbour is
        // normally listed; the test keeps entry + 1 within the list.
        if (entry + 1 == main_list.end())
            return error(edit_not_reachable);
        std::iter_swap(entry, entry + 1);
    } else if (kind == commit_edit_action_kind::squash || kind == commit_edit_action_kind::fixup) {
        main_list.insert(entry, side_list.begin(), side_list.end());
    } else if (kind == commit_edit_action_kind::edit_contents) {
        entry->action = "edit";
    }
    std::string todo;
    // Walked backwards because git carries out the first line first, while the list starts at
    // HEAD.
    for (auto e = main_list.rbegin(); e != main_list.rend(); ++e)
        todo += std::string(e->action) + " " + ostrel::to_hex(e->node->id) + "\n";
    return todo;
}

// git's interactive-rebase state in the state folder, in the order git writes it.
result<void> write_rebase_state(const std::string& state, const interactive_edit_repository& repository,
                                const ostrel::object_id& base, const std::string& todo) {
    const auto write = [&](const char* name, const std::string& content) -> result<void> {
        if (!write_file((state + "/" + name).c_str(), content.data(), content.size(), 0))
            return error(edit_cannot_write);
        return {};
    };
    // git reads head-name to know which branch to move when the rebase ends; "detached HEAD" is
    // its own wording for having none.
    TRY(write("head-name", repository.head_ref.empty() ? std::string("detached HEAD") : repository.head_ref));
    TRY(write("orig-head", ostrel::to_hex(repository.head_id)));
    TRY(write("interactive", ""));
    TRY(write("quiet", ""));
    TRY(write("done", ""));
    // Stays false without a config, so the rewritten commits are then not signed through this
    // state.
    bool sign = false;
    if (repository.config)
        repository.config->get_bool("commit.gpgsign", sign);
    if (sign)
        TRY(write("gpg_sign_opt", "-S\n"));
    TRY(write("onto", ostrel::to_hex(base)));
    return write("git-rebase-todo", todo);
}

// What the rebase needs of the graph: the commit it starts from and git's todo list.
struct rebase_plan {
    // A copied id rather than a node pointer, so that the plan can be used after the lock is
    // released.
    ostrel::object_id base;
    std::string todo;
};

// The base and todo list checked, with the graph's lock held by the caller.
result<rebase_plan> plan_rebase(const locked_graph& graph, const commit_summary* head,
                                const edit_request& action) {
    const commit_summary* base = TRY(find_edit_base(graph, action));
    if (reachable_from({head->id}, base->id, graph) != 0)
        return error(edit_not_reachable);
    std::string todo = TRY(edit_todo_list(head, base, action));
    return rebase_plan{base->id, std::move(todo)};
}

} // namespace

bool has_uncommitted_changes(const std::vector<ostrel::working_diff_entry>& working,
                             const std::vector<ostrel::diff_summary_entry>& staged) {
    if (!staged.empty())
        return true;
    return std::any_of(working.begin(), working.end(), [](const ostrel::working_diff_entry& entry) {
        // A deleted file has exists false and so counts as a change, even with a zero old_id; a
        // modified file counts through its non-zero old_id.
        const bool new_file = ostrel::object_id_is_zero(entry.old_id) && entry.exists;
        const bool moved_submodule = (entry.new_kind & ostrel::working_kind_submodule) != 0;
        return !new_file && !moved_submodule;
    });
}

// The payload and settings are copied and the environment is moved in, so the run does not depend
// on the caller's arguments, and the git runs can point at settings_.
interactive_edit_commit_operation::interactive_edit_commit_operation(
    const interactive_edit_payload& payload, const git_process_settings& settings,
    std::vector<environment_variable> environment, std::unique_ptr<run_command_events> listener)
    : command_operation(std::move(listener), cancel_before_run::skips), payload_(payload),
      environment_(std::move(environment)), settings_(settings) {}

void interactive_edit_commit_operation::work(work_queue& delivery,
                                             const interactive_edit_repository& repository) {
    // An error from any step of edit() ends up in result_; success leaves result_ as it is.
    result<void> edited = edit(delivery, repository);
    if (!edited.ok())
        result_.set_error(edited.take_error().message);
}

result<void> interactive_edit_commit_operation::edit(work_queue& delivery,
                                                     const interactive_edit_repository& repository) {
    if (!repository.available || !payload_.graph)
        return error(edit_cannot_access);
    if (repository.uncommitted_changes)
        return error("Error: cannot edit commits while there are uncommitted changes");
    // The graph is read under one lock, released before the state folder is written and git runs;
    // a plan that fails is reported after the checks of the repository's state, which come first.
    bool head_found = false;
    // Only a placeholder until plan_rebase replaces it. It is never reported as the plan's error,
    // because a missing head returns through head_found first.
    result<rebase_plan> plan = error(edit_cannot_access);
    {
        const locked_graph graph = payload_.graph.lock();
        const commit_summary* head =
            ostrel::object_id_is_zero(repository.head_id) ? nullptr : graph.find_commit(repository.head_id);
        head_found = head != nullptr;
        if (head)
            plan = plan_rebase(graph, head, payload_.request);
    }
    if (!head_found)
        return error(edit_cannot_access);
    if (const char* busy = operation_in_progress(repository.git_dir))
        return error(busy);
    const std::string state = repository.git_dir + "/rebase-merge";
    if (!create_directory(state.c_str()))
        return error(edit_cannot_write);
    // A failed plan takes the same path as a failed write, so the folder just created is removed
    // in both cases.
    result<void> written = plan.ok()
                               ? write_rebase_state(state, repository, plan.value().base, plan.value().todo)
                               : plan.take_error();
    // A folder left behind would make git, and operation_in_progress on the next edit, see a
    // rebase that never started.
    if (!written.ok()) {
        delete_directory_tree(state);
        return written.take_error();
    }
    // An error returns before the reset below: after a conflict HEAD is not at the commit to be
    // reopened, and resetting would undo a different one.
    TRY(rebase(delivery, repository, plan.value().base, state));
    if (payload_.request.sub_kind != commit_edit_action_kind::edit_contents)
        return {};
    // git has stopped right after applying the "edit" entry, so HEAD is the selected commit. The
    // entry is the oldest in the list, which makes HEAD~1 the base; --soft moves only HEAD and
    // leaves the commit's changes staged.
    git_run reset;
    reset.arguments = {"git", "reset", "--soft", "HEAD~1"};
    reset.environment = with_user_environment(environment_, settings_.git_env);
    reset.working_directory = repository.work_tree;
    reset.settings = &settings_;
    // Telling the user the commit was undone when it was not would have them commit on top.
    const git_run_result outcome = run_git(reset);
    if (!outcome.failure.empty())
        return error(outcome.failure);
    post_message(delivery, edit_undone_text);
    return {};
}

result<void> interactive_edit_commit_operation::rebase(work_queue& delivery,
                                                       const interactive_edit_repository& repository,
                                                       const ostrel::object_id& base,
                                                       const std::string& state) {
    // Gathers the output of the finished steps and is handed to the next run as its prefix. It
    // grows only after run_git returns, so it does not change during a run.
    std::string earlier_output;
    auto run_step = [&](std::vector<std::string> arguments, std::vector<environment_variable> own,
                        bool cancellable) {
        git_run run;
        run.arguments = std::move(arguments);
        run.environment = with_user_environment(own, settings_.git_env);
        run.working_directory = repository.work_tree;
        run.settings = &settings_;
        if (cancellable)
            run.cancelled = [this] { return cancelled(); };
        run.output_prefix = &earlier_output;
        run.on_output = [this, &delivery](const std::string& output) { post_output(delivery, output); };
        git_run_result outcome = run_git(run);
        earlier_output += outcome.output;
        return outcome;
    };

    // A copy, so that the reflog text names the checkout only and does not carry over to the
    // entries written by "rebase --continue".
    std::vector<environment_variable> checkout_environment = environment_;
    checkout_environment.push_back({"GIT_REFLOG_ACTION", "rebase -i (start): checkout"});
    // Checking out an id detaches HEAD, so the branch keeps its old commit until git finishes the
    // rebase and moves the ref named in head-name.
    const git_run_result checkout =
        run_step({"git", "checkout", ostrel::to_hex(base)}, checkout_environment, true);
    // No commit has been replayed yet, so the state is discarded and no rebase is left in
    // progress.
    if (!checkout.failure.empty()) {
        delete_directory_tree(state);
        return error(checkout.failure);
    }
    const git_run_result continued = run_step({"git", "rebase", "--continue"}, environment_, false);
    if (!continued.failure.empty())
        return error(continued.failure);
    return {};
}

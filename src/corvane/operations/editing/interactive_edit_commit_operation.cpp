// Interactive commit editing: the checks, the rebase state and todo list, and git's runs.
#include "corvane/operations/editing/interactive_edit_commit_operation.h"

#include "core/concurrency/work_queue.h"
#include "core/fs/file.h"
#include "corvane/operations/git/git_run.h"
#include "corvane/operations/graph/ancestry.h"
#include "corvane/operations/graph/commit_graph.h"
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

struct edit_todo_entry {
    const char* action;
    const commit_summary* node;
};

// Why another operation's state forbids editing, or null. git's own state files: an interactive
// or patch-applying rebase, a merge, a cherry-pick or a revert.
const char* operation_in_progress(const std::string& git_dir) {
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

} // namespace

bool has_uncommitted_changes(const std::vector<ostrel::working_diff_entry>& working,
                             const std::vector<ostrel::diff_summary_entry>& staged) {
    if (!staged.empty())
        return true;
    return std::any_of(working.begin(), working.end(), [](const ostrel::working_diff_entry& entry) {
        const bool new_file = ostrel::object_id_is_zero(entry.old_id) && entry.exists;
        const bool moved_submodule = (entry.new_kind & ostrel::working_kind_submodule) != 0;
        return !new_file && !moved_submodule;
    });
}

interactive_edit_commit_operation::interactive_edit_commit_operation(
    const interactive_edit_payload& payload, const git_process_settings& settings,
    std::vector<environment_variable> environment, std::unique_ptr<run_command_events> listener)
    : payload_(payload), environment_(std::move(environment)), context_(settings, std::move(listener)) {}

void interactive_edit_commit_operation::cancel() {
    context_.cancelled.store(true, std::memory_order_release);
    context_.listener.reset();
}

void interactive_edit_commit_operation::release_listener() {
    context_.listener.reset();
}

void interactive_edit_commit_operation::run(const interactive_edit_repository& repository,
                                            work_queue& delivery) {
    delivery.post([this] {
        if (context_.listener)
            context_.listener->started();
    });
    run_impl(repository, delivery);
    delivery.post([this] {
        if (context_.listener)
            context_.listener->finished(context_.result);
        delete this;
    });
}

void interactive_edit_commit_operation::run_impl(const interactive_edit_repository& repository,
                                                 work_queue& delivery) {
    operation_result& result = context_.result;
    if (context_.cancelled.load(std::memory_order_acquire))
        return;
    commit_graph* graph = payload_.graph;
    if (!repository.available || !graph) {
        result.set_error(edit_cannot_access);
        return;
    }
    if (repository.uncommitted_changes) {
        result.set_error("Error: cannot edit commits while there are uncommitted changes");
        return;
    }
    const commit_summary* head = nullptr;
    if (!ostrel::object_id_is_zero(repository.head_id)) {
        mutex_lock held(graph->lock);
        head = graph->find_commit(repository.head_id);
    }
    if (!head) {
        result.set_error(edit_cannot_access);
        return;
    }
    if (const char* busy = operation_in_progress(repository.git_dir)) {
        result.set_error(busy);
        return;
    }
    const std::string state = repository.git_dir + "/rebase-merge";
    if (!create_directory(state.c_str())) {
        result.set_error(edit_cannot_write);
        return;
    }

    auto write = [&](const char* name, const std::string& content) {
        if (!result.success)
            return;
        if (!write_file((state + "/" + name).c_str(), content.data(), content.size(), 0))
            result.set_error(edit_cannot_write);
    };
    write("head-name", repository.head_ref.empty() ? std::string("detached HEAD") : repository.head_ref);
    write("orig-head", ostrel::to_hex(repository.head_id));
    write("interactive", "");
    write("quiet", "");
    write("done", "");
    bool sign = false;
    if (repository.config)
        repository.config->get_bool("commit.gpgsign", sign);
    if (sign)
        write("gpg_sign_opt", "-S\n");

    // The base: one first-parent step below the commit (two for move_down).
    const edit_request& action = payload_.request;
    const auto kind = static_cast<commit_edit_action_kind>(action.sub_kind);
    const commit_summary* base = nullptr;
    bool walk_failed = false;
    if (action.sub_kind <= static_cast<uint32_t>(commit_edit_action_kind::edit_contents)) {
        ostrel::object_id start = action.commit;
        if (kind == commit_edit_action_kind::drop)
            start = action.commits.empty() ? ostrel::object_id() : action.commits.back();
        const commit_summary* node = nullptr;
        if (!ostrel::object_id_is_zero(start)) {
            mutex_lock held(graph->lock);
            node = graph->find_commit(start);
        }
        if (node && kind == commit_edit_action_kind::edit_contents && loaded_parent_count(node) == 0) {
            result.set_error("Error: cannot edit the contents of a commit with no parents");
            node = nullptr;
            walk_failed = true;
        }
        for (int step = kind == commit_edit_action_kind::move_down ? 2 : 1; node && step > 0; --step) {
            const uint32_t parents = loaded_parent_count(node);
            if (parents != 1) {
                result.set_error(parents > 1 ? edit_not_linear : edit_no_parents);
                node = nullptr;
                walk_failed = true;
                break;
            }
            node = node->parent(0);
        }
        base = node;
    }
    if (!base && !walk_failed && result.success)
        result.set_error(edit_not_reachable);
    if (result.success && reachable_from({head->id}, base->id, *graph) != 0)
        result.set_error(edit_not_reachable);
    if (result.success)
        write("onto", ostrel::to_hex(base->id));

    std::vector<ostrel::object_id> listed;
    if (kind == commit_edit_action_kind::drop || kind == commit_edit_action_kind::squash ||
        kind == commit_edit_action_kind::fixup)
        for (const ostrel::object_id& id : action.commits)
            if (std::find(listed.begin(), listed.end(), id) == listed.end())
                listed.push_back(id);

    std::vector<edit_todo_entry> main_list; // newest first
    std::vector<edit_todo_entry> side_list;
    size_t found = 0;
    if (result.success) {
        const char* folded = kind == commit_edit_action_kind::squash ? "squash" : "fixup";
        for (const commit_summary* node = head; node != base;) {
            const uint32_t parents = loaded_parent_count(node);
            if (parents > 1) {
                result.set_error(edit_not_linear);
                break;
            }
            if (std::find(listed.begin(), listed.end(), node->id) != listed.end()) {
                ++found;
                if (kind == commit_edit_action_kind::drop)
                    main_list.push_back({"drop", node});
                else
                    side_list.push_back({folded, node});
            } else {
                main_list.push_back({"pick", node});
            }
            if (parents == 0) {
                result.set_error(edit_not_reachable);
                break;
            }
            node = node->parent(0);
        }
    }
    if (result.success && found != listed.size())
        result.set_error(edit_not_reachable);

    if (result.success) {
        const ostrel::object_id& target = action.commit;
        auto entry = std::find_if(main_list.begin(), main_list.end(),
                                  [&](const edit_todo_entry& e) { return e.node->id == target; });
        const bool missing = entry == main_list.end() && kind != commit_edit_action_kind::drop;
        if (missing) {
            result.set_error(edit_not_reachable);
        } else if (kind == commit_edit_action_kind::move_up) {
            if (entry == main_list.begin())
                result.set_error(edit_not_reachable);
            else
                std::iter_swap(entry, entry - 1);
        } else if (kind == commit_edit_action_kind::move_down) {
            if (entry + 1 == main_list.end())
                result.set_error(edit_not_reachable);
            else
                std::iter_swap(entry, entry + 1);
        } else if (kind == commit_edit_action_kind::squash || kind == commit_edit_action_kind::fixup) {
            main_list.insert(entry, side_list.begin(), side_list.end());
        } else if (kind == commit_edit_action_kind::edit_contents) {
            entry->action = "edit";
        }
    }
    if (result.success) {
        std::string todo;
        for (auto entry = main_list.rbegin(); entry != main_list.rend(); ++entry)
            todo += std::string(entry->action) + " " + ostrel::to_hex(entry->node->id) + "\n";
        write("git-rebase-todo", todo);
    }
    if (!result.success) {
        delete_directory_tree(state);
        return;
    }

    std::string earlier_output;
    auto run_step = [&](std::vector<std::string> arguments, std::vector<environment_variable> own,
                        bool cancellable, bool report) {
        git_run run;
        run.arguments = std::move(arguments);
        run.environment = with_user_environment(own, context_.settings.git_env);
        run.working_directory = repository.work_tree;
        run.settings = &context_.settings;
        if (cancellable)
            run.cancelled = [this] { return context_.cancelled.load(std::memory_order_acquire); };
        if (report) {
            run.output_prefix = &earlier_output;
            run.on_output = [this, &delivery](const std::string& output) {
                delivery.post([this, output] {
                    if (context_.listener)
                        context_.listener->output(output);
                });
            };
        }
        git_run_result outcome = run_git(run);
        if (report)
            earlier_output += outcome.output;
        return outcome;
    };

    std::vector<environment_variable> checkout_environment = environment_;
    checkout_environment.push_back({"GIT_REFLOG_ACTION", "rebase -i (start): checkout"});
    const git_run_result checkout =
        run_step({"git", "checkout", ostrel::to_hex(base->id)}, checkout_environment, true, true);
    if (!checkout.failure.empty()) {
        result.set_error(checkout.failure);
        delete_directory_tree(state);
        return;
    }
    const git_run_result continued = run_step({"git", "rebase", "--continue"}, environment_, false, true);
    if (!continued.failure.empty())
        result.set_error(continued.failure);

    if (kind == commit_edit_action_kind::edit_contents && result.success) {
        const git_run_result reset =
            run_step({"git", "reset", "--soft", "HEAD~1"}, environment_, false, false);
        // Telling the user the commit was undone when it was not would have them commit on top.
        if (!reset.failure.empty()) {
            result.set_error(reset.failure);
            return;
        }
        delivery.post([this] {
            if (context_.listener)
                context_.listener->message(edit_undone_text);
        });
    }
}

// Moving, squashing, fixing up, dropping or reopening commits of the current branch: the
// operation writes git's interactive-rebase state with a todo list of its own, checks out the
// base and lets "git rebase --continue" carry it out. A conflict leaves an ordinary rebase in
// progress for the user to continue or abort.
#pragma once

#include "core/base/result.h"
#include "corvane/operations/commands/git_command_payloads.h"
#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/command_operation.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/status/working_changes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class work_queue;

namespace ostrel {
class config;
} // namespace ostrel

// Staged changes, or unstaged ones other than new files and submodules checked out at another
// commit, would be carried into (or lost by) the rewrite.
bool has_uncommitted_changes(const std::vector<ostrel::working_diff_entry>& working,
                             const std::vector<ostrel::diff_summary_entry>& staged);

// What a run reads of the repository, taken on the command queue after a fresh rescan.
struct interactive_edit_repository {
    bool available = false;
    std::string git_dir;   // where the rebase state goes
    std::string work_tree; // where git runs
    ostrel::object_id head_id;
    std::string head_ref; // the full ref name HEAD points to; empty when detached
    const ostrel::config* config = nullptr;
    bool uncommitted_changes = false;
};

// A cancel before its turn skips it; one during the checkout ends git there, and the rebase that
// follows is never stopped.
class interactive_edit_commit_operation final : public command_operation {
public:
    // `environment` is what the source prepared for git commands of this kind.
    interactive_edit_commit_operation(const interactive_edit_payload& payload,
                                      const git_process_settings& settings,
                                      std::vector<environment_variable> environment,
                                      std::unique_ptr<run_command_events> listener);

    // The frame's work (see run_command_operation).
    void work(work_queue& delivery, const interactive_edit_repository& repository);

private:
    result<void> edit(work_queue& delivery, const interactive_edit_repository& repository);
    // git's part once the rebase state is written: checks the base out and continues the rebase.
    result<void> rebase(work_queue& delivery, const interactive_edit_repository& repository,
                        const ostrel::object_id& base, const std::string& state);

    interactive_edit_payload payload_;
    std::vector<environment_variable> environment_;
    git_process_settings settings_;
};

// Rewording an earlier commit of the current branch: the commit and every commit between it and
// HEAD are written anew with git's "commit-tree", then the branch (or a detached HEAD) moves to
// the rewritten HEAD with "update-ref". No work-tree file is touched.
#pragma once

#include "core/base/result.h"
#include "core/memory/ref_counted.h"
#include "corvane/operations/commands/git_command_payloads.h"
#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/command_operation.h"
#include "ostrel/objects/object_id.h"

#include <memory>
#include <string>

class work_queue;

namespace ostrel {
class config;
class object_store;
} // namespace ostrel

// What a run reads of the repository, taken on the command queue where rescans replace it.
struct edit_commit_repository {
    ostrel::object_store* objects = nullptr;
    const ostrel::config* config = nullptr; // read for "commit.gpgsign"; may be null
    std::string common_dir;                 // the commit-tree runs start here
    std::string git_dir;                    // the ref update starts here, where HEAD is this work tree's
    ostrel::object_id head_id;
    std::string head_ref; // the full ref name HEAD points to; empty when HEAD is detached
};

// A cancel only drops the listener: the edit runs when its turn comes and goes on to its end, so
// that it never stops between writing commits and moving the ref.
class edit_commit_operation final : public command_operation {
public:
    edit_commit_operation(const edit_commit_payload& payload, const git_process_settings& settings,
                          std::unique_ptr<run_command_events> listener);

    // The frame's work (see run_command_operation).
    void work(work_queue& delivery, const edit_commit_repository& repository);

private:
    // The rewrite, then the ref update.
    result<void> edit(work_queue& delivery, const edit_commit_repository& repository);

    edit_commit_payload payload_;
    git_process_settings settings_;
};

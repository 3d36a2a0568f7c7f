// Rewording an earlier commit of the current branch: the commit and every commit between it and
// HEAD are written anew with git's "commit-tree", then the branch (or a detached HEAD) moves to
// the rewritten HEAD with "update-ref". No work-tree file is touched.
#pragma once

#include "core/memory/ref_counted.h"
#include "corvane/operations/commands/git_command_payloads.h"
#include "corvane/operations/operations/repository_operation.h"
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

class edit_commit_operation final : public command_repository_operation {
public:
    edit_commit_operation(const edit_commit_payload& payload, const git_process_settings& settings,
                          std::unique_ptr<run_command_events> listener);

    // On the delivery queue: drops the listener. A running edit goes on to its end, so that it
    // never stops between writing commits and moving the ref.
    void cancel() override;
    void release_listener() override;

    // On the command queue, once: posts started, does the edit and posts finished, which frees
    // the operation.
    void run(const edit_commit_repository& repository, work_queue& delivery);

private:
    void run_impl(const edit_commit_repository& repository, work_queue& delivery);

    edit_commit_payload payload_;
    command_context context_;
};

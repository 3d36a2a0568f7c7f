// The operations that change one file through a patch git applies (staging, unstaging and
// discarding chosen lines; cherry-picking and reverting a file or chosen lines of a commit), and
// the one that saves a patch of git's own.
#pragma once

#include "corvane/operations/commands/diff_selection.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/command_operation.h"
#include "ostrel/objects/object_id.h"

#include <memory>
#include <string>
#include <vector>

class work_queue;

namespace ostrel {
class object_store;
}

// What the operations read of the repository, on the command queue.
struct patch_repository {
    std::string git_dir;
    std::string work_tree;
    bool explicit_git_dir = false; // git apply then gets GIT_DIR
    ostrel::object_store* objects = nullptr;
};

// The frame of the apply operations: each builds two versions of the file and the patch between
// them, which git applies from a temporary file in the git directory. A cancel only drops the
// listener: the operation still runs when its turn comes, and git is never stopped.
class patch_operation : public command_operation {
public:
    // The frame's work (see run_command_operation): posts at most one output.
    void work(work_queue& delivery, const patch_repository& repository);

protected:
    patch_operation(const git_process_settings& settings, std::unique_ptr<run_command_events> listener);

    enum class prepared {
        stop,    // the check failed: nothing else happens
        written, // the file was written directly: no patch, no git
        apply,   // the plan's patch goes to git
    };
    struct patch_plan {
        std::string patch; // empty: the selection changes nothing
        bool cached = false;
    };
    // The class's check and texts; failures go into result.
    virtual prepared prepare(const patch_repository& repository, patch_plan& plan,
                             operation_result& result) = 0;
    // After git (or the direct write); may set the output text when git printed nothing.
    virtual void after(const patch_repository& repository, const operation_result& result,
                       std::string& output) {
        (void)repository, (void)result, (void)output;
    }

private:
    void apply(const patch_repository& repository, const patch_plan& plan, std::string& output);

    git_process_settings settings_;
};

// Stages chosen lines of a work-tree change, or unstages chosen lines of a staged change (when
// the key's new id is not the working-directory id).
class stage_hunk_operation final : public patch_operation {
public:
    stage_hunk_operation(file_diff_key key, file_diff_texts texts, std::vector<diff_line_bounds> bounds,
                         const git_process_settings& settings, std::unique_ptr<run_command_events> listener);

private:
    prepared prepare(const patch_repository& repository, patch_plan& plan, operation_result& result) override;

    file_diff_key key_;
    file_diff_texts texts_;
    std::vector<diff_line_bounds> bounds_;
};

// Throws chosen lines of a work-tree change away.
class discard_hunk_operation final : public patch_operation {
public:
    discard_hunk_operation(file_diff_key key, file_diff_texts texts, std::vector<diff_line_bounds> bounds,
                           const git_process_settings& settings,
                           std::unique_ptr<run_command_events> listener);

private:
    prepared prepare(const patch_repository& repository, patch_plan& plan, operation_result& result) override;

    file_diff_key key_;
    file_diff_texts texts_;
    std::vector<diff_line_bounds> bounds_;
};

// One file's change of a commit: the file in the commit's parent (old, zero when absent) and in
// the commit (new, zero when absent).
struct file_change {
    ostrel::object_id old_blob;
    ostrel::object_id new_blob;
    std::string old_path;
    std::string new_path;
};

// Applies a file's change of a commit to the work tree, or (reverse) the change undone.
class cherrypick_file_operation final : public patch_operation {
public:
    cherrypick_file_operation(file_change change, const git_process_settings& settings,
                              std::unique_ptr<run_command_events> listener, bool reverse = false);

private:
    prepared prepare(const patch_repository& repository, patch_plan& plan, operation_result& result) override;
    void after(const patch_repository& repository, const operation_result& result,
               std::string& output) override;

    file_change change_;
    bool reverse_;
};

// revert_file_operation is the reverse form of cherrypick_file_operation.
std::unique_ptr<cherrypick_file_operation>
make_revert_file_operation(file_change change, const git_process_settings& settings,
                           std::unique_ptr<run_command_events> listener);

// Applies chosen lines of a file's change of a commit to the work tree.
class cherrypick_hunk_operation final : public patch_operation {
public:
    cherrypick_hunk_operation(file_diff_key key, std::vector<diff_line_bounds> bounds,
                              const git_process_settings& settings,
                              std::unique_ptr<run_command_events> listener);

private:
    prepared prepare(const patch_repository& repository, patch_plan& plan, operation_result& result) override;
    void after(const patch_repository& repository, const operation_result& result,
               std::string& output) override;

    file_diff_key key_;
    std::vector<diff_line_bounds> bounds_;
};

// Applies the reverse of chosen lines of a file's change of a commit to the work tree.
class revert_hunk_operation final : public patch_operation {
public:
    revert_hunk_operation(file_diff_key key, std::vector<diff_line_bounds> bounds,
                          const git_process_settings& settings, std::unique_ptr<run_command_events> listener);

private:
    prepared prepare(const patch_repository& repository, patch_plan& plan, operation_result& result) override;
    void after(const patch_repository& repository, const operation_result& result,
               std::string& output) override;

    file_diff_key key_;
    std::vector<diff_line_bounds> bounds_;
};

// Runs git's diff and saves its whole output in a file. A cancel only drops the listener.
class create_patch_operation final : public command_operation {
public:
    // to_commit alone: the commit against its first parent; both set and different: from_commit
    // against to_commit; neither: the work tree against the index (the index against HEAD when
    // cached). A path limits the diff.
    create_patch_operation(std::string output_path, std::string path, const ostrel::object_id& to_commit,
                           const ostrel::object_id& from_commit, bool cached,
                           const git_process_settings& settings,
                           std::unique_ptr<run_command_events> listener);

    // git's arguments after "git".
    std::vector<std::string> diff_arguments() const;

    // The frame's work (see run_command_operation).
    void work(work_queue& delivery, const std::string& work_tree);

private:
    std::string output_path_;
    std::string path_;
    ostrel::object_id to_commit_;
    ostrel::object_id from_commit_;
    bool cached_;
    git_process_settings settings_;
};

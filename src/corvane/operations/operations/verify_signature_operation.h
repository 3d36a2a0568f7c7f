// Checking a commit's signature with git's "verify-commit", on the command queue.
#pragma once

#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace ostrel {

enum class signature_verify_status : uint32_t {
    valid = 0,
    invalid = 1,
    no_public_key = 2,
    validation_failed = 3,
};

} // namespace ostrel

// The status that git's output so far stands for.
ostrel::signature_verify_status signature_status_of(const std::string& output);

class verify_signature_operation final : public repository_operation {
public:
    // A std::function: one completion, once.
    using callback = std::function<void(std::pair<ostrel::signature_verify_status, std::string>&&)>;

    verify_signature_operation(const ostrel::object_id& commit_id, const git_process_settings& settings,
                               callback done)
        : commit_id_(commit_id), settings_(settings), callback_(std::move(done)) {}

    // Drops the callback; a run already under way goes on to its end.
    void cancel() override;
    bool is_cancelled() const { return hand_over_.is_cancelled(); }
    // A queue dropped the item holding this operation unrun; true when the caller has already
    // cancelled it, and the dropper frees it.
    bool dropped_from_queue() { return hand_over_.mark_dropped(); }
    // On the command queue: runs git in the git directory; the status and text follow its output.
    void run(const std::string& git_dir);
    // On the command queue, when the memory ran out (in the run or while handing it back): the
    // check ends unable to validate, the text saying why.
    void fail(std::string text) {
        status_ = ostrel::signature_verify_status::validation_failed;
        text_ = std::move(text);
    }
    // On the delivery queue.
    void deliver();

private:
    ostrel::object_id commit_id_;
    git_process_settings settings_;
    callback callback_;
    ostrel::signature_verify_status status_ = ostrel::signature_verify_status::validation_failed;
    std::string text_ = "Unable to verify: no response";
    queue_hand_over hand_over_;
};

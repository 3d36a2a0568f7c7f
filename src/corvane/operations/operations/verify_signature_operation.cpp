// The signature check.
#include "corvane/operations/operations/verify_signature_operation.h"

#include "corvane/operations/git/git_run.h"

#include <new>

ostrel::signature_verify_status signature_status_of(const std::string& output) {
    using ostrel::signature_verify_status;
    if (output.find("\n[GNUPG:] GOODSIG ") != std::string::npos ||
        output.find("Good \"git\" signature") != std::string::npos)
        return signature_verify_status::valid;
    if (output.find("\n[GNUPG:] NO_PUBKEY ") != std::string::npos ||
        output.find("No public key") != std::string::npos)
        return signature_verify_status::no_public_key;
    return signature_verify_status::invalid;
}

void verify_signature_operation::cancel() {
    callback_ = nullptr;
    if (hand_over_.mark_cancelled())
        delete this;
}

void verify_signature_operation::run(const std::string& git_dir) {
    // A check the memory ran out under fails alone.
    try {
        git_run run;
        run.arguments = {"git", "verify-commit", "--raw", ostrel::to_hex(commit_id_)};
        run.working_directory = git_dir;
        run.settings = &settings_;
        run.on_output = [this](const std::string& output) {
            status_ = signature_status_of(output);
            text_ = output;
        };
        // Runner failures leave the status as the output made it, except that a good signature
        // counts only when git itself accepted it: with SSH signatures git prints the good
        // signature and then fails when no allowed signer matches.
        const bool failed = !run_git(run).failure.empty();
        if (failed && status_ == ostrel::signature_verify_status::valid)
            status_ = ostrel::signature_verify_status::invalid;
    } catch (const std::bad_alloc&) {
        fail(out_of_memory_text);
    }
}

void verify_signature_operation::deliver() {
    if (callback_)
        callback_({status_, text_});
}

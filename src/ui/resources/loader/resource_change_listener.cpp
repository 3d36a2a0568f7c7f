/*
 * Both listeners test reported paths against their patterns: one remembers a match until the batch
 * ends and then calls back once, the other calls back for each matching path straight away.
 */
#include "ui/resources/loader/resource_change_listener.h"

coalesced_change_listener::coalesced_change_listener(substring pattern, std::function<void()> callback)
    : patterns_{make_file_pattern(pattern)}, callback_(std::move(callback)) {}

coalesced_change_listener::coalesced_change_listener(std::vector<file_pattern> patterns,
                                                     std::function<void()> callback)
    : patterns_(std::move(patterns)), callback_(std::move(callback)) {}

void coalesced_change_listener::note(substring path) {
    if (!pending_ && file_pattern_list_matches(patterns_, path))
        pending_ = true;
}

void coalesced_change_listener::end_changes() {
    if (!pending_)
        return;
    // Cleared before the call, so a match noted while the callback runs is kept for the next end
    // of a batch.
    pending_ = false;
    callback_();
}

immediate_change_listener::immediate_change_listener(substring pattern,
                                                     std::function<void(substring)> callback)
    : patterns_{make_file_pattern(pattern)}, callback_(std::move(callback)) {}

void immediate_change_listener::note(substring path) {
    if (file_pattern_list_matches(patterns_, path))
        callback_(path);
}

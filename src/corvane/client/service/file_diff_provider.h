// What the repository service needs of file diffs, merges and blobs: requests answered on the
// main queue, and the settings that name the symbols of the diffs its predictions build.
#pragma once

#include "corvane/browse/subscriptions/repository_subscription.h"

#include <functional>
#include <memory>

class symbol_index_settings;

// A request still to be answered. The provider frees it after its callback ran or once cancelled;
// the requester forgets it then.
class provider_request {
public:
    virtual ~provider_request() = default;
    // Drops the callback; nothing is delivered afterwards.
    virtual void cancel() = 0;
};

class file_diff_provider {
public:
    // std::functions: each is one answer, once, given as a lambda of the service.
    using diff_callback = std::function<void(shared_file_diff)>;
    using merge_callback = std::function<void(std::shared_ptr<lexed_merge>)>;
    using blob_callback = std::function<void(std::shared_ptr<lexed_file>)>;

    virtual ~file_diff_provider() = default;

    // Null when nothing will answer. Answers arrive on the main queue, never inside the call.
    virtual provider_request* request_diff(const file_diff_key& key, bool ignore_whitespace,
                                           diff_callback done) = 0;
    virtual provider_request* request_merge(const file_merge_key& key, merge_callback done) = 0;
    virtual provider_request* request_blob(const blob_key& key, blob_callback done) = 0;

    // Names the symbols of diffs built on the main thread; null when they stay unnamed.
    virtual symbol_index_settings* symbol_settings() { return nullptr; }
};

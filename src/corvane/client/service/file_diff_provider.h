// What the repository service needs of file diffs, merges and blobs: requests answered on the
// main queue, and the few questions and rebuilds its predictions ask of a loaded diff.
#pragma once

#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/operations/commands/diff_selection.h"
#include "ostrel/content/text_stats.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A request still to be answered. The provider frees it after its callback ran or once cancelled;
// the requester forgets it then.
class provider_request {
public:
    virtual ~provider_request() = default;
    // Drops the callback; nothing is delivered afterwards.
    virtual void cancel() = 0;
};

// One side of a diff as a prediction rebuilt it.
struct predicted_side {
    std::vector<uint8_t> bytes;
    ostrel::text_stats stats;
    character_encoding encoding = encoding_undefined;
    bool strip_cr = false; // every CR leaves the text before it is read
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

    // Whether the diff has lines to show (a text or an image), rather than only an error.
    virtual bool has_content(const file_diff& diff) const = 0;
    // A text diff's two sides as decoded; false for anything else.
    virtual bool text_sides(const file_diff& diff, file_diff_texts& out) const = 0;
    // A copy of base whose old side (new_side false) or new side is the given text, compared
    // again; has_changes tells whether the comparison still finds changed lines.
    virtual shared_file_diff replace_side(const file_diff& base, bool new_side, const predicted_side& side,
                                          bool ignore_whitespace, bool& has_changes) = 0;
};

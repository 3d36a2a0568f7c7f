// File diffs read and compared on the main queue with the engine's line diff: both sides decoded
// and their changed line ranges, without syntax or display lines. Merges and blobs are not
// answered here.
#pragma once

#include "corvane/client/service/file_diff_provider.h"

#include <cstdint>
#include <string>
#include <vector>

class repository_source;
class work_queue;

// One changed range: lines counted from 0, ends exclusive.
struct changed_lines {
    uint64_t old_start = 0;
    uint64_t old_count = 0;
    uint64_t new_start = 0;
    uint64_t new_count = 0;

    bool operator==(const changed_lines&) const = default;
};

// Status 0 a text diff; 2 a side could not be read (its error says why, the sides are empty).
struct file_diff {
    int32_t status = 0;
    std::string error;
    file_diff_texts sides;
    std::vector<changed_lines> changes;
    bool ignore_whitespace = false;
};

// The code points of text as the diff views hold a side: one LF added when the text does not end
// with one, then a 0; CRs removed first when strip_cr.
decoded_text decode_side(substring bytes, character_encoding encoding, bool strip_cr);
// The UTF-8 text of a decoded side, without its terminator.
std::string side_text(const decoded_text& side);
// A text diff of the two sides.
shared_file_diff compare_sides(file_diff_texts sides, bool ignore_whitespace);
// The provider's answers for these diffs, for any provider that makes them.
bool plain_text_sides(const file_diff& diff, file_diff_texts& out);
shared_file_diff plain_replace_side(const file_diff& base, bool new_side, const predicted_side& side,
                                    bool ignore_whitespace, bool& has_changes);

class plain_diff_provider final : public file_diff_provider {
public:
    // Both outlive the provider.
    plain_diff_provider(repository_source& source, work_queue& ui_queue)
        : source_(source), ui_queue_(ui_queue) {}

    provider_request* request_diff(const file_diff_key& key, bool ignore_whitespace,
                                   diff_callback done) override;
    provider_request* request_merge(const file_merge_key&, merge_callback) override { return nullptr; }
    provider_request* request_blob(const blob_key&, blob_callback) override { return nullptr; }

    bool has_content(const file_diff& diff) const override { return diff.status == 0; }
    bool text_sides(const file_diff& diff, file_diff_texts& out) const override {
        return plain_text_sides(diff, out);
    }
    shared_file_diff replace_side(const file_diff& base, bool new_side, const predicted_side& side,
                                  bool ignore_whitespace, bool& has_changes) override {
        return plain_replace_side(base, new_side, side, ignore_whitespace, has_changes);
    }

    // Reads and compares now.
    shared_file_diff load(const file_diff_key& key, bool ignore_whitespace);

private:
    repository_source& source_;
    work_queue& ui_queue_;
};

// Greedy rename pairing: additions in list order each take the nearest remaining deletion.
#include "ostrel/diff/renames.h"

#include "ostrel/objects/git_mode.h"
#include "ostrel/objects/object_store.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

namespace {

// Pairs deleted files with added ones by comparing fingerprints of their lines. detect_renames
// first turns the deleted blobs into rename_candidate records, then lets the additions, in list
// order, take the nearest record below the threshold; the addition becomes the rename and the
// deletion leaves the list. A record is used once, so an earlier addition can take a source that a
// later one resembles more. A set cancel flag ends either loop without an error and keeps the
// renames made so far.
struct rename_candidate {
    content_fingerprint fingerprint;
    std::string path;
    object_id id;
    uint16_t mode;
};

// False for a blob that is not compared: one too large to read, or absent. A damaged one is an
// error: pairing without it would make up where a file came from.
result<bool> read_blob(object_store& store, object_cache* cache, const object_id& id,
                       SP<const buffer>& content) {
    auto found = read_object_of_type(store, id, object_type::blob, cache, size_limit::object);
    if (!found.ok()) {
        if (found.error().is(error_kind::size_limit) || found.error().is(error_kind::not_found))
            return false;
        return found.take_error();
    }
    content = found.value().content;
    return true;
}

} // namespace

content_fingerprint line_fingerprint(const uint8_t* data, uint64_t length) {
    uint32_t counts[fingerprint_buckets] = {};
    const char* position = reinterpret_cast<const char*>(data);
    const char* const end = position + length;
    while (position < end) {
        const char* line_end = static_cast<const char*>(std::memchr(position, '\n', end - position));
        if (!line_end)
            line_end = end;
        // The line feed is left out of the hash, so "a\nb" and "a\nb\n" get the same fingerprint.
        // An empty blob gets one without bits.
        ++counts[fingerprint_bucket(position, uint64_t(line_end - position))];
        position = line_end + 1;
    }
    return select_fingerprint_bits(counts);
}

result<bool> detect_renames(object_store& store, object_cache* cache,
                            std::vector<diff_summary_entry>& entries, cancel_flag* cancel, bool wide) {
    const size_t limit = wide ? 32768 : 8192;
    // With ten lines in ten buckets on both sides, one line changed to a new bucket leaves 2
    // differing bits of 10, or 0.2, which passes either threshold; two such lines give 0.4, which
    // only the wide setting accepts.
    const float threshold = wide ? 0.45f : 0.35f;
    size_t additions = 0, deletions = 0;
    for (const diff_summary_entry& entry : entries) {
        additions += object_id_is_zero(entry.old_id);
        deletions += object_id_is_zero(entry.new_id);
    }
    if (additions == 0 || deletions == 0 || additions + deletions > limit)
        return false;

    std::vector<rename_candidate> candidates;
    for (const diff_summary_entry& entry : entries) {
        if (cancel && *cancel)
            break;
        // A submodule names a commit of another repository: it has no content to compare.
        if (!object_id_is_zero(entry.new_id) || entry.old_mode == git_mode::submodule)
            continue;
        SP<const buffer> content;
        if (TRY(read_blob(store, cache, entry.old_id, content)))
            candidates.push_back({line_fingerprint(content->data(), content->size()), entry.old_path,
                                  entry.old_id, entry.old_mode});
    }

    bool renamed = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (cancel && *cancel)
            break;
        if (!object_id_is_zero(entries[i].old_id) || candidates.empty() ||
            entries[i].new_mode == git_mode::submodule)
            continue;
        SP<const buffer> content;
        if (!TRY(read_blob(store, cache, entries[i].new_id, content)))
            continue;
        const content_fingerprint fingerprint = line_fingerprint(content->data(), content->size());
        // Starting at 1 with a strict comparison keeps disjoint fingerprints out and lets the
        // first of equally near candidates win. Two empty blobs have distance 0 and so can pair.
        float best_distance = 1.0f;
        size_t best = candidates.size();
        for (size_t c = 0; c < candidates.size(); ++c) {
            const float distance = fingerprint_distance(fingerprint, candidates[c].fingerprint);
            if (distance < best_distance) {
                best_distance = distance;
                best = c;
            }
        }
        if (best == candidates.size() || !(best_distance < threshold))
            continue;
        const rename_candidate source = std::move(candidates[best]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
        diff_summary_entry& addition = entries[i];
        addition.old_path = source.path;
        addition.old_id = source.id;
        addition.old_mode = source.mode;
        // The deletion is looked up by path, id and mode because earlier erasures have shifted the
        // positions in entries.
        for (size_t d = 0; d < entries.size(); ++d) {
            const diff_summary_entry& deletion = entries[d];
            if (object_id_is_zero(deletion.new_id) && deletion.old_path == source.path &&
                deletion.old_id == source.id && deletion.old_mode == source.mode) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(d));
                // With the addition at 5 and the deletion at 2, the addition now sits at 4;
                // stepping i back to 4 makes the loop's increment land on 5, the entry that was at
                // 6.
                if (d < i)
                    --i; // the walk goes on with the entry after this addition
                break;
            }
        }
        renamed = true;
    }
    return renamed;
}

// An addition or deletion from diff_trees carries the same path on both sides, and one from
// diff_tree_to_index has an empty path on the missing side, so neither counts as a rename here.
void move_renames_last(std::vector<diff_summary_entry>& entries) {
    const auto is_rename = [](const diff_summary_entry& e) {
        return !e.old_path.empty() && !e.new_path.empty() && e.old_path != e.new_path;
    };
    if (std::none_of(entries.begin(), entries.end(), is_rename))
        return;
    std::stable_partition(entries.begin(), entries.end(),
                          [&](const diff_summary_entry& e) { return !is_rename(e); });
}

} // namespace ostrel

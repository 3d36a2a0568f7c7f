// Moved-line detection: the removed hunks of a commit are candidates; each added hunk of the file
// picks the closest candidate by word fingerprint, then its lines pick candidate lines by gram
// fingerprint with a penalty for leaving the candidate's order.
#include "ostrel/blame/moved_lines.h"

#include "core/diff/diff_lines.h"
#include "ostrel/blame/blame.h"
#include "ostrel/diff/moved_lines_fingerprint.h"

#include <cmath>

namespace ostrel {

namespace {

// Finds where the lines that a commit added to a file came from. collect_candidates compares the
// commit's changed files with the first parent and keeps the hunks that removed something;
// find_moved_lines then compares the one file with its parent version, and match_hunk writes the
// sources it finds into a result indexed by line. Hunks and candidates are views into blobs, so
// the keep vector has to outlive them. Objects reported as absent count as nothing to compare,
// while other errors end the run.
constexpr float hunk_distance_limit = 0.75f;
// A score adds the gap between relative positions to the fingerprint distance. A line at the start
// of its hunk and one nine tenths down the other are 0.9 apart, too far to match however alike
// they are.
constexpr float line_score_limit = 0.35f;
constexpr float out_of_order_penalty = 0.1f;

struct moved_line_candidate {
    std::string path;
    substring removed_text; // views a blob kept alive by the caller
    // 0-based, since an index into the hunk's lines is added to it to give the source line.
    uint64_t old_start = 0;
    uint64_t old_count = 0;
    // Computed once, when the candidate is made, because every added hunk of the file is compared
    // with it.
    content_fingerprint words;
};

result<substring> blob_text(blame_history& history, const object_id& id, std::vector<object_data>& keep) {
    // A side that does not exist, such as the old side of an added file, reads as empty text, so
    // the other side's lines all count as added or removed.
    if (object_id_is_zero(id))
        return substring();
    std::optional<object_data> blob = TRY(absent_as_nothing(history.read_blob(id)));
    if (!blob)
        return substring();
    // Growing keep moves the object_data but not the content it points to, so views returned
    // earlier stay valid.
    keep.push_back(std::move(*blob));
    return keep.back().content->bytes();
}

result<std::vector<moved_line_candidate>> collect_candidates(blame_history& history, const object_id& target,
                                                             std::vector<object_data>& keep) {
    std::vector<moved_line_candidate> candidates;
    const std::optional<std::vector<history_file_change>> changes =
        TRY(absent_as_nothing(history.changes_to_first_parent(target)));
    if (!changes)
        return candidates;
    for (const history_file_change& change : *changes) {
        const substring old_text = TRY(blob_text(history, change.old_id, keep));
        const substring new_text = TRY(blob_text(history, change.new_id, keep));
        // A hunk that only inserts has no lines that could have moved elsewhere. The filter also
        // gives each candidate at least one line, which match_hunk relies on when it divides by
        // their number.
        for (const diff_hunk& h : diff_lines(old_text, new_text, false))
            if (h.old_count > 0)
                candidates.push_back(
                    {change.old_path, h.old_text, h.old_start, h.old_count, word_fingerprint(h.old_text)});
    }
    return candidates;
}

// The first `count` lines of a hunk's text, without their line feeds; lines past the end are empty.
std::vector<content_fingerprint> line_fingerprints(substring text, uint64_t count) {
    std::vector<content_fingerprint> result;
    result.reserve(count);
    const char* p = text.begin;
    // Gives exactly count entries, so that an index in the result is a line's offset in its hunk.
    // The text x, line feed, y with a count of 3 gives x, y and an empty line.
    for (uint64_t i = 0; i < count; ++i) {
        const char* end = p < text.end ? substring(p, text.end).find_char('\n') : nullptr;
        // The last line may have no line feed and then runs to the end of the text; past that, the
        // line is empty and p stays where it is.
        if (!end)
            end = p < text.end ? text.end : p;
        result.push_back(gram_fingerprint(substring(p, end)));
        p = end < text.end ? end + 1 : end;
    }
    return result;
}

// Writes to result at new_start plus the line's offset, without a bounds check, so result must
// already have an entry for every line of the new text. A hunk that adds no lines changes nothing.
void match_hunk(const diff_hunk& hunk, const std::vector<moved_line_candidate>& candidates,
                std::vector<moved_line_source>& result) {
    const content_fingerprint added_words = word_fingerprint(hunk.new_text);
    const moved_line_candidate* best = nullptr;
    float best_distance = 1.0f;
    for (const moved_line_candidate& c : candidates) {
        const float d = fingerprint_distance(added_words, c.words);
        // Strictly less, so the earlier candidate wins a tie, and one at distance 1 is not picked
        // at all.
        if (d < best_distance) {
            best_distance = d;
            best = &c;
        }
    }
    if (!best || !(best_distance < hunk_distance_limit))
        return;

    const std::vector<content_fingerprint> removed = line_fingerprints(best->removed_text, best->old_count);
    const std::vector<content_fingerprint> added = line_fingerprints(hunk.new_text, hunk.new_count);
    const float m = float(added.size()), n = float(removed.size());
    const uint64_t no_match = ~uint64_t(0);
    uint64_t previous = no_match;
    for (uint64_t p = 0; p < added.size(); ++p) {
        // A line without grams (a blank line) neither matches nor breaks the block's continuity.
        if (added[p].empty())
            continue;
        float best_score = 1.0f;
        uint64_t best_line = no_match;
        for (uint64_t q = 0; q < removed.size(); ++q) {
            float score = std::fabs(float(p) / m - float(q) / n) + fingerprint_distance(added[p], removed[q]);
            if (previous != no_match && q != previous + 1)
                score += out_of_order_penalty;
            if (score < best_score) {
                best_score = score;
                best_line = q;
            }
        }
        if (best_line != no_match && best_score < line_score_limit) {
            moved_line_source& source = result[hunk.new_start + p];
            source.path = best->path;
            source.line = best->old_start + best_line;
            previous = best_line;
        } else {
            // A line without a source ends the block, so the next line may match anywhere without
            // the penalty.
            previous = no_match;
        }
    }
}

} // namespace

result<std::optional<std::pair<object_id, std::string>>>
find_blob_in_parent(blame_history& history, const object_id& target, const object_id& parent, substring path,
                    const object_id& blob) {
    using source = std::optional<std::pair<object_id, std::string>>;
    const std::optional<history_changes> found =
        TRY(absent_as_nothing(history.changes_for_followed_path(parent, target, path)));
    // No value means that the comparison gave no answer for this blob; a zero id means that it
    // did, and the file is new. find_moved_lines tries the same path for the first but not for the
    // second.
    if (!found)
        return source();
    for (const history_file_change& change : found->changes) {
        if (change.new_id != blob)
            continue;
        if (object_id_is_zero(change.old_id))
            return source(std::make_pair(object_id{}, std::string()));
        return source(std::make_pair(change.old_id, change.old_path));
    }
    return source();
}

result<std::vector<moved_line_source>> find_moved_lines(blame_history& history, substring path,
                                                        const object_id& target) {
    using sources = std::vector<moved_line_source>;
    std::vector<object_data> keep; // blobs whose bytes the hunks and candidates view
    const std::vector<moved_line_candidate> candidates = TRY(collect_candidates(history, target, keep));

    const std::optional<history_commit> commit = TRY(absent_as_nothing(history.read_commit(target)));
    // A root commit has no older version whose lines could have moved.
    if (!commit || commit->parents.empty())
        return sources();
    const std::optional<history_commit> parent =
        TRY(absent_as_nothing(history.read_commit(commit->parents[0])));
    if (!parent)
        return sources();
    const object_id blob = TRY(history.find_path_in_tree(commit->tree, path));
    std::optional<std::pair<object_id, std::string>> source =
        TRY(find_blob_in_parent(history, target, commit->parents[0], path, blob));
    // The comparison above skips files changed in place; such a file's parent version is at the
    // same path, and blocks moved inside it are what this detection is most often asked about.
    if (!source) {
        const object_id same_path = TRY(history.find_path_in_tree(parent->tree, path));
        if (object_id_is_zero(same_path))
            return sources();
        source = std::make_pair(same_path, path.to_string());
    }

    // For a file that the commit added, the id is zero and the old text empty, so all of its lines
    // are looked up among those removed elsewhere.
    const substring old_text = TRY(blob_text(history, source->first, keep));
    const substring new_text = TRY(blob_text(history, blob, keep));
    const std::vector<diff_hunk> hunks = diff_lines(old_text, new_text, false);
    if (hunks.empty())
        return sources();
    // From here on the result has its full length, even if no source is found. A text of two lines
    // that both end in a line feed has three entries.
    sources result(blame_line_count(new_text));
    if (candidates.empty())
        return result;
    // The hunks cover separate lines of the new text, so they do not overwrite one another's
    // entries. A candidate is not used up by a match: two added copies of a block can name the
    // same source.
    for (const diff_hunk& hunk : hunks)
        match_hunk(hunk, candidates, result);
    return result;
}

} // namespace ostrel

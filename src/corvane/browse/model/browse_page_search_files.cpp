// Which files of each loaded comparison the current history search keeps: the query's file terms
// decide per file, the rest of the query says nothing about files.
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/query/commit_query.h"

namespace {

// An undecided term has no say: and/or pass over it, and a file still undecided at the end stays
// in the list. Only exclude drops a file.
enum class file_verdict { undecided, keep, exclude };

bool pattern_matches(const ostrel::path_pattern& pattern, const std::string& path) {
    // An entry may lack its old or new path; an empty path matches no pattern, so the other path
    // decides.
    if (path.empty())
        return false;
    ostrel::pattern_match state = ostrel::pattern_match::none;
    pattern.matches(ostrel::split_file_name(substring(path)), false, state);
    return state == ostrel::pattern_match::matched;
}

// The first 64 entries are bits of one integer and later ones sit in a list, so entry 70 is
// position 6 of more_matched_entries. An index past that list counts as not matched.
bool entry_matched(const filter_commit_data& match, size_t index) {
    if (index < 64)
        return (match.matched_entries >> index) & 1;
    return index - 64 < match.more_matched_entries.size() && match.more_matched_entries[index - 64];
}

file_verdict keep_if(bool kept) {
    return kept ? file_verdict::keep : file_verdict::exclude;
}

// `match` is the search's record of the commit; null when the commit has none.
file_verdict evaluate(const query_node& node, const ostrel::diff_summary_entry& file, size_t index,
                      const filter_commit_data* match) {
    switch (node.kind) {
    case query_node_kind::path:
        if (!node.pattern)
            return file_verdict::undecided;
        return keep_if(pattern_matches(*node.pattern, file.old_path) ||
                       pattern_matches(*node.pattern, file.new_path));
    case query_node_kind::file:
    case query_node_kind::file_lines:
        // Without a recorded path the term cannot tell the files apart, so it excludes none of
        // them.
        if (!match || match->path.empty())
            return file_verdict::undecided;
        return keep_if(match->path == file.new_path || match->path == file.old_path);
    case query_node_kind::contents:
        if (!match)
            return file_verdict::undecided;
        return keep_if(entry_matched(*match, index));
    case query_node_kind::and_:
    case query_node_kind::or_: {
        const file_verdict left =
            node.left ? evaluate(*node.left, file, index, match) : file_verdict::undecided;
        const file_verdict right =
            node.right ? evaluate(*node.right, file, index, match) : file_verdict::undecided;
        if (left == file_verdict::undecided)
            return right;
        if (right == file_verdict::undecided)
            return left;
        // Both operators keep a file that either side keeps, so keep with exclude gives keep under
        // and_ too: a commit may meet the two terms through two different files.
        return keep_if(left == file_verdict::keep || right == file_verdict::keep);
    }
    // Terms about the commit, not its files, and a negation, leave the file to the others.
    case query_node_kind::text:
    case query_node_kind::author:
    case query_node_kind::commit:
    case query_node_kind::tree:
    case query_node_kind::max_parents:
    case query_node_kind::min_parents:
    case query_node_kind::branch:
    case query_node_kind::before:
    case query_node_kind::after:
    case query_node_kind::not_:
    case query_node_kind::invalid:
        break;
    }
    return file_verdict::undecided;
}

} // namespace

void update_search_file_matches(
    page_parts<browse_delivered_state, const browse_mode_state, const browse_history_state> page) {
    std::vector<loaded_tree_diff>& tree_diffs = page.delivered().tree_diffs;
    const browse_history_state& history = page.history();
    // Cleared before the mode is looked at, so leaving search or blame also drops the old matches.
    for (loaded_tree_diff& diff : tree_diffs)
        diff.matched_entries.clear();
    if (page.mode().mode != ui_mode::search && page.mode().mode != ui_mode::blame)
        return;
    const query_node query = parse_commit_query(substring(page.mode().filter_query), nullptr, nullptr);
    for (loaded_tree_diff& diff : tree_diffs) {
        const filter_commit_data* match = nullptr;
        // The stored position is checked against search_match_data before use; a commit with no
        // usable record is evaluated with a null match.
        if (const auto* found = history.search_match_index.find(diff.key.new_id);
            found && found->value < history.search_match_data.size())
            match = &history.search_match_data[found->value];
        const std::vector<ostrel::diff_summary_entry>& entries = diff.entries();
        // The position i is what entry_matched looks up, so entries must be in the order in which
        // the search numbered them.
        for (size_t i = 0; i < entries.size(); ++i)
            if (evaluate(query, entries[i], i, match) != file_verdict::exclude)
                diff.matched_entries.push_back(entries[i]);
    }
}

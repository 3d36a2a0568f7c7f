// The commit matcher: one commit against one query tree.
#include "corvane/operations/graph/commit_matcher.h"

#include "core/diff/diff_lines.h"
#include "core/fs/path.h"
#include "core/text/inline_buffer.h"
#include "ostrel/content/commit_message_text.h"
#include "ostrel/diff/renames.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/tree_parser.h"
#include "ostrel/patterns/path_pattern.h"

#include <algorithm>
#include <utility>

namespace {

// Octal 040000, the mode a tree entry has when it names a directory.
constexpr uint16_t tree_mode = 0x4000;

// An empty path matches nothing, whatever the pattern. `state` starts as none and only a final
// `matched` counts, so a pattern that leaves it alone or reports another state is no match.
bool path_matches(const ostrel::path_pattern& pattern, const std::string& path) {
    if (path.empty())
        return false;
    ostrel::pattern_match state = ostrel::pattern_match::none;
    pattern.matches(ostrel::split_file_name(substring(path)), false, state);
    return state == ostrel::pattern_match::matched;
}

// The rest of `path` after the comparison's directory prefix starts with the entry's name.
bool on_the_way(substring path, substring prefix, const ostrel::tree_entry* entry) {
    if (!path.starts_with(prefix))
        return false;
    if (!entry)
        return true;
    // With path "src/ui/view.cpp" and prefix "src/", the rest is "ui/view.cpp", so an entry "ui"
    // passes. So would an entry "u", because names are compared as plain prefixes; callers must
    // still look for the exact path in the result.
    return substring(path.begin + prefix.size(), path.end).starts_with(entry->name_view());
}

// The pointer looks into `entries`, so it lasts only as long as the caller keeps that vector
// unchanged.
const ostrel::diff_summary_entry* entry_with_new_path(const std::vector<ostrel::diff_summary_entry>& entries,
                                                      substring path) {
    for (const ostrel::diff_summary_entry& entry : entries)
        if (substring(entry.new_path) == path)
            return &entry;
    return nullptr;
}

} // namespace

// One object serves one pair of commit and parent index, since what it reads is kept for later
// terms. The pointers are stored as given and must outlive the matcher; the work-tree path is
// copied.
commit_matcher::commit_matcher(commit_summary* commit, uint64_t parent_index, ostrel::object_store* store,
                               ostrel::object_cache* cache, const ostrel::attribute_store* attributes,
                               substring work_tree, ostrel::cancel_flag* stopped, filter_commit_data* data)
    : commit_(commit), parent_index_(parent_index), store_(store), cache_(cache), attributes_(attributes),
      work_tree_(work_tree.to_string()), stopped_(stopped), data_(data) {}

const ostrel::commit& commit_matcher::parsed_commit() {
    if (commit_read_)
        return parsed_;
    // Set before the read, so a missing store or a failed read is remembered as well: later calls
    // return the same invalid commit instead of trying again.
    commit_read_ = 1;
    if (!store_)
        return parsed_;
    auto read = store_->find_object(commit_->id, cache_, ostrel::size_limit::object);
    if (read.ok() && read.value().type == ostrel::object_type::commit) {
        // The data moves into a member before it is parsed because the parsed commit's text parts
        // view these bytes, and they have to stay in memory as long as `parsed_` is used.
        commit_data_ = read.release_value();
        parsed_ = ostrel::parse_commit(commit_data_.content->bytes());
    }
    return parsed_;
}

// The result views either the commit's own bytes or `decoded_message_`, both held by the matcher,
// so it must not outlive it. Decoding happens at most once, and only for a message that cannot be
// used as it stands.
substring commit_matcher::message_text() {
    const ostrel::commit& parsed = parsed_commit();
    if (ostrel::commit_message_is_text(parsed))
        return parsed.message;
    if (!message_decoded_) {
        message_decoded_ = 1;
        decoded_message_ = ostrel::commit_message_text(parsed);
    }
    return substring(decoded_message_);
}

bool commit_matcher::parent_tree(ostrel::object_id& parent, ostrel::object_id& tree) {
    const ostrel::commit& own = parsed_commit();
    // A valid commit also means that `store_` is set, as parsed_commit reads nothing without one.
    // The dereferences of the store in compare and find_rename rely on this.
    if (!own.valid)
        return false;
    tree = own.tree;
    // Success without touching `parent`: past the last parent there is no tree to compare with.
    // compare makes the same test and lists the whole tree as added, so the two conditions must
    // stay alike.
    if (parent_index_ >= commit_->parent_count)
        return true;
    auto read = store_->find_object(commit_->parent(static_cast<uint32_t>(parent_index_))->id, cache_,
                                    ostrel::size_limit::object);
    if (!read.ok() || read.value().type != ostrel::object_type::commit)
        return false;
    const ostrel::commit parsed = ostrel::parse_commit(read.value().content->bytes());
    if (!parsed.valid)
        return false;
    // Only the tree id is copied out; the parent's data is released on return, so no text part of
    // `parsed` may be kept.
    parent = parsed.tree;
    return true;
}

std::vector<ostrel::diff_summary_entry>
commit_matcher::compare(const ostrel::diff_entry_predicate& predicate) {
    std::vector<ostrel::diff_summary_entry> out;
    ostrel::object_id parent;
    ostrel::object_id tree;
    if (!parent_tree(parent, tree))
        return out;
    inline_buffer path;
    const result<void> done =
        parent_index_ >= commit_->parent_count
            ? ostrel::list_tree_as_added(*store_, cache_, attributes_, path, tree, stopped_, out)
            : ostrel::diff_trees(*store_, cache_, attributes_, path, parent, tree, predicate, stopped_, out);
    // A comparison that fails midway may have added entries already. They are dropped, so callers
    // see a complete list or an empty one.
    if (!done.ok())
        out.clear();
    return out;
}

const std::vector<ostrel::diff_summary_entry>& commit_matcher::changes() {
    if (!changes_done_) {
        changes_done_ = 1;
        changes_ = compare(nullptr);
    }
    return changes_;
}

std::vector<ostrel::diff_summary_entry> commit_matcher::diff1(substring path) {
    return compare([path](substring prefix, const ostrel::tree_entry*, const ostrel::tree_entry* new_entry) {
        return on_the_way(path, prefix, new_entry);
    });
}

std::vector<ostrel::diff_summary_entry> commit_matcher::diff1_added_and_all_deleted(substring path) {
    return compare(
        [path](substring prefix, const ostrel::tree_entry* old_entry, const ostrel::tree_entry* new_entry) {
            // An added entry is followed only towards `path`, while anything deleted is taken
            // wherever it lies, since the file may have come from any directory.
            if (!old_entry)
                return on_the_way(path, prefix, new_entry);
            if (!new_entry)
                return true;
            // An entry present on both sides matters only as a directory that may hold deletions
            // further down. Files that were merely modified are left out.
            return new_entry->mode == tree_mode;
        });
}

std::string commit_matcher::term_path(const std::string& path) const {
    std::string internal = from_native_path(path);
    // The extra character is the separator: with work tree "/w/repo", "/w/repo/src/a.c" loses 8
    // characters and becomes "src/a.c", the form the comparison's entries use. A path that is
    // already relative passes through.
    if (!work_tree_.empty() && substring(internal).starts_with(work_tree_))
        internal.erase(0, std::min(internal.size(), work_tree_.size() + 1));
    return internal;
}

bool commit_matcher::find_rename(substring path, ostrel::diff_summary_entry& out) {
    std::vector<ostrel::diff_summary_entry> entries = diff1_added_and_all_deleted(path);
    // Detection works on `entries` in place, so the path's entry is looked up afterwards, when it
    // can carry the old path.
    const result<bool> renamed = ostrel::detect_renames(*store_, cache_, entries, stopped_, true);
    if (!renamed.ok() || !renamed.value())
        return false;
    const ostrel::diff_summary_entry* entry = entry_with_new_path(entries, path);
    if (!entry)
        return false;
    out = *entry;
    return true;
}

bool commit_matcher::match_path(const query_node& node) {
    if (!node.pattern)
        return false;
    for (const ostrel::diff_summary_entry& entry : changes()) {
        // Both sides are tried so that a deleted file matches by its old path. The second attempt
        // puts the work tree in front, for patterns written against full paths.
        if (path_matches(*node.pattern, entry.old_path) || path_matches(*node.pattern, entry.new_path))
            return true;
        if (work_tree_.empty())
            continue;
        if (path_matches(*node.pattern, work_tree_ + "/" + entry.old_path) ||
            path_matches(*node.pattern, work_tree_ + "/" + entry.new_path))
            return true;
    }
    return false;
}

bool commit_matcher::match_file(query_node& node) {
    const std::string path = term_path(node.text);
    const std::vector<ostrel::diff_summary_entry> entries = diff1(path);
    const ostrel::diff_summary_entry* entry = entry_with_new_path(entries, path);
    if (!entry)
        return false;
    // Zero for both lines goes with a term that names the whole file; match_file_lines stores a
    // real range here.
    if (data_) {
        data_->path = path;
        data_->first_line = 0;
        data_->end_line = 0;
    }
    // The parent has the file under the same path, so the node needs no rewriting and the costlier
    // rename search is skipped.
    if (!ostrel::object_id_is_zero(entry->old_id))
        return true;
    ostrel::diff_summary_entry renamed;
    if (find_rename(path, renamed))
        node.text = renamed.old_path;
    else
        file_starts_here_ = 1;
    return true;
}

// An absent side (zero id), an unreadable object and one that is not a blob all give empty data,
// which callers treat as empty text or as no occurrences.
ostrel::object_data commit_matcher::read_blob(const ostrel::object_id& id) {
    if (ostrel::object_id_is_zero(id) || !store_)
        return {};
    auto read = store_->find_object(id, cache_, ostrel::size_limit::object);
    if (!read.ok() || read.value().type != ostrel::object_type::blob)
        return {};
    return read.release_value();
}

bool commit_matcher::match_file_lines(query_node& node) {
    const std::string path = term_path(node.text);
    const std::vector<ostrel::diff_summary_entry> entries = diff1(path);
    const ostrel::diff_summary_entry* found = entry_with_new_path(entries, path);
    if (!found)
        return false;
    ostrel::diff_summary_entry entry = *found;
    if (ostrel::object_id_is_zero(entry.old_id)) {
        ostrel::diff_summary_entry renamed;
        if (find_rename(path, renamed))
            entry = std::move(renamed);
        else
            file_starts_here_ = 1;
    }
    const ostrel::object_data old_blob = read_blob(entry.old_id);
    const ostrel::object_data new_blob = read_blob(entry.new_id);
    const substring old_text = old_blob.content ? old_blob.content->bytes() : substring();
    const substring new_text = new_blob.content ? new_blob.content->bytes() : substring();

    // The node's range is half-open and counted in this commit's version of the file. An end
    // before the start is raised to the start for the tests below.
    const int64_t first = node.first_line;
    const int64_t last = std::max(node.end_line, first);
    int64_t first_shift = 0;
    int64_t end_shift = 0;
    bool touched = false;
    for (const diff_hunk& hunk : diff_lines(old_text, new_text, false)) {
        const int64_t start = static_cast<int64_t>(hunk.new_start);
        const int64_t end = start + static_cast<int64_t>(hunk.new_count);
        const int32_t delta = static_cast<int32_t>(hunk.new_count - hunk.old_count);
        if (first < end && start < last)
            touched = true;
        // Going back to the parent undoes each hunk's growth. If 2 lines became 5 above a range of
        // 10 to 20, delta is 3 and both ends move, giving 7 to 17; if that hunk lies inside the
        // range, only the end moves, giving 10 to 17.
        if (end <= first)
            first_shift -= delta;
        if (end < last)
            end_shift -= delta;
    }
    // Must come before the node is rewritten: the caller gets the path and lines as they are in
    // this commit, not in the parent.
    if (touched && data_) {
        data_->path = path;
        data_->first_line = static_cast<uint32_t>(node.first_line);
        data_->end_line = static_cast<uint32_t>(node.end_line);
    }
    // Done even when no hunk touched the range, because edits elsewhere in the file still shift
    // its lines for the older commits searched next.
    node.text = entry.old_path;
    node.first_line += first_shift;
    node.end_line += end_shift;
    return touched;
}

uint64_t commit_matcher::count_occurrences(const ostrel::object_id& id, substring needle) {
    const ostrel::object_data blob = read_blob(id);
    if (!blob.content)
        return 0;
    substring rest = blob.content->bytes();
    uint64_t count = 0;
    while (const char* at = rest.find(needle)) {
        ++count;
        // Continues after the whole match, so occurrences do not overlap: "aa" is found twice in
        // "aaaa". An empty needle would not advance here; match_contents rejects it beforehand.
        rest = substring(at + needle.size(), rest.end);
    }
    return count;
}

bool commit_matcher::match_contents(const query_node& node) {
    if (node.text.empty())
        return false;
    if (!content_changes_done_) {
        content_changes_done_ = 1;
        // A copy, so that pairing renames leaves `changes_` as the plain comparison that
        // match_path tests.
        content_changes_ = changes();
        const result<bool> renamed =
            ostrel::detect_renames(*store_, cache_, content_changes_, stopped_, false);
        // The order must be final before the loop below, as matches are reported by position in
        // this list.
        if (renamed.ok() && renamed.value())
            ostrel::move_renames_last(content_changes_);
    }
    bool matched = false;
    for (size_t i = 0; i < content_changes_.size(); ++i) {
        const ostrel::diff_summary_entry& entry = content_changes_[i];
        // Equal ids mean equal contents, as in a pure rename, so neither blob has to be read.
        if (entry.old_id == entry.new_id)
            continue;
        // The term asks whether the number of occurrences changed. Text moved within a file, or a
        // changed line that keeps the text, does not match.
        if (count_occurrences(entry.old_id, node.text) == count_occurrences(entry.new_id, node.text))
            continue;
        matched = true;
        if (!data_)
            continue;
        if (i < 64) {
            data_->matched_entries |= uint64_t(1) << i;
        } else {
            // Allocated only once an entry past the first 64 matches. It spans the full list and
            // is indexed by `i` itself, not `i - 64`; its first 64 slots stay false because the
            // bit mask covers them.
            if (data_->more_matched_entries.empty())
                data_->more_matched_entries.assign(content_changes_.size(), false);
            data_->more_matched_entries[i] = true;
        }
    }
    return matched;
}

bool commit_matcher::matches(query_node& node) {
    switch (node.kind) {
    case query_node_kind::text: {
        const ostrel::commit& parsed = parsed_commit();
        return parsed.valid && message_text().find_nocase(node.text);
    }
    case query_node_kind::author: {
        const ostrel::commit& parsed = parsed_commit();
        return parsed.valid &&
               (parsed.author.find_nocase(node.text) || parsed.committer.find_nocase(node.text));
    }
    case query_node_kind::commit: {
        const char* begin = node.text.data();
        const ostrel::object_id prefix = ostrel::object_id_from_hex_prefix(begin, begin + node.text.size());
        return ostrel::object_id_has_prefix(commit_->id, prefix, static_cast<uint32_t>(node.text.size()));
    }
    case query_node_kind::tree: {
        const ostrel::commit& parsed = parsed_commit();
        if (!parsed.valid)
            return false;
        const char* begin = node.text.data();
        const ostrel::object_id prefix = ostrel::object_id_from_hex_prefix(begin, begin + node.text.size());
        return ostrel::object_id_has_prefix(parsed.tree, prefix, static_cast<uint32_t>(node.text.size()));
    }
    case query_node_kind::max_parents:
        // Compared as signed numbers, so a negative bound stays negative: with -1 this test fails
        // for an ordinary commit and min_parents holds.
        return static_cast<int32_t>(commit_->parent_count) <= node.parent_count;
    case query_node_kind::min_parents:
        return node.parent_count <= static_cast<int32_t>(commit_->parent_count);
    case query_node_kind::path:
        return match_path(node);
    case query_node_kind::file:
        return match_file(node);
    case query_node_kind::file_lines:
        return match_file_lines(node);
    case query_node_kind::branch:
        // Nothing about the commit is tested, so the term does not narrow the result; a `not_`
        // above it rejects the commit.
        return true;
    case query_node_kind::contents:
        return match_contents(node);
    case query_node_kind::before:
        // The shift brings the node's time to the scale of the commit's key: 5 becomes 20480. It
        // is done unsigned so that a negative time shifts cleanly, then compared signed. Both
        // bounds are strict, so a key of exactly 20480 is neither before nor after.
        return commit_time_key(commit_) < static_cast<int64_t>(static_cast<uint64_t>(node.time) << 12);
    case query_node_kind::after:
        return static_cast<int64_t>(static_cast<uint64_t>(node.time) << 12) < commit_time_key(commit_);
    case query_node_kind::not_:
        // A missing child makes the term false rather than true, so an incomplete tree does not
        // match everything.
        return node.left && !matches(*node.left);
    case query_node_kind::and_:
        // The right side runs only when the left holds, which spares its reads. File terms rewrite
        // their nodes as they run, so swapping the operands can change what the tree names
        // afterwards.
        return node.left && node.right && matches(*node.left) && matches(*node.right);
    case query_node_kind::or_:
        return node.left && node.right && (matches(*node.left) || matches(*node.right));
    case query_node_kind::invalid:
        break;
    }
    return false;
}

// The in-memory history of the blame and moved-line tests.
#include "ostrel/support/blame_test_history.h"

#include <algorithm>
#include <cstring>

namespace blame_test {

using namespace ostrel;

// Answers history queries from maps filled by commit(): one holds each commit's parents and whole
// file set, the other holds texts under ids computed from them. No changes are stored; compare()
// works them out from two file sets at each query. A commit's id doubles as its tree id, so path
// lookups go straight to the commit map.
object_id memory_history::id_of(const std::string& text) {
    // FNV-1a spread over 20 bytes: distinct for the tests' texts, never zero.
    object_id id;
    uint64_t h = 1469598103934665603ull;
    // h runs on from round to round, so each byte depends on the whole text, and mixing in the
    // round number fills 20 bytes even for an empty text.
    for (size_t round = 0; round < 20; ++round) {
        for (char c : text)
            h = (h ^ uint8_t(c)) * 1099511628211ull;
        h = (h ^ round) * 1099511628211ull;
        id.bytes[round] = uint8_t(h >> 24) | 1;
    }
    return id;
}

object_id memory_history::commit(const std::string& name, const std::vector<object_id>& parents,
                                 const files& contents) {
    // The prefix keeps a commit named "a" apart from a blob whose text is "a". Using a name again
    // replaces the earlier record.
    const object_id id = id_of("commit " + name);
    commits_[id] = {parents, contents};
    for (const auto& [path, text] : contents)
        blobs_[id_of(text)] = text;
    return id;
}

void memory_history::rename_hint(const std::string& old_path, const std::string& new_path) {
    hints_.emplace_back(old_path, new_path);
}

namespace {

error absent() {
    return error(error_kind::not_found, "Unable to find object");
}

} // namespace

result<history_commit> memory_history::read_commit(const object_id& id) {
    ++commit_reads;
    // The default of -1 is never counted down, so cancelled() stays false. After cancel_after(2)
    // it turns true with the second read, which still gets its answer; failed reads count too.
    if (reads_before_cancel_ > 0)
        --reads_before_cancel_;
    if (std::find(damaged_.begin(), damaged_.end(), id) != damaged_.end())
        return error(error_kind::malformed, "Invalid commit");
    const auto found = commits_.find(id);
    if (found == commits_.end())
        return absent();
    return history_commit{id, found->second.parents};
}

result<object_data> memory_history::read_blob(const object_id& id) {
    if (std::find(damaged_.begin(), damaged_.end(), id) != damaged_.end())
        return error(error_kind::malformed, "Invalid delta data");
    const auto found = blobs_.find(id);
    if (found == blobs_.end())
        return absent();
    SP<buffer> content = buffer::create(found->second.size());
    // memcpy needs valid pointers even for zero bytes, so an empty blob skips it.
    if (!found->second.empty())
        std::memcpy(content->mutable_data(), found->second.data(), found->second.size());
    return object_data{object_type::blob, SP<const buffer>(content)};
}

result<object_id> memory_history::find_path_in_tree(const object_id& tree, substring path) {
    // An unknown tree gives the same empty id as a missing path, not an error.
    const auto found = commits_.find(tree);
    if (found == commits_.end())
        return object_id{};
    const auto file = found->second.contents.find(path.to_string());
    return file == found->second.contents.end() ? object_id{} : id_of(file->second);
}

history_changes memory_history::compare(const files& older, const files& newer, const std::string* followed) {
    history_changes result;
    std::vector<history_file_change> deleted, added;
    // With a followed path, edits in place are left out, but deletions are kept as possible rename
    // sources.
    for (const auto& [path, text] : older) {
        const auto other = newer.find(path);
        if (other == newer.end())
            deleted.push_back({id_of(text), path, {}, path});
        else if (other->second != text && !followed)
            result.changes.push_back({id_of(text), path, id_of(other->second), path});
    }
    for (const auto& [path, text] : newer) {
        if (older.count(path))
            continue;
        if (followed && followed->compare(0, path.size(), path) != 0)
            continue;
        added.push_back({{}, path, id_of(text), path});
    }
    // Rename pairing: a hint, or the same content.
    for (history_file_change& a : added) {
        // Deletions are tried in path order and the first match wins. If a and b are deleted and c
        // and d added, all with the same text, c takes a and d takes b.
        for (auto d = deleted.begin(); d != deleted.end(); ++d) {
            bool hinted = false;
            for (const auto& [from, to] : hints_)
                hinted = hinted || (from == d->old_path && to == a.new_path);
            if (!hinted && d->old_id != a.new_id)
                continue;
            a.old_id = d->old_id;
            a.old_path = d->old_path;
            // Each deletion feeds at most one addition. The erase invalidates d, so the loop must
            // end here.
            deleted.erase(d);
            result.renames_detected = true;
            break;
        }
    }
    // Only unpaired deletions are left by now; additions, renamed or not, come last.
    result.changes.insert(result.changes.end(), deleted.begin(), deleted.end());
    result.changes.insert(result.changes.end(), added.begin(), added.end());
    return result;
}

result<history_changes> memory_history::changes_for_followed_path(const object_id& older,
                                                                  const object_id& newer, substring path) {
    const auto o = commits_.find(older), n = commits_.find(newer);
    if (o == commits_.end() || n == commits_.end())
        return absent();
    const std::string followed = path.to_string();
    return compare(o->second.contents, n->second.contents, &followed);
}

result<std::vector<history_file_change>> memory_history::changes_to_first_parent(const object_id& commit) {
    const auto c = commits_.find(commit);
    if (c == commits_.end())
        return absent();
    // A root commit reports no changes, rather than its files as added.
    if (c->second.parents.empty())
        return std::vector<history_file_change>{};
    const auto p = commits_.find(c->second.parents[0]);
    if (p == commits_.end())
        return absent();
    return compare(p->second.contents, c->second.contents, nullptr).changes;
}

} // namespace blame_test

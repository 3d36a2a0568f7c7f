// Blame as git runs it: the lines still to be explained are handed from a commit to its parents
// through line diffs, newest commit first, and a commit is read only while it holds such lines.
// A target other than the start is found first by a walk of the whole history from the start.
#include "ostrel/blame/blame.h"

#include "core/diff/numbered_lines.h"
#include "core/memory/memory_arena.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

namespace ostrel {

namespace {

struct blame_node;
struct node_version;

struct line_origin {
    blame_node* node = nullptr;
    uint64_t line = 0;
};

// Lines of the target still to be explained, as a run of lines of one node's version: final lines
// [final, final + count) are that version's lines [line, line + count).
struct suspect_run {
    uint64_t final = 0;
    uint64_t line = 0;
    uint64_t count = 0;
};

// What the hand-on gives a node that holds lines to explain: only such nodes get one, so the many
// nodes of a walk do not carry it.
struct node_version {
    std::vector<suspect_run> suspects;
    // The blob's numbered lines, kept while the node waits in the queue: children diff against
    // them before the node itself is taken.
    std::shared_ptr<const numbered_text> lines;
};

// The file's state in one commit. A long history makes one per commit it walks, so the fields
// are ordered and sized to keep it small: a smaller node touches fewer fresh pages.
struct blame_node {
    object_id commit;
    object_id blob; // zero: the path does not exist in this commit
    uint32_t parent_count = 0;
    uint32_t serial = 0;                   // the order in which the node was made
    substring path;                        // arena copy
    blame_node** parents = nullptr;        // arena array, made once the node is examined
    const object_id* parent_ids = nullptr; // arena array: the commit's parents
    blame_node* child = nullptr;           // the node through which this one was first reached
    int64_t time = 0;                      // the commit's, for the order of the hand-on
    uint32_t reference_count = 0;          // the target's search: examined nodes listing this one
    bool resolved = false;                 // commit, time, path and blob read
    bool queued = false;                   // the target's search: its parents are (to be) read
    bool waiting = false;                  // the hand-on: in the queue with lines to explain
    node_version* version = nullptr;       // the hand-on's lines and suspects
};

// The first 32 bits of the id, as the node table is keyed.
struct id_prefix_hash {
    size_t operator()(const object_id& id) const {
        uint32_t prefix = 0;
        std::memcpy(&prefix, id.bytes.data(), sizeof prefix);
        return prefix;
    }
};

// The nodes by commit: open addressing on the id's first 32 bits, probed with steps 1, 2, 3...,
// doubled when 4 x count + 4 exceeds 3 x capacity. One slot per node and no allocation per node.
// Nodes are looked up while parents are made; the folding after the target's search rewrites
// the commit of every node it folds, and every node it leaves has its parents by then.
class node_set {
public:
    blame_node* find(const object_id& id) const {
        if (slots_.empty())
            return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t at = id_prefix_hash()(id) & mask, step = 1; slots_[at]; at = (at + step++) & mask)
            if (slots_[at]->commit == id)
                return slots_[at];
        return nullptr;
    }
    // `node` must not be in the set yet.
    void insert(blame_node* node) {
        if (4 * (count_ + 1) + 4 > 3 * slots_.size())
            grow();
        place(slots_, node);
        ++count_;
    }

private:
    static void place(std::vector<blame_node*>& slots, blame_node* node) {
        const size_t mask = slots.size() - 1;
        size_t at = id_prefix_hash()(node->commit) & mask;
        for (size_t step = 1; slots[at]; at = (at + step++) & mask) {
        }
        slots[at] = node;
    }
    void grow() {
        std::vector<blame_node*> larger(slots_.empty() ? 64 : 2 * slots_.size(), nullptr);
        for (blame_node* node : slots_)
            if (node)
                place(larger, node);
        slots_.swap(larger);
    }

    std::vector<blame_node*> slots_;
    size_t count_ = 0;
};

class blame_graph {
public:
    explicit blame_graph(blame_history& history) : history_(history) {}

    // `path` is copied into the arena unless it is there already (a child's path).
    blame_node* make_node(const object_id& commit, substring path, blame_node* child,
                          bool path_in_arena = false) {
        // Nodes never move: they are made in blocks, as a deque's few-node blocks cost an
        // allocation every other commit.
        if (node_count_ % node_block == 0)
            node_blocks_.push_back(std::make_unique<blame_node[]>(node_block));
        blame_node& node = node_blocks_.back()[node_count_++ % node_block];
        node.commit = commit;
        node.path = path_in_arena ? path : arena_.copy(path);
        node.child = child;
        node.serial = static_cast<uint32_t>(node_count_ - 1);
        by_commit_.insert(&node);
        return &node;
    }

    // The target's search, when it is not the start: every commit reached from the start, with the
    // file's path and blob in it. False when cancelled.
    result<bool> find_file_in_history(blame_node* start) {
        std::vector<blame_node*> stack{start};
        start->queued = true;
        while (!stack.empty()) {
            blame_node* n = stack.back();
            stack.pop_back();
            if (history_.cancelled())
                return false;
            TRY(resolve(n));
            if (object_id_is_zero(n->blob))
                continue;
            make_parents(n);
            for (uint64_t i = 0; i < n->parent_count; ++i) {
                blame_node* q = n->parents[i];
                if (!q->queued) {
                    q->queued = true;
                    stack.push_back(q);
                }
            }
        }
        return true;
    }

    // Then a node whose parents all hold the same version takes over its first parent, so that
    // it names the commit that introduced the version. Merges are folded only once the target has
    // been seen, so that a target reachable through another parent is not lost.
    blame_node* merge_unchanged_runs(blame_node* start, const object_id& target) {
        blame_node* target_node = nullptr;
        std::vector<blame_node*> stack{start};
        while (!stack.empty()) {
            blame_node* n = stack.back();
            stack.pop_back();
            for (;;) {
                if (n->commit == target)
                    target_node = n;
                if (n->parent_count == 0 || !(target_node || n->parent_count == 1) ||
                    !parents_hold_same_file(n))
                    break;
                const blame_node* first = n->parents[0];
                n->commit = first->commit;
                n->time = first->time;
                n->path = first->path;
                n->parent_count = first->parent_count;
                n->parents = first->parents;
            }
            for (uint64_t i = 0; i < n->parent_count; ++i) {
                blame_node* q = n->parents[i];
                if (q->reference_count == 0)
                    stack.push_back(q);
                ++q->reference_count;
            }
        }
        return target_node;
    }

    // Every line of the target's version gets the node that wrote it and its number there. The
    // lines are handed from a node to its parents, newest commit first: a parent holding the same
    // version takes them all (the first such parent), otherwise each parent in order takes those
    // its diff leaves unchanged and that earlier parents did not take, and the node keeps the
    // rest. A node is read only while it holds lines, so the walk stops where every line has its
    // origin, and a side branch is not entered past the commits that wrote lines still there.
    // The order of the queue changes no result: a node handed more lines after it was taken
    // is taken again for them. False when cancelled; `origins` is empty when the target holds no
    // readable version.
    result<bool> hand_on_lines(blame_node* target, std::vector<line_origin>& origins) {
        TRY(resolve(target));
        const std::shared_ptr<const numbered_text> held = TRY(lines_of(target));
        if (!held)
            return true;
        // Line feeds + 1: a text ending in a line feed has an empty last line.
        const uint64_t count = line_count(*held);
        origins.assign(count, line_origin{});
        version_of(target).suspects.push_back({0, 0, count});
        std::vector<blame_node*> queue;
        enqueue(queue, target);
        std::vector<suspect_run> suspects, kept;
        while (!queue.empty()) {
            if (history_.cancelled())
                return false;
            std::pop_heap(queue.begin(), queue.end(), taken_later);
            blame_node* n = queue.back();
            queue.pop_back();
            n->waiting = false;
            // Taken out: once they are handed on, the node keeps no room for them.
            suspects = std::move(n->version->suspects);
            n->version->suspects = {};
            TRY(hand_on_from(n, suspects, kept, queue));
            for (const suspect_run& run : suspects)
                for (uint64_t i = 0; i < run.count; ++i)
                    origins[run.final + i] = {n, run.line + i};
            // Lines are held only by nodes that wait: a parent that took nothing lets them go.
            n->version->lines.reset();
            for (uint64_t p = 0; p < n->parent_count; ++p)
                if (n->parents[p]->version && !n->parents[p]->waiting)
                    n->parents[p]->version->lines.reset();
        }
        return true;
    }

private:
    // Newest commit first; among equal times the node made first (nearer the target).
    static bool taken_later(const blame_node* a, const blame_node* b) {
        return a->time != b->time ? a->time < b->time : a->serial > b->serial;
    }

    void enqueue(std::vector<blame_node*>& queue, blame_node* n) {
        if (n->waiting)
            return;
        n->waiting = true;
        queue.push_back(n);
        std::push_heap(queue.begin(), queue.end(), taken_later);
    }

    node_version& version_of(blame_node* n) {
        if (!n->version) {
            versions_.emplace_back();
            n->version = &versions_.back();
        }
        return *n->version;
    }

    static uint64_t line_count(const numbered_text& lines) {
        return lines.lines.size() +
               (lines.lines.empty() || lines.lines.back().text[lines.lines.back().size - 1] == '\n');
    }

    // Hands `suspects` (the node's lines to explain) on to its parents; what stays is the node's.
    result<void> hand_on_from(blame_node* n, std::vector<suspect_run>& suspects,
                              std::vector<suspect_run>& kept, std::vector<blame_node*>& queue) {
        make_parents(n);
        for (uint64_t p = 0; p < n->parent_count; ++p) {
            blame_node* q = n->parents[p];
            if (history_.cancelled())
                return {};
            TRY(resolve(q));
            if (q->blob == n->blob) {
                // The same version: its lines, once numbered, go along.
                if (n->version && n->version->lines && !(q->version && q->version->lines))
                    version_of(q).lines = n->version->lines;
                std::vector<suspect_run>& taken = version_of(q).suspects;
                taken.insert(taken.end(), suspects.begin(), suspects.end());
                suspects.clear();
                enqueue(queue, q);
                return {};
            }
        }
        const std::shared_ptr<const numbered_text> own = TRY(lines_of(n));
        if (!own)
            return {};
        // Sorted by line, so that each run meets the diff's unchanged stretches in order.
        std::sort(suspects.begin(), suspects.end(),
                  [](const suspect_run& a, const suspect_run& b) { return a.line < b.line; });
        const uint64_t own_count = line_count(*own);
        for (uint64_t p = 0; p < n->parent_count && !suspects.empty(); ++p) {
            blame_node* q = n->parents[p];
            if (object_id_is_zero(q->blob))
                continue;
            const std::shared_ptr<const numbered_text> theirs = TRY(lines_of(q));
            if (!theirs)
                continue;
            // The stretches the diff leaves unchanged: lines [from, to) here are the parent's
            // from `parent_from` on, cut where the parent's lines end.
            struct stretch {
                uint64_t from, to, parent_from;
            };
            std::vector<stretch> unchanged;
            const uint64_t parent_count = line_count(*theirs);
            const auto add = [&](uint64_t from, uint64_t to, uint64_t parent_from) {
                if (to <= from || parent_from >= parent_count)
                    return;
                unchanged.push_back(
                    {from, from + std::min(to - from, parent_count - parent_from), parent_from});
            };
            uint64_t from = 0, parent_from = 0;
            for (const line_range_change& h : diff_numbered_texts(numbering_, *theirs, *own)) {
                add(from, h.new_start, parent_from);
                from = h.new_start + h.new_count;
                parent_from = h.old_start + h.old_count;
            }
            add(from, own_count, parent_from);
            std::vector<suspect_run>& taken = version_of(q).suspects;
            const size_t taken_before = taken.size();
            kept.clear();
            size_t first = 0;
            for (const suspect_run& run : suspects) {
                const uint64_t end = run.line + run.count;
                uint64_t at = run.line;
                while (first < unchanged.size() && unchanged[first].to <= run.line)
                    ++first;
                for (size_t s = first; s < unchanged.size() && unchanged[s].from < end; ++s) {
                    const stretch& u = unchanged[s];
                    const uint64_t begin = std::max(at, u.from), stop = std::min(end, u.to);
                    if (begin >= stop)
                        continue;
                    if (at < begin)
                        kept.push_back({run.final + (at - run.line), at, begin - at});
                    taken.push_back(
                        {run.final + (begin - run.line), u.parent_from + (begin - u.from), stop - begin});
                    at = stop;
                }
                if (at < end)
                    kept.push_back({run.final + (at - run.line), at, end - at});
            }
            suspects.swap(kept);
            if (taken.size() > taken_before)
                enqueue(queue, q);
        }
        return {};
    }

    // The parents' nodes, made once: a commit already met keeps its node (and the path it was
    // first met with).
    void make_parents(blame_node* n) {
        if (n->parents || object_id_is_zero(n->blob))
            return;
        const uint32_t count = n->parent_count;
        n->parents = static_cast<blame_node**>(
            arena_.allocate_aligned(alignof(blame_node*), sizeof(blame_node*) * std::max<size_t>(count, 1)));
        for (uint64_t i = 0; i < count; ++i) {
            const object_id& id = n->parent_ids[i];
            blame_node* q = by_commit_.find(id);
            if (!q)
                q = make_node(id, n->path, n, true);
            n->parents[i] = q;
        }
    }

    // The node's numbered lines, kept with it until it has been taken.
    result<std::shared_ptr<const numbered_text>> lines_of(blame_node* n) {
        if (n->version && n->version->lines)
            return n->version->lines;
        std::shared_ptr<const numbered_text> lines = TRY(numbered_blob(n->blob));
        if (lines)
            version_of(n).lines = lines;
        return lines;
    }

    // The node's commit time, path, blob and parents, read once. An absent commit (beyond a
    // shallow clone's end) holds no version of the file.
    result<void> resolve(blame_node* n) {
        if (n->resolved)
            return {};
        n->resolved = true;
        const std::optional<history_commit> commit = TRY(absent_as_nothing(history_.read_commit(n->commit)));
        if (!commit)
            return {};
        n->time = commit->time;
        n->blob = TRY(history_.find_path_in_tree(commit->tree, n->path));
        if (object_id_is_zero(n->blob) && n->child) {
            if (const auto origin = TRY(detect_single_rename(history_, n->commit, n->child->commit,
                                                             n->child->path, n->child->blob))) {
                n->blob = origin->first;
                n->path = arena_.copy(origin->second);
            }
        }
        if (object_id_is_zero(n->blob))
            return {};
        n->parent_count = static_cast<uint32_t>(commit->parents.size());
        object_id* ids = static_cast<object_id*>(arena_.allocate_aligned(
            alignof(object_id), sizeof(object_id) * std::max<size_t>(n->parent_count, 1)));
        std::uninitialized_copy(commit->parents.begin(), commit->parents.end(), ids);
        n->parent_ids = ids;
        return {};
    }

    static bool parents_hold_same_file(const blame_node* n) {
        for (uint64_t i = 0; i < n->parent_count; ++i) {
            const blame_node* q = n->parents[i];
            if (q->blob != n->blob || q->path != n->path)
                return false;
        }
        return true;
    }

    // The blob's numbered lines; null for none (the zero id, or an absent blob). Versions that
    // come back (reverts, merges of equal sides) are numbered once while a node holds them.
    result<std::shared_ptr<const numbered_text>> numbered_blob(const object_id& id) {
        using lines = std::shared_ptr<const numbered_text>;
        if (object_id_is_zero(id))
            return lines();
        const auto known = numbered_.find(id);
        if (known != numbered_.end())
            if (lines held = known->second.lock())
                return held;
        result<object_data> blob = history_.read_blob(id);
        if (!blob.ok()) {
            if (blob.error().is(error_kind::not_found))
                return lines();
            return blob.take_error();
        }
        auto made = std::make_shared<numbered_text>(numbering_.number(blob.value().content->bytes()));
        numbered_[id] = made;
        if (numbering_.held_bytes() > renumber_at_)
            keep_only_live_lines();
        return lines(std::move(made));
    }

    // The numbering holds every distinct line it has seen; over a long history of a file rewritten
    // again and again that is far more than the versions still held, so once it has grown enough
    // it starts over with the lines of those versions alone.
    void keep_only_live_lines() {
        std::vector<std::shared_ptr<numbered_text>> live;
        std::vector<numbered_text*> texts;
        for (auto it = numbered_.begin(); it != numbered_.end();) {
            if (auto held = it->second.lock()) {
                texts.push_back(held.get());
                live.push_back(std::move(held));
                ++it;
            } else {
                it = numbered_.erase(it);
            }
        }
        numbering_.renumber(texts);
        renumber_at_ = 2 * numbering_.held_bytes() + renumber_margin;
    }

    blame_history& history_;
    memory_arena arena_{4096, 4096};
    static constexpr size_t node_block = 1024;
    std::vector<std::unique_ptr<blame_node[]>> node_blocks_;
    size_t node_count_ = 0;
    std::deque<node_version> versions_; // never move: nodes point at them
    node_set by_commit_;
    line_numbering numbering_;
    std::unordered_map<object_id, std::weak_ptr<numbered_text>, id_prefix_hash> numbered_;
    static constexpr uint64_t renumber_margin = 64 * 1024 * 1024;
    uint64_t renumber_at_ = renumber_margin;
};

} // namespace

uint64_t blame_line_count(substring text) {
    return text.count('\n') + 1;
}

result<std::optional<std::pair<object_id, std::string>>>
detect_single_rename(blame_history& history, const object_id& older, const object_id& newer,
                     substring newer_path, const object_id& newer_blob) {
    using source = std::optional<std::pair<object_id, std::string>>;
    const std::optional<history_changes> found =
        TRY(absent_as_nothing(history.changes_for_followed_path(older, newer, newer_path)));
    if (!found || !found->renames_detected)
        return source();
    for (const history_file_change& change : found->changes)
        if (!object_id_is_zero(change.old_id) && change.new_id == newer_blob)
            return source(std::make_pair(change.old_id, change.old_path));
    return source();
}

result<std::vector<object_id>> blame_lines(blame_history& history, const object_id& start,
                                           const object_id& target, substring path, object_data* target_blob,
                                           std::string* target_path, std::vector<uint64_t>& line_numbers,
                                           std::vector<std::string>* line_paths) {
    using lines = std::vector<object_id>;
    blame_graph graph(history);
    blame_node* target_node = graph.make_node(start, path, nullptr);
    if (start != target) {
        // The target's path is the one the start's file had there, across renames.
        if (!TRY(graph.find_file_in_history(target_node)))
            return lines();
        target_node = graph.merge_unchanged_runs(target_node, target);
        if (!target_node)
            return lines();
    }
    std::vector<line_origin> origins;
    if (!TRY(graph.hand_on_lines(target_node, origins)))
        return lines();

    std::vector<object_id> commits;
    commits.reserve(origins.size());
    line_numbers.resize(origins.size());
    for (size_t i = 0; i < origins.size(); ++i) {
        commits.push_back(origins[i].node->commit);
        line_numbers[i] = origins[i].line;
    }
    if (line_paths) {
        line_paths->clear();
        for (const line_origin& origin : origins)
            line_paths->push_back(origin.node->path.to_string());
    }
    if (target_path)
        *target_path = target_node->path.to_string();
    if (target_blob && !object_id_is_zero(target_node->blob)) {
        result<object_data> blob = history.read_blob(target_node->blob);
        if (blob.ok())
            *target_blob = blob.release_value();
        else if (!blob.error().is(error_kind::not_found))
            return blob.take_error();
    }
    return commits;
}

} // namespace ostrel

// Blame in three passes over the history graph: find the file in every commit (following renames),
// merge runs of commits that left it unchanged, then hand line origins from parents to children
// through line diffs.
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

enum node_state : uint8_t { state_new = 0, state_parents_pending = 1, state_done = 2 };

// What phase 3 gives a node: only the nodes left after folding get one, so the many nodes of
// the walk do not carry it.
struct node_version {
    std::vector<line_origin> origins;
    // The blob's numbered lines, kept as long as the origins: children diff against them.
    std::shared_ptr<const numbered_text> lines;
};

// The file's state in one commit. A long history makes one per commit it walks, so the fields
// are ordered and sized to keep it small: a smaller node touches fewer fresh pages.
struct blame_node {
    object_id commit;
    object_id blob; // zero: the path does not exist in this commit
    uint32_t parent_count = 0;
    uint32_t serial = 0;                   // the order in which phase 1 made the node
    substring path;                        // arena copy
    blame_node** parents = nullptr;        // arena array
    const object_id* parent_ids = nullptr; // arena array, phase 1: the commit's parents
    blame_node* child = nullptr;           // the node through which this one was first reached
    int64_t time = 0;                      // the commit's, for the order of phase 3
    uint32_t reference_count = 0;          // examined nodes that list this one as a parent
    uint32_t consumed_count = 0;           // of those, how many have taken its origins
    uint32_t parents_left = 0;             // phase 3: parent slots whose node is not done yet
    uint32_t reached = 0;                  // phase 3: where the node is in the list of nodes reached
    bool resolved = false;                 // phase 1: commit, time, path and blob read
    bool queued = false;                   // phase 1: its parents are (to be) read
    node_state state = state_new;
    node_version* version = nullptr; // phase 3, for a node that holds the file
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
// Phase 1 alone looks nodes up: phase 2 rewrites the commit of every node it folds.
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

    // Phase 1: every commit reached from the start, with the file's path and blob in it. A merge
    // whose parent holds the same version takes all its lines from the first such parent, as git
    // hands them on, so the parents after it are not walked at all and those before it only read:
    // on a long history of merges that leave the file alone, the walk follows one line of commits.
    // `prune` only where nothing else must be met through a skipped parent. False when cancelled.
    result<bool> find_file_in_history(blame_node* start, bool prune) {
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
            const uint32_t count = n->parent_count;
            n->parents = static_cast<blame_node**>(arena_.allocate_aligned(
                alignof(blame_node*), sizeof(blame_node*) * std::max<size_t>(count, 1)));
            for (uint64_t i = 0; i < count; ++i) {
                const object_id& id = n->parent_ids[i];
                blame_node* q = by_commit_.find(id);
                if (!q)
                    q = make_node(id, n->path, n, true);
                n->parents[i] = q;
                if (!prune || count < 2)
                    continue;
                if (history_.cancelled())
                    return false;
                TRY(resolve(q));
                if (q->blob == n->blob) {
                    n->parents[0] = q;
                    n->parent_count = 1;
                    break;
                }
            }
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

    // Phase 2: a node whose parents all hold the same version takes over its first parent, so that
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

    // Phase 3: origins, every node after its parents, oldest commit first among the nodes whose
    // parents are done. A version's origins and lines are dropped once all its children have
    // taken them; taking the oldest first keeps about as many alive as there are branches at one
    // time, where a depth-first walk would keep every side commit whose merge is not done yet.
    // The order changes no result. False when cancelled.
    result<bool> compute_origins(blame_node* start) {
        // The nodes reachable from the start, and for each its children, once per parent slot.
        std::vector<blame_node*> reached{start};
        start->state = state_parents_pending;
        for (size_t i = 0; i < reached.size(); ++i) {
            blame_node* n = reached[i];
            n->parents_left = static_cast<uint32_t>(n->parent_count);
            for (uint64_t p = 0; p < n->parent_count; ++p) {
                blame_node* q = n->parents[p];
                if (q->state == state_new) {
                    q->state = state_parents_pending;
                    reached.push_back(q);
                }
            }
        }
        for (size_t i = 0; i < reached.size(); ++i)
            reached[i]->reached = static_cast<uint32_t>(i);
        std::vector<uint32_t> child_start(reached.size() + 1, 0);
        for (blame_node* n : reached)
            for (uint64_t p = 0; p < n->parent_count; ++p)
                ++child_start[n->parents[p]->reached + 1];
        for (size_t i = 0; i < reached.size(); ++i)
            child_start[i + 1] += child_start[i];
        std::vector<blame_node*> children(child_start.back());
        std::vector<uint32_t> filled(child_start.begin(), child_start.end() - 1);
        for (blame_node* n : reached)
            for (uint64_t p = 0; p < n->parent_count; ++p)
                children[filled[n->parents[p]->reached]++] = n;
        std::vector<uint32_t>().swap(filled);

        // Oldest first; among equal times the node phase 1 made last (the deeper one).
        const auto later = [](const blame_node* a, const blame_node* b) {
            return a->time != b->time ? a->time > b->time : a->serial < b->serial;
        };
        std::vector<blame_node*> ready;
        for (blame_node* n : reached)
            if (n->parents_left == 0)
                ready.push_back(n);
        std::make_heap(ready.begin(), ready.end(), later);
        while (!ready.empty()) {
            if (history_.cancelled())
                return false;
            std::pop_heap(ready.begin(), ready.end(), later);
            blame_node* n = ready.back();
            ready.pop_back();
            TRY(compute_node_origins(n));
            n->state = state_done;
            const uint32_t i = n->reached;
            for (uint32_t c = child_start[i]; c < child_start[i + 1]; ++c) {
                blame_node* child = children[c];
                if (--child->parents_left == 0) {
                    ready.push_back(child);
                    std::push_heap(ready.begin(), ready.end(), later);
                }
            }
        }
        return true;
    }

private:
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

    result<void> compute_node_origins(blame_node* n) {
        std::shared_ptr<const numbered_text> held = TRY(numbered_blob(n->blob));
        if (!held)
            return {};
        versions_.emplace_back();
        node_version& version = versions_.back();
        n->version = &version;
        version.lines = std::move(held);
        const numbered_text& lines = *version.lines;
        // Line feeds + 1: a text ending in a line feed has an empty last line.
        const uint64_t count =
            lines.lines.size() +
            (lines.lines.empty() || lines.lines.back().text[lines.lines.back().size - 1] == '\n');
        version.origins.resize(count);
        for (uint64_t i = 0; i < count; ++i)
            version.origins[i] = {n, i};
        // As git hands lines on: a parent holding the same version takes every line (the first
        // such parent); otherwise each parent in order takes the unchanged lines that earlier
        // parents left, so taking the parents last to first with overwriting leaves each line
        // with the first parent that kept it.
        const blame_node* same = nullptr;
        for (uint64_t p = 0; p < n->parent_count && !same; ++p)
            if (n->parents[p]->blob == n->blob)
                same = n->parents[p];
        if (same && same->version)
            version.origins = same->version->origins;
        for (uint64_t p = n->parent_count; p-- > 0;) {
            blame_node* q = n->parents[p];
            if (!same && q->version && q->version->lines)
                copy_unchanged_runs(*q->version, version);
            // Once every child has taken them, a parent's origins are no longer needed.
            if (++q->consumed_count == q->reference_count && q->version) {
                std::vector<line_origin>().swap(q->version->origins);
                q->version->lines.reset();
            }
        }
        return {};
    }

    // Lines the diff leaves unchanged keep the parent's origins.
    void copy_unchanged_runs(const node_version& parent, node_version& n) {
        auto copy_run = [&](uint64_t from, uint64_t to, uint64_t parent_from) {
            if (to <= from || parent_from >= parent.origins.size())
                return;
            const uint64_t length = std::min(to - from, parent.origins.size() - parent_from);
            std::copy_n(parent.origins.begin() + long(parent_from), length, n.origins.begin() + long(from));
        };
        uint64_t from = 0, parent_from = 0;
        for (const line_range_change& h : diff_numbered_texts(numbering_, *parent.lines, *n.lines)) {
            copy_run(from, h.new_start, parent_from);
            from = h.new_start + h.new_count;
            parent_from = h.old_start + h.old_count;
        }
        copy_run(from, n.origins.size(), parent_from);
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
    blame_node* start_node = graph.make_node(start, path, nullptr);
    // A target other than the start may lie behind a merge's skipped parent.
    if (!TRY(graph.find_file_in_history(start_node, start == target)))
        return lines();
    blame_node* target_node = graph.merge_unchanged_runs(start_node, target);
    if (!target_node)
        return lines();
    // The target's origins must survive its children taking them.
    ++target_node->reference_count;
    if (!TRY(graph.compute_origins(start_node)))
        return lines();

    static const std::vector<line_origin> no_origins;
    const std::vector<line_origin>& origins =
        target_node->version ? target_node->version->origins : no_origins;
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

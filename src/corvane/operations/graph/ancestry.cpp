// Breadth-first reachability and two-sided painting for ahead/behind counts.
#include "corvane/operations/graph/ancestry.h"

#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/graph/locked_graph.h"
#include "corvane/operations/graph/node_table.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Breadth first, so a target near the start is found before the walk goes deep. The queue is a
// vector read from the front (each node enters once); nodes are marked by address with the walk's
// number, so a table kept between walks needs no clearing.
struct ancestor_walk {
    node_map<uint32_t>& marks;
    uint32_t walk;
    std::vector<commit_summary*>& queue;
    int answer = not_reachable;

    bool mark(commit_summary* node) {
        const uint32_t* seen = marks.find(node);
        if (seen && *seen == walk)
            return false;
        marks.insert(node, walk);
        return true;
    }

    // Queues the from commits' nodes; the answer is unknown when one has none.
    void start(const std::vector<ostrel::object_id>& from, const locked_graph& graph) {
        queue.clear();
        for (const ostrel::object_id& id : from) {
            if (ostrel::object_id_is_zero(id))
                continue;
            commit_summary* node = graph.find_commit(id);
            if (!node)
                answer = reachability_unknown;
            else if (mark(node))
                queue.push_back(node);
        }
    }

    int run(const ostrel::object_id& target) {
        for (size_t next = 0; next < queue.size(); ++next) {
            commit_summary* node = queue[next];
            if (node->is_unloaded()) {
                answer = reachability_unknown;
                continue;
            }
            if (same_object_id(node->id, target))
                return reachable;
            for (uint32_t i = 0; i < node->parent_count; ++i)
                if (commit_summary* parent = node->parent(i); mark(parent))
                    queue.push_back(parent);
        }
        return answer;
    }
};

// Takes the graph's lock only for the lookups: loaded nodes' parents no longer change.
int walk_to_ancestor(const std::vector<ostrel::object_id>& from, const ostrel::object_id& target,
                     commit_graph& graph, node_map<uint32_t>& marks, uint32_t walk,
                     std::vector<commit_summary*>& queue) {
    if (ostrel::object_id_is_zero(target))
        return reachability_unknown;
    ancestor_walk walker{marks, walk, queue};
    walker.start(from, locked_graph(graph));
    return walker.run(target);
}

} // namespace

int reachable_from(const std::vector<ostrel::object_id>& from, const ostrel::object_id& target,
                   commit_graph& graph) {
    node_map<uint32_t> marks;
    std::vector<commit_summary*> queue;
    return walk_to_ancestor(from, target, graph, marks, 1, queue);
}

int reachable_from(const std::vector<ostrel::object_id>& from, const ostrel::object_id& target,
                   const locked_graph& graph) {
    if (ostrel::object_id_is_zero(target))
        return reachability_unknown;
    node_map<uint32_t> marks;
    std::vector<commit_summary*> queue;
    ancestor_walk walker{marks, 1, queue};
    walker.start(from, graph);
    return walker.run(target);
}

int reachability_cache::reachable_from(const ostrel::object_id& from, const ostrel::object_id& target,
                                       commit_graph& graph) {
    for (const answer& a : answers_)
        if (a.target == target && a.from == from && a.graph == &graph)
            return a.reachability;
    if (marked_graph_ != &graph || ++walk_ == 0) {
        marks_.free_slots();
        marked_graph_ = &graph;
        walk_ = 1;
    }
    const int found = walk_to_ancestor({from}, target, graph, marks_, walk_, queue_);
    // Menus ask about a handful of refs; a bound keeps a page that lives long from growing it.
    constexpr size_t most_answers = 256;
    if (found != reachability_unknown) {
        if (answers_.size() >= most_answers)
            answers_.erase(answers_.begin());
        answers_.push_back({from, target, &graph, found});
    }
    return found;
}

namespace {

// The loader may still be filling a node that is not loaded yet, so its time is read once, at
// push, and only after the acquiring state check; such a node orders as the oldest and is never
// walked through.
struct paint_entry {
    commit_summary* node;
    int64_t time_key;
    uint8_t interesting;
    bool loaded;
};

struct older_entry {
    bool operator()(const paint_entry& a, const paint_entry& b) const { return a.time_key < b.time_key; }
};

constexpr uint8_t from_first = 1;
constexpr uint8_t from_second = 2;
constexpr uint8_t from_both = from_first | from_second;

} // namespace

ahead_behind count_ahead_behind(commit_summary* first, commit_summary* second) {
    node_map<uint8_t> marks;
    std::vector<paint_entry> heap;
    auto push = [&heap](commit_summary* node, uint8_t interesting) {
        const bool loaded = node->is_loaded();
        heap.push_back({node, loaded ? commit_time_key(node) : INT64_MIN, interesting, loaded});
        std::push_heap(heap.begin(), heap.end(), older_entry());
    };
    push(first, 1);
    push(second, 1);
    marks.insert(first, from_first);
    const uint8_t* second_mark = marks.find(second);
    marks.insert(second, static_cast<uint8_t>((second_mark ? *second_mark : 0) | from_second));
    uint64_t interesting = 2;
    while (interesting > 0 && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), older_entry());
        const paint_entry entry = heap.back();
        heap.pop_back();
        const uint8_t mark = *marks.find(entry.node);
        interesting -= entry.interesting;
        if (!entry.loaded)
            continue;
        for (uint32_t i = 0; i < entry.node->parent_count; ++i) {
            commit_summary* parent = entry.node->parent(i);
            const uint8_t* found = marks.find(parent);
            const uint8_t old = found ? *found : 0;
            if (old == mark)
                continue;
            const uint8_t painted = mark | old;
            marks.insert(parent, painted);
            if (painted == from_both) {
                push(parent, 0);
            } else {
                push(parent, 1);
                ++interesting;
            }
        }
    }
    ahead_behind result{first, second, 0, 0};
    marks.for_each([&result](const auto& slot) {
        if (slot.value == from_first)
            ++result.ahead;
        else if (slot.value == from_second)
            ++result.behind;
    });
    return result;
}

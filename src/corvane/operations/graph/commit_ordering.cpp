// Both history orders: a time heap over loaded parents, and Kahn's algorithm with a time heap.
#include "corvane/operations/graph/commit_ordering.h"

#include <algorithm>

namespace {

void push_newest(std::vector<commit_summary*>& heap, commit_summary* node) {
    heap.push_back(node);
    std::push_heap(heap.begin(), heap.end(), older_commit());
}

commit_summary* pop_newest(std::vector<commit_summary*>& heap) {
    std::pop_heap(heap.begin(), heap.end(), older_commit());
    commit_summary* node = heap.back();
    heap.pop_back();
    return node;
}

// Parents of a node that is not loaded are not known: it has none.
uint32_t known_parent_count(const commit_summary* node) {
    return node->is_loaded() ? node->parent_count : 0;
}

} // namespace

commits_by_time_ordering::commits_by_time_ordering(const std::vector<commit_summary*>& starts) {
    for (commit_summary* node : starts)
        if (node->is_loaded())
            push_newest(heap_, node);
}

std::vector<commit_summary*> commits_by_time_ordering::order() {
    std::vector<commit_summary*> result;
    while (!heap_.empty()) {
        commit_summary* node = pop_newest(heap_);
        if (emitted_.find(node))
            continue;
        emitted_.insert(node, 1);
        result.push_back(node);
        bool parent_loading = false;
        for (uint32_t i = 0; i < node->parent_count; ++i) {
            commit_summary* parent = node->parent(i);
            if (parent->is_unloaded())
                parent_loading = true;
            else
                push_newest(heap_, parent);
        }
        if (parent_loading)
            break;
    }
    return result;
}

std::vector<commit_summary*> order_commits_topologically(const std::vector<commit_summary*>& starts,
                                                         uint32_t expected) {
    std::vector<commit_summary*> unique_starts;
    node_map<uint32_t> counts;
    counts.reserve(expected);
    // First in, first out: every node is queued once, so a list read from the front will do.
    std::vector<commit_summary*> queue;
    queue.reserve(expected);
    for (commit_summary* node : starts) {
        if (counts.find(node))
            continue;
        counts.insert(node, 0);
        unique_starts.push_back(node);
        queue.push_back(node);
    }
    for (size_t next = 0; next < queue.size(); ++next) {
        commit_summary* node = queue[next];
        const uint32_t n = known_parent_count(node);
        for (uint32_t i = 0; i < n; ++i) {
            commit_summary* parent = node->parent(i);
            if (uint32_t* count = counts.find(parent)) {
                ++*count;
                continue;
            }
            counts.insert(parent, 1);
            queue.push_back(parent);
        }
    }

    // The queue held every node once: its memory, touched already, takes the result.
    std::vector<commit_summary*> result = std::move(queue);
    result.clear();
    result.reserve(counts.size());
    std::vector<commit_summary*> heap;
    for (commit_summary* node : unique_starts)
        if (*counts.find(node) == 0)
            push_newest(heap, node);
    while (!heap.empty()) {
        commit_summary* node = pop_newest(heap);
        result.push_back(node);
        const uint32_t n = known_parent_count(node);
        for (uint32_t i = 0; i < n; ++i) {
            commit_summary* parent = node->parent(i);
            if (--*counts.find(parent) == 0)
                push_newest(heap, parent);
        }
    }
    return result;
}

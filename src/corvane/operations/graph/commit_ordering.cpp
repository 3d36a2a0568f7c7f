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

// The two orderings' marks in order_scratch: emitted by the time ordering; seen by the
// topological one, whose count of children not yet placed takes the low bits.
constexpr uint32_t emitted_mark = 0x80000000u;
constexpr uint32_t seen_mark = 0x40000000u;
constexpr uint32_t child_count_bits = seen_mark - 1;

// Clears `mark` from every node that has it, reached from the starts through nodes that have it:
// each marked node was reached from a start through marked parents.
void clear_order_marks(const std::vector<commit_summary*>& starts, uint32_t mark) {
    std::vector<commit_summary*> stack;
    for (commit_summary* node : starts) {
        if (!(node->order_scratch & mark))
            continue;
        node->order_scratch &= ~mark;
        stack.push_back(node);
        while (!stack.empty()) {
            commit_summary* top = stack.back();
            stack.pop_back();
            const uint32_t n = known_parent_count(top);
            for (uint32_t i = 0; i < n; ++i) {
                commit_summary* parent = top->parent(i);
                if (parent->order_scratch & mark) {
                    parent->order_scratch &= ~mark;
                    stack.push_back(parent);
                }
            }
        }
    }
}

} // namespace

commits_by_time_ordering::commits_by_time_ordering(const std::vector<commit_summary*>& starts) {
    for (commit_summary* node : starts) {
        if (node->is_loaded()) {
            starts_.push_back(node);
            push_newest(heap_, node);
        }
    }
}

commits_by_time_ordering::~commits_by_time_ordering() {
    clear_order_marks(starts_, emitted_mark);
}

std::vector<commit_summary*> commits_by_time_ordering::order() {
    std::vector<commit_summary*> result;
    while (!heap_.empty()) {
        commit_summary* node = pop_newest(heap_);
        if (node->order_scratch & emitted_mark)
            continue;
        node->order_scratch |= emitted_mark;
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
    // First in, first out: every node is queued once, so a list read from the front will do.
    std::vector<commit_summary*> queue;
    queue.reserve(expected);
    for (commit_summary* node : starts) {
        if (node->order_scratch & seen_mark)
            continue;
        node->order_scratch |= seen_mark;
        unique_starts.push_back(node);
        queue.push_back(node);
    }
    for (size_t next = 0; next < queue.size(); ++next) {
        commit_summary* node = queue[next];
        const uint32_t n = known_parent_count(node);
        for (uint32_t i = 0; i < n; ++i) {
            commit_summary* parent = node->parent(i);
            if (parent->order_scratch & seen_mark) {
                ++parent->order_scratch;
                continue;
            }
            parent->order_scratch |= seen_mark | 1;
            queue.push_back(parent);
        }
    }

    // The queue held every node once: its memory, touched already, takes the result.
    const size_t seen = queue.size();
    std::vector<commit_summary*> result = std::move(queue);
    result.clear();
    std::vector<commit_summary*> heap;
    for (commit_summary* node : unique_starts)
        if ((node->order_scratch & child_count_bits) == 0)
            push_newest(heap, node);
    while (!heap.empty()) {
        commit_summary* node = pop_newest(heap);
        node->order_scratch &= ~seen_mark;
        result.push_back(node);
        const uint32_t n = known_parent_count(node);
        for (uint32_t i = 0; i < n; ++i) {
            commit_summary* parent = node->parent(i);
            if ((--parent->order_scratch & child_count_bits) == 0)
                push_newest(heap, parent);
        }
    }
    // Only a cycle, which ids make impossible but a damaged store could fake, leaves nodes unplaced.
    // A node is placed only after all its children, so each unplaced one is reached from an
    // unplaced start or an unplaced parent of a placed node through unplaced nodes alone.
    if (result.size() != seen) {
        std::vector<commit_summary*> unplaced;
        for (commit_summary* node : unique_starts)
            if (node->order_scratch & seen_mark)
                unplaced.push_back(node);
        for (commit_summary* node : result)
            for (uint32_t i = 0; i < known_parent_count(node); ++i)
                if (node->parent(i)->order_scratch & seen_mark)
                    unplaced.push_back(node->parent(i));
        clear_order_marks(unplaced, seen_mark | child_count_bits);
    }
    return result;
}

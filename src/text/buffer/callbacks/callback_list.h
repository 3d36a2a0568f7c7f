// Listener lists of (owner, function) entries that stay valid while a walk over them removes
// entries, and the walks that call them.
#pragma once

#include "core/containers/tracked_vector.h"

#include <functional>

class TextBufferView;

template <class Signature>
struct callback_entry {
    const void* owner = nullptr;
    // Set on view-bound lists only.
    TextBufferView* view = nullptr;
    std::function<Signature> function;
};

template <class Signature>
class callback_list {
public:
    void add(const void* owner, std::function<Signature> function, TextBufferView* view = nullptr) {
        entries_.push_back(callback_entry<Signature>{owner, view, std::move(function)});
    }
    // Safe during a walk: the walk goes on with the entries after the removed ones.
    void remove_owner(const void* owner) {
        for (auto it = entries_.begin(), end = entries_.end(); !(it == end); ++it)
            if (it->owner == owner)
                entries_.erase(it);
    }
    void clear() {
        for (auto it = entries_.begin(), end = entries_.end(); !(it == end); ++it)
            entries_.erase(it);
    }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    tracked_vector<callback_entry<Signature>>& entries() { return entries_; }

private:
    tracked_vector<callback_entry<Signature>> entries_;
};

// Calls every entry present when the walk starts and not removed before its turn, in order.
// The function is copied before the call, so an entry may remove itself while it runs.
template <class Signature, class... Args>
void notify_callbacks(callback_list<Signature>& list, Args&&... args) {
    auto& entries = list.entries();
    for (auto it = entries.begin(), end = entries.end(); !(it == end); ++it) {
        const std::function<Signature> function = it->function;
        function(args...);
    }
}

// The view-bound walk: only the entries of view, or all of them when view is null.
template <class Signature>
void notify_view_callbacks(callback_list<Signature>& list, TextBufferView* view) {
    auto& entries = list.entries();
    for (auto it = entries.begin(), end = entries.end(); !(it == end); ++it) {
        if (view && it->view != view)
            continue;
        const std::function<Signature> function = it->function;
        function();
    }
}

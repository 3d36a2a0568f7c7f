// Sources, listeners and observers.
#include "ui/controls/tree/observable.h"

#include <algorithm>

stream_source_base::~stream_source_base() {
    for (auto it = listeners_.begin(), end = listeners_.end(); !(it == end); ++it)
        (*it)->remove_source(*this);
}

// Duplicates are not filtered: a listener subscribed twice is told twice and needs two
// unsubscribes. Both lists are linked before on_subscribed runs.
void subscribe(stream_source_base& source, stream_listener& listener) {
    source.listeners_.push_back(&listener);
    listener.add_source(source);
    source.on_subscribed(listener);
}

void unsubscribe(stream_source_base& source, stream_listener& listener) {
    // When nothing was erased neither side is told.
    if (!source.listeners_.erase_value(&listener))
        return;
    listener.remove_source(source);
    source.on_unsubscribed(listener);
}

void notify(stream_source_base& source) {
    for (auto it = source.listeners_.begin(), end = source.listeners_.end(); !(it == end); ++it)
        (*it)->on_changed();
}

observer::~observer() {
    while (!sources_.empty()) {
        const size_t before = sources_.size();
        unsubscribe(*sources_.back(), *this);
        // If the source no longer listed this observer, unsubscribe changed nothing; dropping the
        // entry here keeps the loop from running forever.
        if (sources_.size() == before)
            sources_.pop_back();
    }
}

void observer::on_changed() {
    if (callback_)
        callback_();
}

void observer::remove_source(stream_source_base& source) {
    // Removes a single entry, matching the single subscription that unsubscribe erases.
    auto found = std::find(sources_.begin(), sources_.end(), &source);
    if (found != sources_.end())
        sources_.erase(found);
}

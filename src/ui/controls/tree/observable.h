// A small publish-and-subscribe scheme through which controls follow shared values: sources tell
// their listeners that something changed; observers run a callback. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/containers/tracked_vector.h"

class stream_listener;

class stream_source_base {
public:
    stream_source_base() = default;
    stream_source_base(const stream_source_base&) = delete;
    stream_source_base& operator=(const stream_source_base&) = delete;
    // Tells every listener that the source is gone.
    virtual ~stream_source_base();
    virtual void on_subscribed(stream_listener&) {}
    virtual void on_unsubscribed(stream_listener&) {}

private:
    friend void subscribe(stream_source_base&, stream_listener&);
    friend void unsubscribe(stream_source_base&, stream_listener&);
    friend void notify(stream_source_base&);
    // Tracked, so that a listener may subscribe or unsubscribe (itself or others) while told.
    tracked_vector<stream_listener*> listeners_;
};

// Owners change current, then call notify.
template <class T>
class observable : public stream_source_base {
public:
    explicit observable(T initial = T{}) : current(initial) {}
    virtual T get() const { return current; }

    T current;
};

// A listener interface: sources keep lists of these, and both sides unlink on destruction. observer
// below adapts a std::function to it.
class stream_listener {
public:
    virtual ~stream_listener() = default;
    virtual void on_changed() = 0;
    virtual void add_source(stream_source_base& source) = 0;
    virtual void remove_source(stream_source_base& source) = 0;
};

// Appends the listener and tells both sides.
void subscribe(stream_source_base& source, stream_listener& listener);
// Removes the listener's first subscription and tells both sides; nothing when it has none.
void unsubscribe(stream_source_base& source, stream_listener& listener);
// on_changed on every listener, in subscription order. Listeners subscribed meanwhile are not told.
void notify(stream_source_base& source);

// Runs its callback on every change of any source it is subscribed to; unsubscribes from all of them,
// the last one first, when destroyed.
class observer final : public stream_listener {
public:
    explicit observer(std::function<void()> callback = {}) : callback_(std::move(callback)) {}
    observer(const observer&) = delete;
    observer& operator=(const observer&) = delete;
    ~observer() override;

    void on_changed() override;
    void add_source(stream_source_base& source) override { sources_.push_back(&source); }
    void remove_source(stream_source_base& source) override;
    const std::vector<stream_source_base*>& sources() const { return sources_; }

private:
    std::function<void()> callback_;
    std::vector<stream_source_base*> sources_;
};

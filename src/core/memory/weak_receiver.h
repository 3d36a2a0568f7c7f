// The one handle for "the receiver may be gone": work posted for later holds a copy, the receiver
// clears it when it dies, and the work asks for the receiver before it touches it.
#pragma once

#include "core/memory/ref_counted.h"

// The receiver makes one in its constructor and calls clear() in its destructor; copies travel in
// closures. get() and clear() belong to the receiver's thread; copies may be made and dropped on
// any thread, since the shared cell's count is atomic. For receivers that are themselves reference
// counted and may be freed on another thread, weak_ref is the tool instead.
template <class T>
class weak_receiver {
public:
    weak_receiver() = default;
    explicit weak_receiver(T* receiver) : cell_(new cell(receiver)) {}

    // The receiver, or null once it cleared the handle (or for an empty handle).
    T* get() const { return cell_ ? cell_->receiver : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    // Every copy answers null from now on.
    void clear() {
        if (cell_)
            cell_->receiver = nullptr;
    }

private:
    struct cell : ref_counted {
        explicit cell(T* r) : receiver(r) {}
        T* receiver;
    };
    SP<cell> cell_;
};

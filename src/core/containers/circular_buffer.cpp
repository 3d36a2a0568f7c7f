// The string ring of text histories.
#include "core/containers/circular_buffer.h"

#include <utility>

// Pushes and pops strings at both ends by moving the two positions, dropping an element from the
// opposite end when a push finds the ring full, and clears each slot it gives up.
void circular_buffer::push_front(std::string text) {
    if (full())
        pop_back();
    if (head_ == 0) {
        head_ += capacity();
        tail_ += capacity();
    }
    --head_;
    at(0) = std::move(text);
}

void circular_buffer::push_back(std::string text) {
    if (full())
        pop_front();
    // With capacity 4, head 5 and tail 8 become 1 and 4, which name the same slots modulo 4.
    if (tail_ == 2 * capacity()) {
        head_ -= capacity();
        tail_ -= capacity();
    }
    ++tail_;
    at(size() - 1) = std::move(text);
}

void circular_buffer::pop_front() {
    at(0).clear();
    ++head_;
}

void circular_buffer::pop_back() {
    at(size() - 1).clear();
    --tail_;
}

void circular_buffer::erase(size_t index) {
    const size_t count = size();
    // Of 5 elements, index 1 has one before it and three after, so the front moves; index 2 is a
    // tie and moves the back.
    if (index < count - 1 - index) {
        for (size_t i = index; i > 0; --i)
            at(i) = std::move(at(i - 1));
        pop_front();
        return;
    }
    for (size_t i = index; i + 1 < count; ++i)
        at(i) = std::move(at(i + 1));
    pop_back();
}

void circular_buffer::clear() {
    for (std::string& s : slots_)
        s.clear();
    head_ = tail_ = capacity();
}

// A fixed-capacity ring of strings with two running positions: element i lives in slot
// (head + i) mod capacity, and the count is tail - head. Both positions start at the capacity and
// are moved back into range by whole capacities.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class circular_buffer {
public:
    explicit circular_buffer(size_t capacity) : slots_(capacity), head_(capacity), tail_(capacity) {}

    size_t capacity() const { return slots_.size(); }
    size_t size() const { return tail_ - head_; }
    bool empty() const { return head_ == tail_; }
    bool full() const { return size() == capacity(); }
    const std::string& operator[](size_t i) const { return slots_[(head_ + i) % capacity()]; }

    // A full ring drops its back element first.
    void push_front(std::string text);
    // A full ring drops its front element first.
    void push_back(std::string text);
    void pop_front();
    void pop_back();
    // The elements on the shorter side move by one slot.
    void erase(size_t index);
    void clear();

private:
    std::string& at(size_t i) { return slots_[(head_ + i) % capacity()]; }

    std::vector<std::string> slots_;
    size_t head_;
    size_t tail_;
};

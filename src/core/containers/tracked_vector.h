// A vector whose live iterators register themselves, so that a walk continues correctly while its
// body erases or appends elements.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Erasing an element moves back every registered iterator that points past it, and a walking
// iterator (one made by begin) that points at it, so that advancing it reaches the next element.
// A walk that takes begin and end at its start visits every element present at the start and not
// erased meanwhile exactly once, and no element appended during the walk. Single-threaded.
template <class T>
class tracked_vector {
public:
    class iterator {
    public:
        iterator(const iterator& other) : iterator(other.owner_, other.position_, other.walking_) {}
        iterator& operator=(const iterator& other) {
            if (this == &other)
                return *this;
            unregister();
            owner_ = other.owner_;
            position_ = other.position_;
            walking_ = other.walking_;
            owner_->iterators_.push_back(this);
            return *this;
        }
        ~iterator() { unregister(); }

        T& operator*() const { return owner_->items_[static_cast<size_t>(position_)]; }
        T* operator->() const { return &**this; }
        iterator& operator++() {
            ++position_;
            return *this;
        }
        // Advances and answers an iterator at the previous position.
        iterator post_increment() {
            iterator previous(*this);
            ++position_;
            return previous;
        }
        bool operator==(const iterator& other) const { return position_ == other.position_; }
        std::ptrdiff_t position() const { return position_; }

    private:
        friend class tracked_vector;
        iterator(tracked_vector* owner, std::ptrdiff_t position, bool walking)
            : owner_(owner), position_(position), walking_(walking) {
            owner_->iterators_.push_back(this);
        }
        void unregister() {
            auto& list = owner_->iterators_;
            auto found = std::find(list.begin(), list.end(), this);
            if (found != list.end())
                list.erase(found);
        }

        tracked_vector* owner_;
        std::ptrdiff_t position_;
        bool walking_;
    };

    tracked_vector() = default;
    tracked_vector(const tracked_vector&) = delete;
    tracked_vector& operator=(const tracked_vector&) = delete;

    iterator begin() { return iterator(this, 0, true); }
    iterator end() { return iterator(this, static_cast<std::ptrdiff_t>(items_.size()), false); }

    void push_back(T item) { items_.push_back(std::move(item)); }

    void erase(const iterator& at) { erase_at(at.position_); }
    // Erases the first element equal to the item; false when there is none.
    bool erase_value(const T& item) {
        auto found = std::find(items_.begin(), items_.end(), item);
        if (found == items_.end())
            return false;
        erase_at(found - items_.begin());
        return true;
    }

    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    bool contains(const T& item) const {
        return std::find(items_.begin(), items_.end(), item) != items_.end();
    }

private:
    void erase_at(std::ptrdiff_t position) {
        items_.erase(items_.begin() + position);
        for (iterator* it : iterators_) {
            if (it->position_ > position || (it->position_ == position && it->walking_))
                --it->position_;
        }
    }

    std::vector<T> items_;
    std::vector<iterator*> iterators_;
};

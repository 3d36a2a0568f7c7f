// The order in which the syntax locks nest (Syntax, realise, cache, finder), checked per thread in
// debug builds so that a call path taking them the other way round fails at once, not as a rare
// deadlock.
#pragma once

#include <cstdint>
#include <mutex>

enum class lock_rank : uint8_t { syntax = 1, realise = 2, cache = 3, finder = 4 };

// Debug builds: records that this thread now holds rank, after checking that every rank it
// already holds is lower, else the violation handler runs. Release builds: nothing.
void note_lock_taken(lock_rank rank);
void note_lock_released(lock_rank rank);
// Called on a violation with the rank taken and the rank held; the default logs both and aborts.
// Tests install one that records; null restores the default.
using lock_order_handler = void (*)(lock_rank taken, lock_rank held);
void set_lock_order_handler(lock_order_handler handler);

// A lock held under its rank for one scope.
class ranked_lock {
public:
    ranked_lock(std::mutex& mutex, lock_rank rank) : mutex_(mutex), rank_(rank) {
        note_lock_taken(rank_);
        mutex_.lock();
    }
    ~ranked_lock() {
        mutex_.unlock();
        note_lock_released(rank_);
    }
    ranked_lock(const ranked_lock&) = delete;
    ranked_lock& operator=(const ranked_lock&) = delete;

private:
    std::mutex& mutex_;
    lock_rank rank_;
};

// Marks a rank held by someone else's lock (the caller's Syntax lock, the finder's own lock) for
// one scope, so that the locks taken inside it are checked against it.
class held_rank {
public:
    explicit held_rank(lock_rank rank) : rank_(rank) { note_lock_taken(rank_); }
    ~held_rank() { note_lock_released(rank_); }
    held_rank(const held_rank&) = delete;
    held_rank& operator=(const held_rank&) = delete;

private:
    lock_rank rank_;
};

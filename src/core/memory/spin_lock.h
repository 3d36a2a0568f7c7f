// A lock for a few words held for a handful of instructions, never across a blocking call.
#pragma once

#include <atomic>
#include <cstdint>

class spin_lock {
public:
    // Spins with a growing back-off (2, 3, 5, 9, 17 pauses), then yields on every further round.
    void lock() {
        // Sequentially consistent: the compare-and-swap is a full fence.
        int32_t expected = 0;
        if (state_.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            return;
        lock_slow();
    }
    void unlock() {
        // A sequentially consistent store: nothing before it moves past the release.
        state_.store(0, std::memory_order_seq_cst);
    }
    bool is_locked() const { return state_.load(std::memory_order_relaxed) != 0; }

private:
    void lock_slow();

    std::atomic<int32_t> state_{0};
};

// Scoped holder of a spin_lock.
class spin_lock_guard {
public:
    explicit spin_lock_guard(spin_lock& lock) : lock_(lock) { lock_.lock(); }
    spin_lock_guard(const spin_lock_guard&) = delete;
    spin_lock_guard& operator=(const spin_lock_guard&) = delete;
    ~spin_lock_guard() { lock_.unlock(); }

private:
    spin_lock& lock_;
};

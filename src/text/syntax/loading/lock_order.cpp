// Per-thread lock ranks for the syntax locks' order check.
#include "text/syntax/loading/lock_order.h"

#include "core/base/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

#ifndef NDEBUG
// Ranks this thread holds, oldest first; being per thread, the list needs no lock of its own.
thread_local std::vector<lock_rank> held_ranks;
#endif

void abort_on_violation(lock_rank taken, lock_rank held) {
    std::fprintf(stderr, "lock order violated: rank %d taken while holding rank %d\n", int(taken), int(held));
    log_printf("lock order violated: rank %d taken while holding rank %d", int(taken), int(held));
    std::abort();
}

std::atomic<lock_order_handler> violation_handler{abort_on_violation};

} // namespace

void set_lock_order_handler(lock_order_handler handler) {
    violation_handler.store(handler ? handler : abort_on_violation);
}

void note_lock_taken([[maybe_unused]] lock_rank rank) {
#ifndef NDEBUG
    for (lock_rank held : held_ranks) {
        // Equality counts too: with cache (3) held, taking cache again or realise (2) is reported,
        // while finder (4) passes.
        if (held >= rank) {
            violation_handler.load()(rank, held);
            break;
        }
    }
    // Recorded even after a violation whose handler returned, so the matching release still finds
    // its entry.
    held_ranks.push_back(rank);
#endif
}

void note_lock_released([[maybe_unused]] lock_rank rank) {
#ifndef NDEBUG
    // Searched from the newest entry, so of two equal ranks the later one goes first.
    for (size_t i = held_ranks.size(); i > 0; --i) {
        if (held_ranks[i - 1] == rank) {
            held_ranks.erase(held_ranks.begin() + std::ptrdiff_t(i - 1));
            return;
        }
    }
#endif
}

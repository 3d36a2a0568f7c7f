// Compaction of the capture log to the chains live threads hold.
#include "text/regex/match/capture_compaction.h"

#include <cstdlib>

// Copies the chains still in use into a new log and swaps it in at the end. Each chain is walked
// from newest to oldest to pick its records, then written oldest first so that every link points
// to a lower index. Nothing the caller can see changes until all the copying has worked.
bool compact_capture_log(capture_log& log, uint32_t* const* heads, size_t head_count,
                         capture_compaction& work) {
    capture_log fresh;
    work.moved.clear();
    std::vector<uint32_t> new_heads(head_count, no_capture);
    for (size_t i = 0; i < head_count; ++i) {
        const uint32_t head = *heads[i];
        if (head == no_capture || head >= log.count) {
            continue;
        }
        if (auto known = work.moved.find(head); known != work.moved.end()) {
            new_heads[i] = known->second;
            continue;
        }
        // A new stamp forgets the previous chain's slots without clearing the array; only a wrap
        // to 0 needs a real clear.
        if (++work.stamp == 0) {
            std::fill(work.slot_stamps.begin(), work.slot_stamps.end(), 0);
            work.stamp = 1;
        }
        // Newest first: the first record met of a slot is the one the chain reports.
        work.chain.clear();
        for (uint32_t at = head; at != no_capture && at < log.count; at = log.records[at].previous) {
            const uint32_t slot = log.records[at].slot;
            if (slot >= work.slot_stamps.size()) {
                work.slot_stamps.resize(size_t{slot} + 1, 0);
            }
            if (work.slot_stamps[slot] != work.stamp) {
                work.slot_stamps[slot] = work.stamp;
                work.chain.push_back(at);
            }
        }
        uint32_t previous = no_capture;
        // If slots 2, 3, 2 were met from the head, the older 2 was dropped, so 3 is written first
        // and 2 becomes the head.
        for (auto it = work.chain.rbegin(); it != work.chain.rend(); ++it) {
            if (fresh.count == fresh.capacity && !fresh.grow()) {
                std::free(fresh.records);
                return false;
            }
            fresh.records[fresh.count] =
                capture_record{previous, log.records[*it].slot, log.records[*it].position};
            previous = fresh.count++;
        }
        new_heads[i] = previous;
        work.moved.emplace(head, previous);
    }
    // With no live chain nothing was allocated above, and the caller still gets a log with room.
    if (fresh.capacity == 0 && !fresh.grow()) {
        return false;
    }
    std::free(log.records);
    log = fresh;
    for (size_t i = 0; i < head_count; ++i) {
        *heads[i] = new_heads[i];
    }
    return true;
}

// Reading a match's groups out of the capture log.
#pragma once

#include "text/regex/match/match_scratch.h"

#include <cstdint>
#include <vector>

// The winner's groups from its capture chain, newest record first: a group repeated reports its
// last iteration, a group that took no part stays (null, null), and only slots below slot_count
// are written.
template <class Span, class Unit>
void fill_capture_groups(const capture_log& log, uint32_t head, uint32_t slot_count,
                         std::vector<Span>& groups) {
    groups.assign(slot_count / 2, Span{nullptr, nullptr});
    for (uint32_t at = head; at != no_capture && at < log.count; at = log.records[at].previous) {
        const capture_record& record = log.records[at];
        if (record.slot >= slot_count) {
            continue;
        }
        auto& pair = groups[record.slot / 2];
        auto& slot = record.slot % 2 == 0 ? pair.first : pair.second;
        if (slot == nullptr) {
            slot = static_cast<const Unit*>(record.position);
        }
    }
}

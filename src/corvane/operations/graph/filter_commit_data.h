// What a history search found in one matched commit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct filter_commit_data {
    std::string path;        // a file term's path in this commit, else empty
    uint32_t first_line = 0; // a file term's tracked line range here, else 0 and 0
    uint32_t end_line = 0;
    uint64_t matched_entries = 0; // a contents term's changed entries below 64
    std::vector<bool> more_matched_entries;
};

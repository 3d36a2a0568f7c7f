// Shared by the ranking tests: entries made from texts in an arena, random path-like texts, and a
// ranking's rows as (score, entry) pairs.
#pragma once

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/memory/memory_arena.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/filter_ranking.h"

struct ranking_entries {
    memory_arena arena{1 << 16, 1 << 20};
    std::vector<filter_entry> entries;

    explicit ranking_entries(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            filter_entry e;
            make_filter_entry(e, text, arena, true);
            entries.push_back(e);
        }
    }
};

inline std::vector<std::pair<int32_t, int32_t>> rows_of(const filter_ranking& r) {
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (int32_t i = 0; i < r.ranked_count(); ++i)
        rows.emplace_back(r.ranked()[i].score, r.ranked()[i].entry);
    return rows;
}

// Paths of a few directories and names over a small alphabet, so that filter texts typed from the
// same letters match some entries well, some poorly and some not at all.
inline std::vector<std::string> random_paths(std::mt19937& random, size_t count) {
    static const char* const parts[] = {"src", "ab", "main", "Mac", "bc_a", "cab.cpp", "a.b", "Bad", "ca"};
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        std::string path;
        const size_t depth = 1 + random() % 4;
        for (size_t k = 0; k < depth; ++k) {
            if (k)
                path += '/';
            path += parts[random() % std::size(parts)];
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

inline unsigned ranking_test_seed(unsigned fallback) {
    if (const char* given = std::getenv("CORVANE_TEST_SEED"))
        return unsigned(std::strtoul(given, nullptr, 10));
    return fallback;
}

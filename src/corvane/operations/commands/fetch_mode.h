// The ways the fetch and pull commands run git: fetch from one remote or from all of them, plain,
// with tags or pruning; pull merging, fast-forward only, rebasing, or rebasing with an autostash.
#pragma once

#include <cstdint>

// The numbers are the order of the palette's mode texts and of git's words for them.
enum class fetch_mode : int32_t {
    fetch = 0,
    fetch_tags = 1,
    fetch_prune = 2,
    fetch_all = 3,
    fetch_all_tags = 4,
    fetch_all_prune = 5,
    pull = 6,
    pull_ff_only = 7,
    pull_rebase = 8,
    pull_rebase_autostash = 9,
};

inline constexpr int32_t fetch_mode_count = 10;

// What a mode asks of the remotes; a number outside the enumerators is `unknown`, which runs no
// git words of its own.
enum class fetch_mode_reach : uint8_t { one_remote, all_remotes, pull, unknown };

constexpr fetch_mode_reach reach_of(fetch_mode mode) {
    switch (mode) {
    case fetch_mode::fetch:
    case fetch_mode::fetch_tags:
    case fetch_mode::fetch_prune:
        return fetch_mode_reach::one_remote;
    case fetch_mode::fetch_all:
    case fetch_mode::fetch_all_tags:
    case fetch_mode::fetch_all_prune:
        return fetch_mode_reach::all_remotes;
    case fetch_mode::pull:
    case fetch_mode::pull_ff_only:
    case fetch_mode::pull_rebase:
    case fetch_mode::pull_rebase_autostash:
        return fetch_mode_reach::pull;
    }
    return fetch_mode_reach::unknown;
}

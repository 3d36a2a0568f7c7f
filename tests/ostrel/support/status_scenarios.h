// Random repositories and random working-tree changes made with git, each step compared through
// `repo_probe status` with git's own porcelain status. Seeded, so that a failure can be replayed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace status_scenarios {

// What a scenario is about; each family has its own set-up and its own mix of changes, and all
// of them also make the plain edits, deletions, renames and untracked files.
enum class family {
    edits,      // edits, deletions, renames, modes, links, same-tick edits after `git add`
    ignores,    // ignored files and folders, negations, nested repositories
    conflicts,  // a merge that stops on every kind of conflict, then its resolution
    submodules, // submodules clean, moved, dirty, staged, removed
    encodings,  // CRLF, text=auto, working-tree-encoding UTF-16, a clean filter
};

const char* family_name(family kind);

struct run_request {
    family kind = family::edits;
    uint64_t seed = 0;
    int scenarios = 1;
    int steps = 1; // changes after the set-up; every one is followed by a comparison
};

struct run_result {
    int scenarios = 0;
    int comparisons = 0;
    // One text per failed scenario: where it failed, both outputs, and the shell script that
    // rebuilds the repository up to that point in an empty folder.
    std::vector<std::string> failures;
};

// CORVANE_STATUS_SEED when set (decimal or 0x hexadecimal), else `fallback`.
uint64_t seed_from_environment(uint64_t fallback);

// CORVANE_STATUS_SCALE when set (a positive number that multiplies the scenario counts for a
// long local run), else 1.
int scale_from_environment();

run_result run_scenarios(const run_request& request);

} // namespace status_scenarios

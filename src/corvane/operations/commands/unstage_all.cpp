// unstage_all's paths.
#include "corvane/operations/commands/unstage_all.h"

void add_unstage_all_arguments(std::vector<std::string>& arguments,
                               const std::vector<ostrel::working_diff_entry>& working_changes,
                               const std::vector<ostrel::diff_summary_entry>& staged_changes) {
    if (working_changes.empty())
        return;
    arguments.emplace_back("-q");
    arguments.emplace_back("--");
    for (const ostrel::diff_summary_entry& entry : staged_changes) {
        // A staged rename is a deletion and an addition to git: resetting only the new path would
        // leave the deletion staged and the new file untracked.
        if (!entry.old_path.empty() && entry.old_path != entry.new_path)
            arguments.push_back(entry.old_path);
        if (!entry.new_path.empty())
            arguments.push_back(entry.new_path);
    }
}

// The rest of unstage_all's "reset", which depends on the repository's state when it runs.
#pragma once

#include "ostrel/diff/tree_diff.h"
#include "ostrel/status/working_changes.h"

#include <string>
#include <vector>

// With no working-tree changes, nothing: "reset" alone. Otherwise "-q", "--" and the paths of
// each staged change (both paths of a rename), as they stand: the kind runs with literal
// pathspecs.
void add_unstage_all_arguments(std::vector<std::string>& arguments,
                               const std::vector<ostrel::working_diff_entry>& working_changes,
                               const std::vector<ostrel::diff_summary_entry>& staged_changes);

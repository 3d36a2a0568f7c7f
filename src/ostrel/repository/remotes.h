// Remote names and branch upstreams from the configuration, and the HEAD and stash reflogs.
#pragma once

#include "core/text/substring.h"
#include "ostrel/refs/refs.h"

#include <vector>

namespace ostrel {

class repository;

// The distinct remote names of the configuration's "remote.<name>.<key>" entries, sorted.
void rebuild_remotes(repository& repo);

// One entry per local branch with both "branch.<name>.remote" and "branch.<name>.merge", in
// local_branches order.
void rebuild_upstreams(repository& repo);

// Reads a reflog (relative to the git directory, else the common directory) into `out`; a
// missing or unreadable file gives an empty list.
void read_reflog(repository& repo, substring name, std::vector<reflog_entry>& out);

} // namespace ostrel

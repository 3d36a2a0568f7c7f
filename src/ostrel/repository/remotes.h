// Remote names and branch upstreams from the configuration, and the HEAD and stash reflogs.
#pragma once

#include "core/memory/atom_table.h"
#include "core/text/substring.h"
#include "ostrel/config/config.h"
#include "ostrel/io/file_system.h"
#include "ostrel/refs/refs.h"
#include "ostrel/repository/repository_records.h"

#include <string>

#include <vector>

namespace ostrel {

// The distinct remote names of the configuration's "remote.<name>.<key>" entries, sorted; none
// without a configuration.
void rebuild_remotes(const config* configuration, std::vector<std::string>& remotes);

// One entry per local branch with both "branch.<name>.remote" and "branch.<name>.merge", in
// local_branches order.
void rebuild_upstreams(const config* configuration, ref_lists& refs);

// Reads a reflog (relative to the git directory, else the common directory) into `out`, its
// names interned in `names`; a missing or unreadable file gives an empty list.
void read_reflog(file_system& fs, const repository_paths& paths, atom_table& names, substring name,
                 std::vector<reflog_entry>& out);

} // namespace ostrel

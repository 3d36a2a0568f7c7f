// Opening a repository for a command that reads objects and nothing else (blame, a tree or commit
// read): git opens the packs, the commit-graph file and the alternates it needs and reads a loose
// object by its path, so listing the whole git directory, reading every ref and the configuration
// first would be work the command never uses.
#pragma once

#include "ostrel/repository/repository.h"

namespace ostrel {

// Fills the repository's object store and alternates from the listings of the common directory's
// "objects/pack" and "objects/info" folders alone, with a shallow clone's boundary; refs, the
// configuration and the rest of the git directory stay unread. A later reload with reload_mask::git_dir scans
// as usual.
void open_objects_only(repository& repo);

} // namespace ostrel

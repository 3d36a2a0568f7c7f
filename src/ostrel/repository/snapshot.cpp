// A repository's snapshot: the loaded state as one value for the user interface, the stores
// and directory lists shared, everything else copied.
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"

namespace ostrel {

repository_snapshot& repository::snapshot(repository_snapshot& out) const {
    // Built aside and then moved in, so that a failed allocation leaves `out` as it was and
    // releases what was taken.
    repository_snapshot made;
    made.config = configuration.merged;
    made.core = configuration.core;
    made.stores = stores;
    made.refs = refs;
    made.operation = operation;
    made.working_tree = working_tree;
    made.directories = directories;
    out = std::move(made);
    return out;
}

} // namespace ostrel

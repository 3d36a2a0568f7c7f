// A repository's loaded state as one value that can leave the engine's thread: the large stores
// and the directory lists shared by reference count, everything else copied, record by record.
// Names inside it (ref names, reflog names, directory atoms) view the repository's atom tables,
// so a snapshot must not outlive its repository.
#pragma once

#include "core/memory/ref_counted.h"
#include "ostrel/config/config.h"
#include "ostrel/repository/repository_records.h"
#include "ostrel/status/core_settings.h"

namespace ostrel {

struct repository_snapshot {
    SP<ostrel::config> config;
    core_settings core;
    repository_stores stores;
    ref_lists refs;
    operation_state operation;
    working_tree_state working_tree;
    directory_lists directories;
};

} // namespace ostrel

// Opening a repository's objects for the subcommands that read them: the git directory's own
// object folder and its alternates, listed and scanned as the repository reload does, and
// revisions named on the command line resolved to ids.
#pragma once

#include "core/atom_table.h"
#include "core/memory_arena.h"
#include "ostrel/object_store.h"
#include "probe_repository.h"

#include <string>

namespace repo_probe {

struct probe_objects {
    opened_repository repository;
    memory_arena arena{4096, 1 << 20};
    atom_table names;
    SP<ostrel::object_store> store;
};

// False, with the engine's message on standard error, when DIR holds no repository.
bool open_probe_objects(const std::string& dir, probe_objects& objects);

// A full hexadecimal id, or a ref name (HEAD, a full name, or a branch or tag's short name);
// annotated tags are peeled when `peel` is set. False when the name cannot be resolved.
bool resolve_revision(probe_objects& objects, const std::string& name, bool peel, ostrel::object_id& id);

} // namespace repo_probe

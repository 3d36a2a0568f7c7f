// Opening a repository's objects for the subcommands that read them: a repository object whose
// git-directory reload scans its object folder and its alternates, and revisions named on the
// command line resolved to ids.
#pragma once

#include "ostrel/objects/object_store.h"
#include "ostrel/repository/repository.h"
#include "probe_repository.h"

#include <memory>
#include <string>

namespace repo_probe {

struct probe_objects {
    opened_repository repository;
    std::unique_ptr<ostrel::repository> engine;
    optional<error> config_failure; // a malformed configuration file, as the reload reported it
    SP<ostrel::object_store> store;
};

// False, with the engine's message on standard error, when DIR holds no repository.
bool open_probe_objects(const std::string& dir, probe_objects& objects);

// A full hexadecimal id, or a ref name (HEAD, a full name, or a branch or tag's short name);
// annotated tags are peeled when `peel` is set. False when the name cannot be resolved.
bool resolve_revision(probe_objects& objects, const std::string& name, bool peel, ostrel::object_id& id);

} // namespace repo_probe

// Opening a repository's objects for the subcommands that read them: a repository object with
// its object folder and alternates scanned (and, where the configuration matters, its whole
// git-directory reload), and revisions named on the command line resolved to ids.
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
    // The packed refs, read when a name is not found among the loose ones.
    bool packed_read = false;
    ostrel::packed_refs packed;
};

enum class probe_open {
    objects_only, // as git opens a repository to read objects: packs and alternates alone
    with_git_dir, // the git-directory reload too: refs and configuration loaded
};

// False, with the engine's message on standard error, when DIR holds no repository.
bool open_probe_objects(const std::string& dir, probe_objects& objects,
                        probe_open how = probe_open::objects_only);

// A full hexadecimal id, or a ref name (HEAD, a full name, or a branch or tag's short name);
// annotated tags are peeled when `peel` is set. False when the name cannot be resolved.
bool resolve_revision(probe_objects& objects, const std::string& name, bool peel, ostrel::object_id& id);

} // namespace repo_probe

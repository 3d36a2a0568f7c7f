// What repository commands ask of the page's history selection beyond the page's own queries.
#pragma once

#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <string>
#include <vector>

struct browse_history_state;
struct browse_location_state;
struct browse_refs_state;
struct browse_repository_state;

// The number of selected history rows.
uint64_t selected_row_count(const browse_history_state& page);

// The short name of the branch HEAD points to; empty when HEAD is detached or names no branch.
std::string current_branch_name(const browse_repository_state& page);

// The value of a key of the repository configuration; empty when absent or without configuration.
std::string config_text(const browse_location_state& page, const std::string& key);

// The remote a branch fetches from: "branch." + name + ".remote", empty when not configured.
std::string branch_remote(const browse_location_state& page, const std::string& branch);

// The upstream of a branch as a full remote branch name ("refs/remotes/" + remote + "/" + the short
// name of its merge ref); empty unless both keys are configured.
std::string branch_upstream_ref(const browse_location_state& page, const std::string& branch);

// Whether the last snapshot records a revert under way.
bool revert_in_progress(const browse_repository_state& page);

// The commit of the first local branch, else remote branch, else tag of that short name; zero when
// none.
ostrel::object_id ref_commit_id(const browse_refs_state& page, const std::string& short_name);

// The number of local and remote branches together.
size_t branch_count(const browse_refs_state& page);

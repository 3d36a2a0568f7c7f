// The small rules repository commands share for names: a typed branch name made valid, the local
// name of a remote branch, and a bare ref name classified against the page's refs.
#pragma once

#include "ostrel/refs/refs.h"

#include <string>

struct browse_refs_state;

// Blanks and NUL characters dropped at both ends, every remaining blank turned into "-".
std::string branch_name_from_input(const std::string& text);

// The part after the first "/": "origin/feature/x" gives "feature/x"; no "/" gives the empty text.
std::string remote_branch_local_name(const std::string& text);

// The kind and short name of a full or short ref name. A name that is no full ref name is looked up
// among the page's local branches, then its remote branches, then its tags; a name that is none of
// these stays kind other.
ostrel::owning_parsed_ref resolve_ref_name(const browse_refs_state& page, const std::string& name);

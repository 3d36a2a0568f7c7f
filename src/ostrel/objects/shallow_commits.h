// The commits a shallow clone's "shallow" file lists: the boundary where the clone's history was
// cut. git reads each of them as a commit without parents, whatever its object names.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/object_id_set.h"

#include <cstdint>

namespace ostrel {

// Immutable once made; any thread may read it.
class shallow_commits final : public ref_counted {
public:
    explicit shallow_commits(object_id_set ids) : ids_(std::move(ids)) {}

    bool contains(const object_id& id) const { return ids_.contains(id); }
    uint32_t size() const { return ids_.size(); }

private:
    object_id_set ids_;
};

// The file's text: one id of 40 hexadecimal digits a line. A line that names no id is passed
// over (and logged) rather than losing the rest of the boundary.
SP<const shallow_commits> parse_shallow_file(substring text);

// The commit object `id` parsed from `content`, without parents when `boundary` (may be null)
// holds it.
commit parse_stored_commit(const shallow_commits* boundary, const object_id& id, substring content);

} // namespace ostrel

// Moved-line detection: for each line a commit added to a file, the removed line of the same commit
// (in any file it changed, the file itself included) that it was moved from.
#pragma once

#include "core/text/substring.h"
#include "ostrel/blame/blame_history.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// An empty path means no source; line is 0-based in the parent commit's version of that path.
struct moved_line_source {
    std::string path;
    uint64_t line = 0;
};

// Empty, or exactly one entry per line of the file at the target commit (line feeds + 1). A file
// that the commit changed in place at the same path is compared with its parent version there.
// An object that cannot be read (other than an absent one) ends the detection with its error.
result<std::vector<moved_line_source>> find_moved_lines(blame_history& history, substring path,
                                                        const object_id& target);

// The file's version in the parent: the first change of the followed-path comparison that ends in
// `blob`, whatever its old side (a file the commit added gives the zero id and an empty path).
result<std::optional<std::pair<object_id, std::string>>>
find_blob_in_parent(blame_history& history, const object_id& target, const object_id& parent, substring path,
                    const object_id& blob);

} // namespace ostrel

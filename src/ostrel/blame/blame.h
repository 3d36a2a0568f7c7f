// Blame: for every line of a file at a commit, the commit that introduced it and the line's number
// in that commit's version of the file.
#pragma once

#include "core/text/substring.h"
#include "ostrel/blame/blame_history.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

// Walks the history back from `start`, following `path` across renames, and returns one commit
// per line of the file at `target` (line feeds + 1 entries: a text ending in a line feed has an
// empty last line). line_numbers receives each line's 0-based number in its commit's version; the
// optional outputs receive the target's path and blob, and each line's path in its commit. A
// cancelled walk, or a target the walk does not meet, gives an empty result and leaves the outputs
// alone. An object that cannot be read ends the walk with its error (absent commits and blobs
// excepted, see blame_history): no line is credited past damage.
result<std::vector<object_id>> blame_lines(blame_history& history, const object_id& start,
                                           const object_id& target, substring path, object_data* target_blob,
                                           std::string* target_path, std::vector<uint64_t>& line_numbers,
                                           std::vector<std::string>* line_paths = nullptr);

// Where the file at `newer_path` (blob `newer_blob`) in `newer` came from in `older`: the first
// rename-paired change that ends in that blob. Nothing when rename detection did not succeed.
result<std::optional<std::pair<object_id, std::string>>>
detect_single_rename(blame_history& history, const object_id& older, const object_id& newer,
                     substring newer_path, const object_id& newer_blob);

// Line feeds + 1.
uint64_t blame_line_count(substring text);

} // namespace ostrel

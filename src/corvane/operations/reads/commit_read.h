// Reading one commit object for the reads, with their error texts.
#pragma once

#include "corvane/operations/operations/operation_result.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_data.h"

#include <optional>

namespace ostrel {
class object_cache;
class object_store;
} // namespace ostrel

// The commit object `id`, parsed into `parsed` (whose texts point into the returned object's
// content); nothing, with the result's error set, when it cannot be read, is not a commit or does
// not parse.
std::optional<ostrel::object_data> read_commit(ostrel::object_store& objects, ostrel::object_cache* cache,
                                               const ostrel::object_id& id, operation_result& result,
                                               ostrel::commit& parsed);

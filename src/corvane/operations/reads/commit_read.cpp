/*
 * Looks up one object and turns each failure into an error on the result, checking readability,
 * then type, then syntax, so that only a commit's bytes reach the parser.
 */
#include "corvane/operations/reads/commit_read.h"

#include "corvane/operations/reads/read_error.h"
#include "ostrel/objects/object_store.h"

std::optional<ostrel::object_data> read_commit(ostrel::object_store& objects, ostrel::object_cache* cache,
                                               const ostrel::object_id& id, operation_result& result,
                                               ostrel::commit& parsed) {
    auto object = objects.find_object(id, cache, ostrel::size_limit::object);
    if (!object.ok()) {
        set_operation_error(result, "Unable to load commit", object.error());
        return std::nullopt;
    }
    if (object.value().type != ostrel::object_type::commit) {
        result.set_error("Unable to load commit: not a commit");
        return std::nullopt;
    }
    // The first two failures leave parsed untouched; this one overwrites it, so callers must go by
    // the returned optional.
    parsed = ostrel::parse_stored_commit(objects, id, object.value().content->bytes());
    if (!parsed.valid) {
        result.set_error("Unable to parse commit");
        return std::nullopt;
    }
    return object.release_value();
}

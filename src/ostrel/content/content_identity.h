// The object id a working file would get if it were added to the index now, and the cache that
// lets an unchanged file be read once for the life of a repository object.
#pragma once

#include "core/text/character_encoding.h"
#include "core/text/substring.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <map>
#include <string>

namespace ostrel {

class bound_filter;
class object_cache;
class object_store;
struct path_attributes;

struct content_cache_entry {
    file_stat stat;     // of the file when the id was computed
    object_id id;       // zero when the file could not be read
    object_id index_id; // the index's id for the path at that time
    std::string filter; // the path's filter attribute (empty when unset)
    character_encoding working_tree_encoding = encoding_undefined;
    uint8_t newline_normalisation = 0;
};

// Keyed by the path relative to the work tree, as the index writes it.
using content_cache = std::map<std::string, content_cache_entry, std::less<>>;

// The line-ending treatment of a path's content on its way into the index, the value to give
// hash_working_file: the path's newline normalisation, except that an "eol" attribute makes a
// path without a "text" attribute text, as it does for git.
uint8_t content_normalisation(const path_attributes& attributes);

// What adding the file would store: the clean filter's output, converted from the working-tree
// encoding, with CR LF line ends normalised when the path's attributes call for it, hashed as a
// blob, as `git hash-object --path` computes it (a symbolic link is its link text, untouched).
// The file is read into memory, never mapped, so that a truncation while it is read cannot fault.
// Every failure gives the zero id (never the id of a real blob). Read failures are cached; filter
// and conversion failures are not, so they are retried at the next scan.
object_id hash_working_file(file_system& fs, object_store& store, object_cache* lookup, substring work_tree,
                            content_cache& cache, const file_stat& stat, substring path,
                            const object_id& index_id, substring filter, const bound_filter* filter_driver,
                            character_encoding working_tree_encoding, uint8_t newline_normalisation);

} // namespace ostrel

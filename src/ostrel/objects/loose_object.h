// Reading one loose object file: zlib data that starts with "<type> <size>" and a NUL.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"

#include <string>

namespace ostrel {

// root + "/objects/" + the first two digits + "/" + the other 38.
std::string loose_object_path(substring root, const object_id& id);

// The object stored in `root`'s objects folder under `id`. The file is read under `limit`, and
// the size its header declares is checked against `limit` before any room for the content is
// taken. Errors are labelled find_loose_object, except the file system's own.
result<object_data> find_loose_object(file_system& fs, substring root, const object_id& id, size_limit limit);

// The same on the compressed bytes of a loose object file.
result<object_data> inflate_loose_object(substring compressed, size_limit limit);

} // namespace ostrel

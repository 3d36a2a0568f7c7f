// The binary form of property-list values kept in cache files, and the cached reading of
// property-list files through the resource loader.
#pragma once

#include "core/fs/file.h"
#include "core/text/substring.h"
#include "text/syntax/values/plist_value.h"

#include <string>

class binary_input_stream;
class binary_output_stream;
class resource_loader;

// Values nested deeper than this read as none, and the rest of the payload with them.
inline constexpr int plist_binary_max_depth = 256;

void plist_write_binary(binary_output_stream& out, const plist_value& v);
// Decodes into v (made none by the caller); strings and keys go into document. Never fails:
// short or damaged data gives none, zero or empty parts, and counts are bounded by the bytes
// that remain.
void plist_read_binary(binary_input_stream& in, plist_value& v, plist_document& document);

// "Packages/A/B.tmTheme" -> "Cache/A/B.tmTheme.cache"; other paths get ".cache" appended.
std::string plist_cache_path(substring path);
// Reads and parses the property list at path, through its cache file when use_cache is set.
// Throws ParseException ("Unable to open <path>", or the XML reader's error).
void read_plist_file(resource_loader& loader, substring path, plist_value& out, plist_document& document,
                     bool use_cache);
// The same, but a source that cannot be read is answered with why (out untouched) rather than
// thrown, for callers that name the reason; the XML reader's errors are still thrown.
read_failure try_read_plist_file(resource_loader& loader, substring path, plist_value& out,
                                 plist_document& document, bool use_cache);

// Dropped file lists (text/uri-list) from other programs, which are outside input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/text/substring.h"

// The local path of one URI: file:// with an empty or "localhost" host, an absolute path,
// percent-escapes of two hex digits only, no NUL. None for anything else.
std::optional<std::string> local_path_of_file_uri(substring uri);
// The paths of a uri-list (lines ending in CRLF or LF, "#" lines are comments). None when the list
// is empty or any entry is refused: such a drop delivers nothing.
std::optional<std::vector<std::string>> local_paths_of_uri_list(substring text);

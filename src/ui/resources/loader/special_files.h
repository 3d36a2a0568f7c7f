// Resource files refused unread because something other than a regular file stands in their place.
#pragma once

#include "core/fs/file.h"
#include "core/text/substring.h"
#include "ui/resources/errors/load_error.h"

#include <optional>
#include <string>
#include <vector>

class resource_loader;

inline constexpr const char* not_a_regular_file = "Not a regular file";

// The user's own file of the name when a folder stands in its place. Listings hold files only, so
// such a folder is never among the files found and never read: the reader is asked about it.
std::optional<std::string> user_folder_in_place(resource_loader& loader, substring name,
                                                const std::vector<file_info>& found);

// The load error of one refused file, under the loader's own action.
load_error not_a_regular_file_error(const char* action, const std::string& path);

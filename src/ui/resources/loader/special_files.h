// Resource files refused unread because something other than a regular file stands in their place.
#pragma once

#include "core/fs/file.h"
#include "core/text/substring.h"
#include "ui/resources/errors/load_error.h"

#include <string>
#include <vector>

class resource_loader;

inline constexpr const char* not_a_regular_file = "Not a regular file";

// Takes every file of the name that is a folder, a FIFO or a device out of found (a FIFO would be
// read as empty text, a folder has nothing to read) and gives their paths. The user's own file of
// the name is among them when a folder stands in its place: listings hold files only, so it is
// never found.
std::vector<std::string> take_special_files(resource_loader& loader, substring name,
                                            std::vector<file_info>& found);

// The load error of one refused file, under the loader's own action.
load_error not_a_regular_file_error(const char* action, const std::string& path);

// How the application's packages are ordered and hidden: "Default" always first, "User" always
// last, the rest by name without regard to case; ignored packages are left out by a folder filter.
#pragma once

#include "core/fs/file_pattern.h"
#include "core/text/substring.h"
#include "ui/resources/catalogue/name_order.h"

#include <string>
#include <vector>

// The main loader's order of package folders; "Default" and "User" are matched exactly.
int32_t compare_package_names(substring a, substring b);
name_order package_order(substring source_path);
// The archive scanner's order: the same with "Default.velvane-package" and "User.velvane-package".
int32_t compare_package_archive_names(substring a, substring b);
name_order archive_order(substring source_path);

// Excludes every package folder of the list ("<name>/") and anything named ".git". Empty names are
// left out: their pattern "/" would hide every package.
file_pattern_filter ignored_packages_filter(const std::vector<std::string>& names);

// ["a", "b"], [] when empty: the form the ignored-package lists are logged in.
std::string package_list_text(const std::vector<std::string>& names);

/*
 * Supplies the orders of package folders and archives, the filter that hides ignored packages, and
 * the list text for the log. Both orders share one comparison and differ only in the two names
 * pinned to the ends.
 */
#include "ui/resources/app_loader/package_order.h"

#include "core/memory/hash.h"

namespace {

// Each end name compared with itself gives 0, which keeps the order consistent. "Default" against
// "User" gives -1 at the second test and the reverse gives 1 at the first, so the tests for last
// see neither pair.
int32_t compare_with_ends(substring a, substring b, substring first, substring last) {
    if (b == first)
        return a == first ? 0 : 1;
    if (a == first)
        return -1;
    if (b == last)
        return a == last ? 0 : -1;
    if (a == last)
        return 1;
    return compare_nocase_fn(a, b);
}

} // namespace

int32_t compare_package_names(substring a, substring b) {
    return compare_with_ends(a, b, "Default", "User");
}

name_order package_order(substring) {
    return {compare_package_names, substring_hash_nocase};
}

int32_t compare_package_archive_names(substring a, substring b) {
    return compare_with_ends(a, b, "Default.velvane-package", "User.velvane-package");
}

name_order archive_order(substring) {
    return {compare_package_archive_names, substring_hash_nocase};
}

file_pattern_filter ignored_packages_filter(const std::vector<std::string>& names) {
    file_pattern_filter filter;
    for (const std::string& name : names) {
        if (!name.empty())
            filter.exclude.push_back(make_file_pattern(name + "/"));
    }
    filter.exclude.push_back(make_file_pattern(".git"));
    return filter;
}

std::string package_list_text(const std::vector<std::string>& names) {
    std::string text = "[";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += "\"" + names[i] + "\"";
    }
    return text + "]";
}

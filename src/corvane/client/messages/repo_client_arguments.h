// Which page a tab shows: what a tab is built from and saved as.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

struct welcome_page_arguments {};
struct browse_page_arguments {
    // Any folder inside the repository.
    std::string path;
};
// The four paths in the order the merge tool takes them.
struct merge_page_arguments {
    std::string paths[4];
};
struct preferences_page_arguments {};

enum class repo_client_page_kind : int32_t { welcome = 0, browse = 1, merge = 2, preferences = 3 };

struct repo_client_arguments {
    std::variant<welcome_page_arguments, browse_page_arguments, merge_page_arguments,
                 preferences_page_arguments>
        payload;

    repo_client_page_kind kind() const { return static_cast<repo_client_page_kind>(payload.index()); }
};

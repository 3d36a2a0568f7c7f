// The update service's answer to a check: the newest build and where its files are.
#pragma once

#include "core/json/json_value.h"

#include <cstdint>
#include <string>

struct update_info {
    std::int32_t latest_version = 0;
    std::string manifest_host;
    std::string manifest_path;
    std::string update_host;
    std::string update_path;
    std::string update_url;
    bool show = true;
    bool manual_update = false;
};

// Reads the members of a check reply: for each field the plain key, then the key with the
// platform suffix, then with the platform and architecture suffix; the last present with the right
// type wins. Members of another type are ignored.
update_info read_update_reply(const value& reply);
// A newer build can only be fetched when its number and every address are there.
bool update_info_is_valid(const update_info& info);
// Leading decimal digits of a build text (after an optional sign), as atoi reads them.
std::int64_t build_number(const char* text);

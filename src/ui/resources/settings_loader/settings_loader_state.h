// What the settings loader shares with its reads in flight: the layers by file path, what each
// user file said when last read, and where load errors go.
#pragma once

#include "core/json/json_value.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/settings/settings.h"

#include <functional>
#include <map>
#include <string>

class notification_target;
class resource_loader;
struct load_error;

inline constexpr const char* user_packages_prefix = "Packages/User/";

struct settings_loader_state {
    // Null once the loader is gone: late reads then fill their layers without reloading more.
    resource_loader* resources = nullptr;
    notification_target* target = nullptr;
    std::map<std::string, SP<settings>, std::less<>> layers;
    // By user path: the top layer's own values as last read from the file, so that a save can tell
    // the program's changes from the file's.
    std::map<std::string, value, std::less<>> loaded_user_values;

    // Any thread: to the target, else into the log.
    void report(const load_error& error) const;
    // Any thread. Empty text (or only comments) reads as null. A text that does not parse, or holds
    // more than settings_value_limit values, is reported as "parse settings" with its place, and
    // false.
    bool parse(substring path, substring text, value& out) const;
    // Main thread, for a file the read refused as larger than settings_file_limit: reported as
    // "parse settings".
    void report_too_large(substring path) const;
    // Main thread: the values just assigned to a layer from its file.
    void note_loaded(substring path, const settings& layer);
};

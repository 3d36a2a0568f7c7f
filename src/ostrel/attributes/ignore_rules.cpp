// Loading the ignore rules: global files, info/exclude and per-directory files.
#include "ostrel/attributes/ignore_rules.h"

#include "core/fs/path.h"
#include "ostrel/config/config.h"
#include "ostrel/config/config_locations.h"
#include "ostrel/io/file_system.h"

#include <cstring>

namespace ostrel {

// Compiles ignore files into patterns appended to the caller's list, one line at a time; since
// order in that list is precedence, the global loader runs the single-file loader on the user's
// file first and on the repository's exclude file second.
void load_ignore_file(file_system& fs, substring path, substring base, bool ignore_case,
                      std::vector<path_pattern>& rules) {
    auto read = fs.read_file(path, true, read_mode::sequential, size_limit::none);
    if (!read.ok() || !read.value())
        return;
    substring text = read.value()->bytes();
    // Left in place, the byte order mark would become part of the first pattern.
    if (text.length() >= 4 && text.starts_with("\xEF\xBB\xBF"))
        text.begin += 3;
    const char* p = text.begin;
    while (p < text.end) {
        const char* line_end =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(text.end - p)));
        // Each slice keeps its line feed: "a\nb" gives "a\n", then "b" ending at text.end, so p
        // advances on every pass.
        const char* next = line_end ? line_end + 1 : text.end;
        if (auto pattern = path_pattern::parse(substring(p, next), base, ignore_case, false))
            rules.push_back(std::move(*pattern));
        p = next;
    }
}

void load_global_ignore_rules(file_system& fs, substring git_dir, substring work_tree, bool ignore_case,
                              const config& settings, std::vector<path_pattern>& rules) {
    std::string global;
    if (settings.get_string_copy("core.excludesfile", &global)) {
        normalise_native_path(global);
    } else {
        global = xdg_config_dir();
        if (!global.empty())
            global += "/ignore";
    }
    // Empty when neither the setting nor an XDG directory gave a path; info/exclude is still
    // loaded.
    if (!global.empty()) {
        if (global[0] != '/')
            global = path_join(work_tree, global);
        load_ignore_file(fs, global, substring(), ignore_case, rules);
    }
    // Loaded last, so its patterns can override the global ones.
    const std::string exclude = git_dir.to_string() + "/info/exclude";
    load_ignore_file(fs, exclude, substring(), ignore_case, rules);
}

} // namespace ostrel

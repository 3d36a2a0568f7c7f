// repo_probe check-ignore DIR PATH...: the paths the ignore rules hide, as
// `git check-ignore --no-index -- PATH...` prints them. Rules are loaded the way the
// working-tree scan meets them: global files first, then each directory's ".gitignore" on the
// way down; a path below an ignored directory is ignored with it.
#include "probe_command.h"
#include "probe_repository.h"

#include "core/fs/path.h"
#include "core/text/inline_buffer.h"
#include "ostrel/attributes/ignore_rules.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool is_ignored(const std::vector<ostrel::path_pattern>& rules, const std::string& path, bool is_directory,
                bool ignore_case) {
    std::string tested = path;
    if (ignore_case)
        ascii_lower_in_place(tested);
    ostrel::pattern_match state = ostrel::pattern_match::none;
    const ostrel::match_path match = ostrel::split_file_name(tested);
    for (const ostrel::path_pattern& rule : rules)
        rule.matches(match, is_directory, state);
    return state == ostrel::pattern_match::matched;
}

bool path_is_ignored(repo_probe::opened_repository& repository, const ostrel::config& settings,
                     const std::string& path, bool ignore_case) {
    std::vector<ostrel::path_pattern> rules;
    ostrel::load_global_ignore_rules(repository.fs, repository.common_dir, repository.work_tree, ignore_case,
                                     settings, rules);
    ostrel::load_ignore_file(repository.fs, repository.work_tree + "/.gitignore", substring(), ignore_case,
                             rules);
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (is_ignored(rules, directory, true, ignore_case))
            return true;
        ostrel::load_ignore_file(repository.fs, repository.work_tree + "/" + directory + "/.gitignore",
                                 directory, ignore_case, rules);
    }
    const bool is_directory = repository.fs.is_directory(repository.work_tree + "/" + path);
    return is_ignored(rules, path, is_directory, ignore_case);
}

} // namespace

REPO_PROBE_COMMAND("check-ignore", check_ignore) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: repo_probe check-ignore DIR PATH...\n");
        return 1;
    }
    repo_probe::opened_repository repository;
    SP<ostrel::config> settings;
    bool ignore_case = false;
    if (int status = repo_probe::open_work_tree_with_config(argv[1], repository, settings, ignore_case))
        return status;
    int first = 2;
    if (first < argc && std::string(argv[first]) == "--")
        ++first;
    for (int i = first; i < argc; ++i) {
        // Paths are given relative to DIR, like git's; they are tested relative to the work tree.
        std::string relative = repository.prefix.empty() ? argv[i] : repository.prefix + "/" + argv[i];
        inline_buffer normalised;
        std::string path = path_normalise_dots(relative, normalised).to_string();
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        if (path.empty())
            continue;
        if (path_is_ignored(repository, *settings, path, ignore_case))
            std::printf("%s\n", repo_probe::quote_path(argv[i]).c_str());
    }
    return 0;
}

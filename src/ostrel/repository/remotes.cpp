// Remote names and branch upstreams derived from the configuration, and the reflogs of HEAD and
// of the stash.
#include "ostrel/repository/remotes.h"

#include "core/memory/open_hash_table.h"
#include "ostrel/repository/repository.h"

#include <algorithm>

namespace ostrel {

namespace {

// Remote names view the keys of the configuration being walked.
using name_set = open_hash_table<substring, no_value, text_key_traits>;

constexpr substring remote_prefix("remote.", 7);

} // namespace

void rebuild_remotes(repository& repo) {
    repo.remotes.clear();
    if (!repo.config)
        return;
    name_set names;
    repo.config->for_each_entry([&](const config_entry& entry) {
        const substring key(entry.key);
        if (key.length() <= remote_prefix.length() || !key.starts_with(remote_prefix))
            return;
        // The name runs to the key's last dot, so a remote named "a.b" keeps its dot.
        const char* last_dot = key.rfind('.');
        const char* name_begin = key.begin + remote_prefix.length();
        if (last_dot <= name_begin)
            return;
        names.insert(substring(name_begin, last_dot), no_value{});
    });
    repo.remotes.reserve(names.size());
    names.for_each([&](const name_set::slot& slot) { repo.remotes.push_back(slot.key.to_string()); });
    std::sort(repo.remotes.begin(), repo.remotes.end());
}

void rebuild_upstreams(repository& repo) {
    repo.upstreams.clear();
    if (!repo.config)
        return;
    std::string key;
    for (const ref_entry& branch : repo.local_branches) {
        const substring short_name = parse_ref(branch.name).name;
        substring remote;
        substring merge;
        key.assign("branch.").append(short_name.begin, short_name.length()).append(".remote");
        if (!repo.config->get_string(key, &remote))
            continue;
        key.assign("branch.").append(short_name.begin, short_name.length()).append(".merge");
        if (!repo.config->get_string(key, &merge))
            continue;
        const substring merge_name = parse_ref(merge).name;
        std::string upstream = remote.to_string();
        upstream.push_back('/');
        upstream.append(merge_name.begin, merge_name.length());
        repo.upstreams.push_back({branch.name.to_string(), std::move(upstream)});
    }
}

void read_reflog(repository& repo, substring name, std::vector<reflog_entry>& out) {
    out.clear();
    auto read = read_repository_file(*repo.fs, repo.git_dir, repo.common_dir, name, true, nullptr);
    if (!read.ok() || !read.value())
        return;
    out = parse_reflog(read.value()->bytes(), repo.directory_names);
}

} // namespace ostrel

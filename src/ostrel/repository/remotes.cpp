// Remote names and branch upstreams derived from the configuration, and the reflogs of HEAD and
// of the stash.
#include "ostrel/repository/remotes.h"

#include "core/memory/open_hash_table.h"

#include <algorithm>

namespace ostrel {

namespace {

// Remote names view the keys of the configuration being walked.
using name_set = open_hash_table<substring, no_value, text_key_traits>;

constexpr substring remote_prefix("remote.", 7);

} // namespace

void rebuild_remotes(const config* configuration, std::vector<std::string>& remotes) {
    remotes.clear();
    if (!configuration)
        return;
    name_set names;
    configuration->for_each_entry([&](const config_entry& entry) {
        const substring key(entry.key);
        // A key that is just the prefix has no room for a name, hence <= and not <.
        if (key.length() <= remote_prefix.length() || !key.starts_with(remote_prefix))
            return;
        // The name runs to the key's last dot, so a remote named "a.b" keeps its dot.
        const char* last_dot = key.rfind('.');
        const char* name_begin = key.begin + remote_prefix.length();
        // In "remote.origin.url" the last dot is at offset 13, so the name is offsets 7 to 12,
        // "origin". In "remote.pushdefault" the last dot is the prefix's own at 6, before the
        // name's start at 7, and "remote..url" gives an empty name; both are skipped.
        if (last_dot <= name_begin)
            return;
        // A remote usually has several keys, such as url and fetch; the set reduces them to one
        // name.
        names.insert(substring(name_begin, last_dot), no_value{});
    });
    remotes.reserve(names.size());
    names.for_each([&](const name_set::slot& slot) { remotes.push_back(slot.key.to_string()); });
    // The set's order is no order to show, so sorting keeps the list the same from one reload to
    // the next.
    std::sort(remotes.begin(), remotes.end());
}

void rebuild_upstreams(const config* configuration, ref_lists& refs) {
    refs.upstreams.clear();
    if (!configuration)
        return;
    std::string key;
    for (const ref_entry& branch : refs.local_branches) {
        const substring short_name = parse_ref(branch.name).name;
        substring remote;
        substring merge;
        key.assign("branch.").append(short_name.begin, short_name.length()).append(".remote");
        // A branch lacking either key gets no entry, so positions in upstreams do not match those
        // in local_branches; look entries up by branch name.
        if (!configuration->get_string(key, &remote))
            continue;
        key.assign("branch.").append(short_name.begin, short_name.length()).append(".merge");
        if (!configuration->get_string(key, &merge))
            continue;
        // The merge key holds a full ref: "refs/heads/main" with remote "origin" becomes
        // "origin/main".
        const substring merge_name = parse_ref(merge).name;
        std::string upstream = remote.to_string();
        upstream.push_back('/');
        upstream.append(merge_name.begin, merge_name.length());
        refs.upstreams.push_back({branch.name.to_string(), std::move(upstream)});
    }
}

void read_reflog(file_system& fs, const repository_paths& paths, atom_table& names, substring name,
                 std::vector<reflog_entry>& out) {
    // Cleared before reading, so the early return leaves an empty list and not the entries of the
    // previous reload.
    out.clear();
    auto read = read_repository_file(fs, paths.git_dir, paths.common_dir, name, true, nullptr);
    if (!read.ok() || !read.value())
        return;
    out = parse_reflog(read.value()->bytes(), names);
}

} // namespace ostrel

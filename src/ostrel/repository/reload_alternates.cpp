// The alternate object directories of "objects/info/alternates", and the pack scan over the
// repository's own objects and every alternate's.
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/text/inline_buffer.h"
#include "ostrel/repository/reload_passes.h"

#include <unordered_set>

namespace ostrel {

namespace {

constexpr const char* alternates_name = "objects/info/alternates";

// The folder above an alternate's objects folder, or empty for a line that names none. Git
// resolves a relative line against the objects folder that holds the file; paths on this platform
// are already in the internal form.
std::string alternate_of_line(substring line, substring common_dir) {
    while (!line.empty() && (line.end[-1] == '\0' || line.end[-1] == '\n' || line.end[-1] == '\r'))
        --line.end;
    if (line.empty() || line[0] == '#')
        return {};
    const std::string joined = path_join(common_dir.to_string() + "/objects", line);
    inline_buffer buffer;
    substring path = path_normalise_dots(joined, buffer);
    while (path.length() > 1 && path.end[-1] == '/')
        --path.end;
    // The last "/objects" that ends a component: a folder such as "/srv/objects-old/repo" is not
    // cut at its first letters.
    for (const char* at = path.end - 8; at >= path.begin; --at) {
        const substring candidate(at, path.end);
        if (candidate.starts_with("/objects") && (candidate.length() == 8 || candidate[8] == '/'))
            return substring(path.begin, at).to_string();
    }
    return {};
}

} // namespace

void reload_alternates(file_system& fs, const repository_paths& paths, const git_dir_listing& listing,
                       int64_t stamp_time, file_stat& alternates_stamp,
                       std::vector<std::string>& alternates) {
    const file_stat now = stamp_of(listing.find(alternates_name));
    if (!update_stamp(alternates_stamp, now, true, stamp_time))
        return;
    alternates.clear();
    if (!stamp_exists(now))
        return;
    auto read = read_repository_file(fs, paths.git_dir, paths.common_dir, alternates_name, true, nullptr);
    if (!read.ok() || !read.value())
        return;
    // Each real folder is taken once, and never the repository's own: a file that names one
    // folder many times (or in many spellings, or through links) costs one listing, not one per
    // line. Lines already seen are passed over before the file system is asked.
    std::unordered_set<std::string> seen_lines;
    std::unordered_set<std::string> real_folders{canonical_path(paths.common_dir)};
    substring text = read.value()->bytes();
    while (!text.empty()) {
        const char* line_end = text.find_char('\n');
        const substring line(text.begin, line_end ? line_end : text.end);
        text.begin = line_end ? line_end + 1 : text.end;
        std::string alternate = alternate_of_line(line, paths.common_dir);
        if (alternate.empty() || !seen_lines.insert(alternate).second)
            continue;
        if (real_folders.insert(canonical_path(alternate)).second)
            alternates.push_back(std::move(alternate));
    }
}

void scan_object_directories(file_system& fs, const repository_paths& paths, const git_dir_listing& listing,
                             repository_stores& stores) {
    std::vector<object_directory> directories;
    directories.reserve(1 + stores.alternates.size());
    directories.push_back(
        {paths.common_dir, listing.common_differs ? listing.common_files : listing.git_files});
    // The alternates' listings only need to live until the scan has taken what it needs.
    std::vector<memory_arena> arenas;
    arenas.reserve(stores.alternates.size());
    for (const std::string& alternate : stores.alternates) {
        arenas.emplace_back(65536, 1 << 20);
        object_directory directory{alternate, {}};
        std::vector<substring> subdirectories;
        list_repository_tree(fs, alternate, directory.files, subdirectories, arenas.back());
        directories.push_back(std::move(directory));
    }
    stores.objects->scan_packs(directories);
}

} // namespace ostrel

// The probe's repository opening for object reads; see probe_object_store.h.
#include "probe_object_store.h"

#include "core/hex_digit.h"
#include "ostrel/refs.h"
#include "ostrel/repository_files.h"
#include "ostrel/tag_parser.h"

#include <cstdio>

namespace repo_probe {

namespace {

bool read_text(ostrel::file_system& fs, const std::string& path, std::string& text) {
    auto read = fs.read_file(path, true, ostrel::read_mode::sequential, ostrel::size_limit::object);
    if (!read.ok() || !read.value())
        return false;
    text = read.value()->bytes().to_string();
    return true;
}

// Adds `root` and, through objects/info/alternates, the roots it borrows from.
void add_root(probe_objects& objects, const std::string& root, std::vector<ostrel::object_directory>& roots,
              int depth) {
    for (const ostrel::object_directory& known : roots)
        if (known.path == root)
            return;
    ostrel::object_directory directory{root, {}};
    std::vector<substring> folders;
    ostrel::list_repository_tree(objects.repository.fs, root, directory.files, folders, objects.arena);
    roots.push_back(std::move(directory));
    std::string alternates;
    if (depth >= 5 || !read_text(objects.repository.fs, root + "/objects/info/alternates", alternates))
        return;
    size_t start = 0;
    while (start < alternates.size()) {
        size_t end = alternates.find('\n', start);
        if (end == std::string::npos)
            end = alternates.size();
        std::string line = alternates.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != '/')
            line = root + "/objects/" + line;
        while (line.size() > 1 && line.back() == '/')
            line.pop_back();
        // The root is the folder that holds the alternate's objects folder.
        const size_t slash = line.rfind('/');
        if (slash == std::string::npos || line.substr(slash + 1) != "objects")
            continue;
        add_root(objects, line.substr(0, slash), roots, depth + 1);
    }
}

bool parse_full_hex(const std::string& text, ostrel::object_id& id) {
    if (text.size() != 40)
        return false;
    for (char c : text)
        if (hex_digit_value(static_cast<unsigned char>(c)) < 0)
            return false;
    id = ostrel::object_id_from_hex(text.data(), text.data() + 40);
    return true;
}

} // namespace

bool open_probe_objects(const std::string& dir, probe_objects& objects) {
    if (!open_repository(dir.c_str(), objects.repository))
        return false;
    std::vector<ostrel::object_directory> roots;
    add_root(objects, objects.repository.common_dir, roots, 0);
    objects.store = make_sp<ostrel::object_store>(&objects.repository.fs);
    objects.store->scan_packs(roots);
    return true;
}

bool resolve_revision(probe_objects& objects, const std::string& name, bool peel, ostrel::object_id& id) {
    if (!parse_full_hex(name, id)) {
        std::string packed_text;
        ostrel::packed_refs packed;
        const std::string& git_dir = objects.repository.git_dir;
        const std::string& common_dir = objects.repository.common_dir;
        if (read_text(objects.repository.fs, common_dir + "/packed-refs", packed_text))
            packed = ostrel::parse_packed_refs(packed_text, objects.names);
        const std::string candidates[] = {name, "refs/" + name, "refs/tags/" + name, "refs/heads/" + name};
        bool found = false;
        for (const std::string& candidate : candidates) {
            ostrel::file_stat packed_stat;
            id = ostrel::resolve_ref_file(candidate.c_str(), objects.repository.fs, git_dir, common_dir,
                                          nullptr, nullptr, packed.local_branches, packed_stat);
            if (!ostrel::object_id_is_zero(id)) {
                found = true;
                break;
            }
            for (const ostrel::ref_entry& tag : packed.tags) {
                if (tag.name == substring(candidate)) {
                    id = tag.id;
                    found = true;
                }
            }
            if (found)
                break;
        }
        if (!found)
            return false;
    }
    for (int depth = 0; peel && depth < 16; ++depth) {
        auto object = objects.store->find_object(id, nullptr, ostrel::size_limit::object);
        if (!object.ok() || object.value().type != ostrel::object_type::tag)
            break;
        const ostrel::annotated_tag tag = ostrel::parse_tag(object.value().content->bytes());
        if (!tag.valid)
            return false;
        id = tag.target;
    }
    return true;
}

} // namespace repo_probe

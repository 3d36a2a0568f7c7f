// The probe's repository opening for object reads; see probe_object_store.h.
#include "probe_object_store.h"

#include "core/codec/hex_digit.h"
#include "ostrel/config/config_locations.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/tag_parser.h"
#include "ostrel/refs/refs.h"
#include "ostrel/repository/objects_only.h"

#include <cstdio>

namespace repo_probe {

namespace {

// Opens a repository for object reads and turns revision names into object ids. open_probe_objects
// has to succeed first, since resolve_revision uses the repository, engine and store it fills in.
// A name of exactly 40 hex digits is taken as an id at once; other names are tried as refs, loose
// files before packed ones. The packed refs are parsed at most once and kept in the probe_objects
// for later lookups.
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

bool open_probe_objects(const std::string& dir, probe_objects& objects, probe_open how) {
    // The repository is opened straight into objects because the engine below is given the address
    // of the file system held there.
    if (!open_repository(dir.c_str(), objects.repository))
        return false;
    opened_repository& opened = objects.repository;
    objects.engine = std::make_unique<ostrel::repository>(
        &opened.fs, opened.git_dir, opened.work_tree, opened.work_tree_from_config,
        ostrel::system_config_paths("git"), !opened.work_tree.empty());
    if (how == probe_open::objects_only)
        ostrel::open_objects_only(*objects.engine);
    else
        // The git directory only (its listing, alternates, packs, refs and configuration); no
        // index or work tree.
        objects.engine->reload(objects.config_failure,
                               ostrel::reload_mask::git_dir | ostrel::reload_mask::skip_working_tree,
                               nullptr);
    // A configuration failure during the reload does not turn the result false; it stays in
    // config_failure for the caller to check.
    objects.store = objects.engine->stores.objects;
    return true;
}

namespace {

// The packed refs, read as git reads them: once, when a loose ref file first does not answer.
const ostrel::packed_refs& packed_refs_of(probe_objects& objects) {
    if (objects.packed_read)
        return objects.packed;
    // Set before the read, so a missing or unreadable file also counts as read and is not tried
    // again for the next candidate.
    objects.packed_read = true;
    auto read = ostrel::read_repository_file(objects.repository.fs, objects.repository.common_dir,
                                             substring(), "packed-refs", true, nullptr);
    if (read.ok() && read.value())
        objects.packed = ostrel::parse_packed_refs(read.value()->bytes(), objects.engine->names.refs);
    return objects.packed;
}

} // namespace

bool resolve_revision(probe_objects& objects, const std::string& name, bool peel, ostrel::object_id& id) {
    if (!parse_full_hex(name, id)) {
        const std::string& git_dir = objects.repository.git_dir;
        const std::string& common_dir = objects.repository.common_dir;
        // The order settles ambiguity: "v1" is tried as v1, refs/v1, refs/tags/v1 and then
        // refs/heads/v1, so a tag wins over a branch of the same name.
        const std::string candidates[] = {name, "refs/" + name, "refs/tags/" + name, "refs/heads/" + name};
        const std::vector<ostrel::ref_entry> no_packed_refs;
        bool found = false;
        for (const std::string& candidate : candidates) {
            ostrel::file_stat packed_stat;
            // The ref files alone first: the packed refs are read only when they do not answer.
            id = ostrel::resolve_ref_file(candidate.c_str(), objects.repository.fs, git_dir, common_dir,
                                          nullptr, nullptr, no_packed_refs, packed_stat);
            if (!ostrel::object_id_is_zero(id)) {
                found = true;
                break;
            }
            const ostrel::packed_refs& packed = packed_refs_of(objects);
            id = ostrel::resolve_ref_file(candidate.c_str(), objects.repository.fs, git_dir, common_dir,
                                          nullptr, nullptr, packed.local_branches, packed_stat);
            if (!ostrel::object_id_is_zero(id)) {
                found = true;
                break;
            }
            // Packed tags are named without their "refs/tags/".
            for (const ostrel::ref_entry& tag : packed.tags) {
                // A packed tag stored as "v1" matches the candidate refs/tags/v1, whether that was
                // typed in full or built from "v1".
                if ("refs/tags/" + tag.name.to_string() == candidate) {
                    id = tag.id;
                    found = true;
                }
            }
            // The tag loop only sets found; without this break the next candidate would overwrite
            // id.
            if (found)
                break;
        }
        if (!found)
            return false;
    }
    // Each pass follows one tag. For a tag of a tag of a commit, two passes reach the commit and
    // the third read fails, which ends the loop with success. Because a failed read ends it that
    // way, a true result does not prove that the object exists. After 16 passes id may still name
    // a tag.
    for (int depth = 0; peel && depth < 16; ++depth) {
        auto object = ostrel::read_object_of_type(*objects.store, id, ostrel::object_type::tag, nullptr,
                                                  ostrel::size_limit::object);
        if (!object.ok())
            break;
        const ostrel::annotated_tag tag = ostrel::parse_tag(object.value().content->bytes());
        if (!tag.valid)
            return false;
        id = tag.target;
    }
    return true;
}

} // namespace repo_probe

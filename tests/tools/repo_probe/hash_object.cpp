// repo_probe hash-object DIR PATH...: the id the engine gives each working file, as
// `git hash-object --path=PATH PATH` prints it: through the path's attributes, clean filter,
// working-tree encoding and line-ending normalisation, with the index consulted as a scan does.
#include "probe_command.h"
#include "probe_object_store.h"

#include "ostrel/attributes/attribute_store.h"
#include "ostrel/content/content_identity.h"
#include "ostrel/content/filter.h"
#include "ostrel/index/index.h"
#include "ostrel/objects/object_cache.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The index's id for the path: its stage 0 entry, or during a merge the "ours" side, which is
// the version git looks at for the line-ending decision. Zero when the index has neither.
ostrel::object_id index_id_for(const ostrel::index_table& index, const std::string& path) {
    ostrel::object_id ours;
    for (const ostrel::index_entry* entry : index.by_name.slots) {
        if (!entry || entry->name_view() != substring(path))
            continue;
        if (entry->stage() == 0)
            return entry->id;
        if (entry->stage() == 2)
            ours = entry->id;
    }
    return ours;
}

} // namespace

REPO_PROBE_COMMAND("hash-object", hash_object) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: repo_probe hash-object DIR PATH...\n");
        return 1;
    }
    repo_probe::probe_objects objects;
    if (!repo_probe::open_probe_objects(argv[1], objects, repo_probe::probe_open::with_git_dir))
        return 2;
    repo_probe::opened_repository& repository = objects.repository;
    if (repository.work_tree.empty()) {
        std::fprintf(stderr, "this operation must be run in a work tree\n");
        return 1;
    }
    if (objects.config_failure) {
        std::fprintf(stderr, "%s\n", format_error(*objects.config_failure).c_str());
        return 1;
    }
    const ostrel::repository& engine = *objects.engine;
    const bool ignore_case = engine.configuration.core.ignore_case;

    SP<ostrel::attribute_store> attributes =
        make_sp<ostrel::attribute_store>(&repository.fs, repository.work_tree);
    attributes->load(repository.git_dir, *engine.configuration.merged, ignore_case,
                     engine.configuration.files);
    ostrel::filter_runner filters(engine.configuration.filter_drivers.get(), &repository.work_tree);

    ostrel::index_table index;
    if (auto file = ostrel::open_index(repository.fs, repository.git_dir); file.ok()) {
        auto loaded = ostrel::load_index_entries(file.value(), nullptr, index);
        if (!loaded.ok()) {
            std::fprintf(stderr, "unable to read index: %s\n", format_error(loaded.error()).c_str());
            return 1;
        }
    }

    ostrel::object_cache lookup;
    ostrel::content_cache cache;
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string given = argv[i];
        const std::string path = repository.prefix.empty() ? given : repository.prefix + "/" + given;

        // The scan reads each directory's ".gitattributes" as it walks down to the file.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            const std::string directory = path.substr(0, slash);
            const std::string file = repository.work_tree + "/" + directory + "/.gitattributes";
            ostrel::file_stat file_stat;
            if (repository.fs.stat(file.data(), file.size(), file_stat) &&
                (file_stat.kind == ostrel::file_kind::file ||
                 file_stat.kind == ostrel::file_kind::executable))
                attributes->load_directory(file, directory);
        }
        std::string query = path;
        if (ignore_case)
            ascii_lower_in_place(query);
        const ostrel::path_attributes found = attributes->get_attributes(ostrel::split_file_name(query));
        const ostrel::bound_filter* filter =
            found.filter.empty() ? nullptr : filters.find_filter(found.filter);

        const std::string full_path = repository.work_tree + "/" + path;
        ostrel::file_stat stat;
        repository.fs.stat(full_path.data(), full_path.size(), stat);
        const ostrel::object_id id =
            ostrel::hash_working_file(repository.fs, *objects.store, &lookup, repository.work_tree, cache,
                                      stat, path, index_id_for(index, path), found.filter, filter,
                                      found.working_tree_encoding, ostrel::content_normalisation(found));
        // The zero id is the engine's answer for a file it cannot hash; it is printed like any
        // other so that the lines stay in step with the paths.
        std::printf("%s\n", ostrel::to_hex(id).c_str());
        if (ostrel::object_id_is_zero(id)) {
            std::fprintf(stderr, "%s: the file cannot be read or its clean filter failed\n", given.c_str());
            status = 1;
        }
    }
    return status;
}

// repo_probe ls-files DIR: the index entries, as `git ls-files --stage` prints them.
#include "probe_command.h"
#include "probe_repository.h"

#include "ostrel/index/index.h"

#include <algorithm>
#include <cstdio>
#include <vector>

REPO_PROBE_COMMAND("ls-files", ls_files) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: repo_probe ls-files DIR\n");
        return 1;
    }
    repo_probe::opened_repository repository;
    if (!repo_probe::open_repository(argv[1], repository))
        return 2;
    auto file = ostrel::open_index(repository.fs, repository.git_dir);
    if (!file.ok()) {
        // A repository without an index (nothing staged yet) lists nothing, as the reload does.
        const std::string path = repository.git_dir + "/index";
        ostrel::file_stat stat;
        if (!repository.fs.stat(path.data(), path.size(), stat))
            return 0;
        std::fprintf(stderr, "unable to open index: %s\n", format_error(file.error()).c_str());
        return 1;
    }
    ostrel::index_table table;
    auto loaded = ostrel::load_index_entries(file.value(), nullptr, table);
    if (!loaded.ok()) {
        std::fprintf(stderr, "unable to read index: %s\n", format_error(loaded.error()).c_str());
        return 1;
    }
    // The table is a hash table; git's order is the index's own, by name and then stage.
    std::vector<const ostrel::index_entry*> entries;
    for (const ostrel::index_entry* entry : table.by_name.slots)
        if (entry)
            entries.push_back(entry);
    std::sort(entries.begin(), entries.end(), [](const ostrel::index_entry* a, const ostrel::index_entry* b) {
        const int order = a->name_view().compare(b->name_view());
        return order != 0 ? order < 0 : a->stage() < b->stage();
    });
    for (const ostrel::index_entry* entry : entries)
        std::printf("%06o %s %u\t%s\n", entry->mode, ostrel::to_hex(entry->id).c_str(), entry->stage(),
                    repo_probe::quote_path(entry->name_view()).c_str());
    return 0;
}

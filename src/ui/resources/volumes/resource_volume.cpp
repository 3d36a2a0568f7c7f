/*
 * Keeps listings free of duplicate paths and ties path patterns to a folder.
 */
#include "ui/resources/volumes/resource_volume.h"

void add_listed_file(substring resource_path, const file_info& info, resource_index_map& index,
                     std::vector<file_info>& out) {
    file_info record;
    record.path = resource_path;
    record.size = info.size;
    record.last_write_time = info.last_write_time;
    record.creation_time = 0;
    record.flags = info.flags;
    // The key only views the path's text, which must outlive the map. A second file of the same
    // path overwrites the first record but keeps its position, so stored positions stay valid.
    auto [at, added] = index.emplace(resource_path.view(), out.size());
    if (added)
        out.push_back(record);
    else
        out[at->second] = record;
}

file_pattern_filter anchor_path_patterns(const file_pattern_filter& filter, const std::string& root) {
    file_pattern_filter anchored = filter;
    for (std::vector<file_pattern>* list : {&anchored.include, &anchored.exclude}) {
        for (file_pattern& pattern : *list) {
            if (pattern.kind == file_pattern_path)
                pattern = make_file_pattern(root + "/" + pattern.text);
        }
    }
    return anchored;
}

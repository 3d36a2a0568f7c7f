// Splitting names into pre-order folder rows, and the file rows of the working-directory lists.
#include "corvane/browse/contents/file_tree_entries.h"

#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"

#include <algorithm>

namespace {

// A row as the splitter makes it: the row's path is name[0, path_length) of source `source`.
struct split_row {
    // For a folder, the first name that opened it; later names share the row and leave this as it
    // is.
    size_t source = 0;
    // Counts a folder's closing '/': "src/a.cpp" gives a folder row of length 4 showing [0, 3) and
    // a file row of length 9 showing [4, 9).
    uint64_t path_length = 0;
    uint64_t name_begin = 0;
    uint64_t name_end = 0;
    int32_t parent = -1;
    int32_t descendant_count = 0;
    int32_t item = -1;
};

// Adds one to every ancestor up the parent chain, so a count covers all depths and not just direct
// children. The parent must already be in rows, since it is named by its index there.
void append_row(std::vector<split_row>& rows, split_row row) {
    for (int32_t ancestor = row.parent; ancestor >= 0; ancestor = rows[static_cast<size_t>(ancestor)].parent)
        ++rows[static_cast<size_t>(ancestor)].descendant_count;
    rows.push_back(row);
}

// Makes one pass, comparing a name only with the folders the previous name left open. Unsorted
// input can therefore repeat a folder: "a/x", "b/y", "a/z" gives two rows for "a".
std::vector<split_row> split_paths(const std::vector<path_tree_source>& sources, bool flat) {
    std::vector<split_row> rows;
    rows.reserve(sources.size());
    // The open folders, outermost first.
    std::vector<int32_t> open;
    for (size_t s = 0; s < sources.size(); ++s) {
        const substring name = sources[s].name;
        const uint64_t length = name.length();
        uint64_t component_begin = 0;
        if (!flat) {
            size_t depth = 0;
            for (uint64_t at = 0; at < length; ++at) {
                if (name[at] != '/')
                    continue;
                const substring component(name.begin + component_begin, name.begin + at);
                // A different folder at this depth closes the old one and all below it. After
                // "a/b/x", the name "a/c/y" keeps "a", drops "b" and then opens "c" under "a".
                if (open.size() > depth) {
                    // This reference must not be used after append_row, which may reallocate rows.
                    const split_row& folder = rows[static_cast<size_t>(open[depth])];
                    const substring shown(sources[folder.source].name.begin + folder.name_begin,
                                          sources[folder.source].name.begin + folder.name_end);
                    if (!(shown == component))
                        open.resize(depth);
                }
                if (open.size() <= depth) {
                    split_row folder;
                    folder.source = s;
                    folder.path_length = at + 1;
                    folder.name_begin = component_begin;
                    folder.name_end = at;
                    // Here open holds exactly depth folders, so the last one is the direct parent.
                    folder.parent = open.empty() ? -1 : open.back();
                    append_row(rows, folder);
                    open.push_back(static_cast<int32_t>(rows.size() - 1));
                }
                component_begin = at + 1;
                ++depth;
            }
            // Closes folders deeper than this name reaches: after "a/b/x", the name "a/y" must
            // hang under "a", not "b".
            open.resize(std::min(open.size(), depth));
        }
        // Nothing follows the last '/', or the name is empty, so there is no file row. In a tree
        // "a/" leaves just its folder row, and its item appears in no row; in a flat list it is
        // shown whole.
        if (component_begin >= length)
            continue;
        split_row file;
        file.source = s;
        file.path_length = length;
        file.name_begin = component_begin;
        file.name_end = length;
        file.parent = flat || open.empty() ? -1 : open.back();
        file.item = sources[s].item;
        append_row(rows, file);
    }
    return rows;
}

std::vector<file_tree_entry> owning_entries(const std::vector<path_tree_source>& sources, bool flat) {
    std::vector<file_tree_entry> entries;
    // All rows are built before any is copied, because a later name can still raise an earlier
    // folder's descendant_count.
    const std::vector<split_row> rows = split_paths(sources, flat);
    entries.reserve(rows.size());
    for (const split_row& row : rows) {
        file_tree_entry entry;
        // The copy starts where the source name starts, so the name offsets hold in it unchanged.
        entry.path.assign(sources[row.source].name.begin, row.path_length);
        entry.name_begin = row.name_begin;
        entry.name_end = row.name_end;
        entry.parent = row.parent;
        entry.descendant_count = row.descendant_count;
        entry.item = row.item;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The sources only view the records' paths; the entries returned own copies and do not depend on
// the records.
template <typename record_type>
std::vector<file_tree_entry> entries_in_input_order(const std::vector<record_type>& items, bool flat) {
    std::vector<path_tree_source> sources;
    sources.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        sources.push_back({substring(items[i].path), static_cast<int32_t>(i)});
    return owning_entries(sources, flat);
}

} // namespace

std::vector<location_tree_entry> build_path_tree(const std::vector<path_tree_source>& sources, bool flat) {
    std::vector<location_tree_entry> entries;
    const std::vector<split_row> rows = split_paths(sources, flat);
    entries.reserve(rows.size());
    for (const split_row& row : rows) {
        location_tree_entry entry;
        // Points into the name's text and not into the sources vector, which may therefore be a
        // temporary.
        entry.path = substring(sources[row.source].name.begin, row.path_length);
        entry.name_begin = row.name_begin;
        entry.name_end = row.name_end;
        entry.parent = row.parent;
        entry.descendant_count = row.descendant_count;
        entry.item = row.item;
        entries.push_back(entry);
    }
    return entries;
}

std::vector<file_tree_entry> build_file_tree_entries(const std::vector<ostrel::unmerged_file>& items,
                                                     bool flat) {
    return entries_in_input_order(items, flat);
}

std::vector<file_tree_entry> build_file_tree_entries(const std::vector<ostrel::working_diff_entry>& items,
                                                     bool flat) {
    return entries_in_input_order(items, flat);
}

std::vector<file_tree_entry> build_file_tree_entries(const std::vector<ostrel::diff_summary_entry>& items,
                                                     bool flat) {
    std::vector<path_tree_source> sources;
    sources.reserve(items.size());
    // The item is set before the sort, so it still gives the position in the caller's unsorted
    // list.
    for (size_t i = 0; i < items.size(); ++i)
        sources.push_back({display_path(items[i]), static_cast<int32_t>(i)});
    // substring::compare orders unsigned bytes with a prefix first; a stable sort keeps equal paths
    // in input order.
    std::stable_sort(
        sources.begin(), sources.end(),
        [](const path_tree_source& a, const path_tree_source& b) { return a.name.compare(b.name) < 0; });
    // Sorting has put names with the same folder prefix next to one another, so in a tree a folder
    // gets one row however the input was ordered.
    return owning_entries(sources, flat);
}

// Returns a view and not a copy, so the text of the entry's paths must outlive it.
substring display_path(const ostrel::diff_summary_entry& entry) {
    return entry.new_path.empty() ? substring(entry.old_path) : substring(entry.new_path);
}

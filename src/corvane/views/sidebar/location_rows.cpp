// The Locations tree's flat numbering, keys, shape and context variables over the page model.
#include "corvane/views/sidebar/location_rows.h"

#include "corvane/browse/model/browse_page.h"
#include "ostrel/config/config.h"
#include "ostrel/objects/object_id.h"

#include <algorithm>

namespace {

// Indexed by the numeric value of location_section, so the order must follow the enum. A prefix
// alone is the key of its section's heading, and each ends in '/', which expansion_key() strips.
const char* const section_prefixes[location_section_count] = {"refs/heads/", "refs/remotes/", "refs/tags/",
                                                              "refs/stash/", "submodules/"};

// Indexes stay relative to their own list here; they become signed 64-bit values to which
// changes() adds the section's offset.
row_change_list row_changes_of(const std::vector<list_change>& changes) {
    row_change_list out;
    out.reserve(changes.size());
    for (const list_change& c : changes)
        out.push_back({static_cast<int64_t>(c.index), static_cast<int64_t>(c.removed),
                       static_cast<int64_t>(c.inserted), c.kind});
    return out;
}

} // namespace

// Fixes the numbering once: the ref trees are held by shared pointer, while stashes and submodules
// are still read through the references in page_. The page state must therefore outlive this
// object and keep those lists unchanged while rows are asked for.
location_rows::location_rows(const location_reads& page) : page_(page) {
    // Same order as the first three location_section values, since tree() indexes trees_ by
    // section.
    const location_bar_model* models[] = {&page.refs.local_branch_rows, &page.refs.remote_rows,
                                          &page.refs.tag_rows};
    // One shared empty vector stands in for a model without rows, so tree() can dereference
    // without a null test.
    static const auto none = std::make_shared<const std::vector<location_node>>();
    for (size_t i = 0; i < trees_.size(); ++i) {
        trees_[i] = models[i]->shared_rows();
        if (!trees_[i])
            trees_[i] = none;
    }
    // Positions beyond the stash list are dropped because stash_entry()'s result indexes that list
    // unchecked.
    if (page.refs.refs_filter_active()) {
        for (uint32_t i : page.refs.visible_stashes)
            if (i < page.refs.stashes.size())
                shown_stashes_.push_back(i);
    } else {
        for (size_t i = 0; i < page.refs.stashes.size(); ++i)
            shown_stashes_.push_back(static_cast<uint32_t>(i));
    }
    // Runs last, as section_size() reads trees_ and shown_stashes_. An empty section still takes
    // its heading row: with 3 branches, no remotes, 2 tags, 1 stash and no submodules, the
    // headings lie at 0, 4, 5, 8 and 10, and count_ is 11.
    int32_t row = 0;
    for (int32_t s = 0; s < location_section_count; ++s) {
        heading_rows_[static_cast<size_t>(s)] = row;
        row += 1 + section_size(static_cast<location_section>(s));
    }
    count_ = row;
}

// Only branches, remotes and tags have a tree; another section would index past the array.
const std::vector<location_node>& location_rows::tree(location_section section) const {
    return *trees_[static_cast<size_t>(section)];
}

int32_t location_rows::count() const {
    return count_;
}

int32_t location_rows::heading_row(location_section section) const {
    return heading_rows_[static_cast<size_t>(section)];
}

// For the ref sections this counts folders as well as refs, so it can exceed what heading_count()
// shows.
int32_t location_rows::section_size(location_section section) const {
    switch (section) {
    case location_section::branches:
    case location_section::remotes:
    case location_section::tags:
        return static_cast<int32_t>(tree(section).size());
    case location_section::stashes:
        return static_cast<int32_t>(shown_stashes_.size());
    case location_section::submodules:
        return static_cast<int32_t>(page_.refs.submodules.size());
    }
    return 0;
}

size_t location_rows::heading_count(location_section section) const {
    const bool filtered = page_.refs.refs_filter_active();
    switch (section) {
    case location_section::branches:
        return filtered ? page_.refs.visible_local_branches.size() : page_.refs.local_branches.size();
    case location_section::remotes: {
        // The remotes: the top-level rows, stepping over each one's rows.
        const std::vector<location_node>& rows = tree(section);
        size_t remotes = 0;
        // Descendant counts of 2, 0, 0, 1, 0 take i from 0 to 3 to 5, giving two remotes. Clamping
        // at zero makes i advance even on a negative count, so the loop ends.
        for (size_t i = 0; i < rows.size();
             i += 1 + static_cast<size_t>(std::max(0, rows[i].descendant_count)))
            ++remotes;
        return remotes;
    }
    case location_section::tags:
        return filtered ? page_.refs.visible_tags.size() : page_.refs.tags.size();
    case location_section::stashes:
    case location_section::submodules:
        return static_cast<size_t>(section_size(section));
    }
    return 0;
}

// Scans from the last heading up, so the first heading at or above the row owns it. With headings
// at 0, 4, 5, 8 and 10, row 5 is the tags heading (index -1) and row 6 is tag row 0.
location_place location_rows::place(int32_t row) const {
    if (row < 0 || row >= count_)
        return {};
    for (int32_t s = location_section_count - 1; s >= 0; --s)
        if (row >= heading_rows_[static_cast<size_t>(s)])
            return {static_cast<location_section>(s), row - heading_rows_[static_cast<size_t>(s)] - 1, true};
    return {};
}

// Null for headings, stashes, submodules and invalid places, which callers use to tell tree rows
// from the rest. The pointer goes into a tree held by this object, so don't keep it longer.
const location_node* location_rows::node(const location_place& place) const {
    if (!place.valid || place.index < 0 || place.section > location_section::tags)
        return nullptr;
    const auto& nodes = tree(place.section);
    return static_cast<size_t>(place.index) < nodes.size() ? &nodes[static_cast<size_t>(place.index)]
                                                           : nullptr;
}

// Stash rows run through shown_stashes_ backwards: with {0, 2, 3} shown, row 0 is entry 3 and row
// 2 is entry 0. c must be a valid index within the section.
size_t location_rows::stash_entry(int32_t c) const {
    return shown_stashes_[shown_stashes_.size() - 1 - static_cast<size_t>(c)];
}

// Counted from the end of the whole list, so filtering doesn't renumber: of 4 stashes with {0, 2,
// 3} shown, row 1 is entry 2 and gets number 1.
uint32_t location_rows::stash_number(int32_t c) const {
    return static_cast<uint32_t>(page_.refs.stashes.size() - 1 - stash_entry(c));
}

std::string location_rows::key(int32_t row) const {
    const location_place at = place(row);
    if (!at.valid)
        return {};
    std::string out = section_prefixes[static_cast<size_t>(at.section)];
    if (at.index < 0)
        return out;
    if (const location_node* n = node(at))
        return out + n->key;
    // Keyed by object id rather than number, because a stash's number shifts when the list grows.
    if (at.section == location_section::stashes)
        return out + ostrel::to_hex(page_.refs.stashes[stash_entry(at.index)].new_id);
    return out + page_.refs.submodules[static_cast<size_t>(at.index)].name;
}

// Turns "refs/heads/" into "refs/heads"; an invalid row's empty key stays empty.
std::string location_rows::expansion_key(int32_t row) const {
    std::string out = key(row);
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

int32_t location_rows::depth(int32_t row) const {
    const location_place at = place(row);
    if (!at.valid)
        return -1;
    const location_node* n = node(at);
    return n ? n->depth : 0;
}

// A node's parent is an index within its section, so the heading row and one more are added: with
// the heading at 5, parent 0 is row 6. Top-level nodes, stashes and submodules hang from the
// heading.
int32_t location_rows::parent(int32_t row) const {
    const location_place at = place(row);
    if (!at.valid || at.index < 0)
        return -1;
    const int32_t heading = heading_row(at.section);
    const location_node* n = node(at);
    if (n && n->parent >= 0)
        return heading + 1 + n->parent;
    return heading;
}

bool location_rows::has_children(int32_t row) const {
    const location_place at = place(row);
    if (!at.valid)
        return false;
    // A heading counts as a parent even when its section is empty and descendant_count() is 0.
    if (at.index < 0)
        return true;
    const location_node* n = node(at);
    return n && n->descendant_count > 0;
}

int32_t location_rows::descendant_count(int32_t row) const {
    const location_place at = place(row);
    if (!at.valid)
        return 0;
    if (at.index < 0)
        return section_size(at.section);
    const location_node* n = node(at);
    return n ? n->descendant_count : 0;
}

bool location_rows::initially_expanded(int32_t row) const {
    // A ref has nothing to expand; only headings and folders build a key to look up.
    const location_place at = place(row);
    if (at.valid && at.index >= 0 && !has_children(row))
        return false;
    // A recorded state wins, whether open or closed; without one, only the branches heading at row
    // 0 starts open.
    if (const auto* entry = page_.refs.expanded_refs.find(expansion_key(row)))
        return entry->value;
    return row == 0;
}

// Headings and invalid rows leave the map untouched. Folder rows get the same variables as refs,
// with values that end in '/'.
void location_rows::context_variables(int32_t row, context_variable_map& variables) const {
    const location_place at = place(row);
    if (!at.valid || at.index < 0)
        return;
    if (const location_node* n = node(at)) {
        switch (at.section) {
        case location_section::branches:
            variables["branch"] = n->key;
            variables["ref"] = "refs/heads/" + n->key;
            break;
        case location_section::remotes:
            // A top-level row is the remote itself, not a ref. Without a repository configuration,
            // remote_url is still set, but empty.
            if (n->parent < 0) {
                const std::string name = n->label();
                std::string url;
                if (page_.location.repository_config)
                    page_.location.repository_config->get_string_copy(substring("remote." + name + ".url"),
                                                                      &url);
                variables["remote"] = name;
                variables["remote_url"] = url;
            } else {
                variables["branch"] = n->key;
                variables["ref"] = "refs/remotes/" + n->key;
            }
            break;
        case location_section::tags:
            variables["ref"] = "refs/tags/" + n->key;
            variables["tag_name"] = n->key;
            break;
        case location_section::stashes:
        case location_section::submodules:
            break; // no ref tree: node() finds none
        }
        return;
    }
    if (at.section == location_section::stashes) {
        variables["stash"] = std::to_string(stash_number(at.index));
        return;
    }
    // Only submodule rows get this far: tree rows and stashes have returned above.
    const ostrel::submodule_state& submodule = page_.refs.submodules[static_cast<size_t>(at.index)];
    variables["submodule_name"] = submodule.name;
    variables["submodule_path"] = submodule.path;
}

// Offsets come from this object's numbering, so build it from the page as it is after the update.
// With the tags heading at 5, a change at tag index 1 becomes flat row 7.
row_change_list location_rows::changes(const browse_page_changes& changes) const {
    const change_list lists[location_section_count] = {change_list::local_branch_rows,
                                                       change_list::remote_tree, change_list::tag_rows,
                                                       change_list::stashes_back, change_list::submodules};
    row_change_list out;
    for (int32_t s = 0; s < location_section_count; ++s)
        for (const row_change& c : row_changes_of(changes.list(lists[s])))
            out.push_back(
                {c.index + heading_rows_[static_cast<size_t>(s)] + 1, c.removed, c.inserted, c.kind});
    return out;
}

// Builds the whole numbering for one answer, as location_row_key() does; hold a location_rows when
// asking about many rows.
int32_t location_row_count(const location_reads& page) {
    return location_rows(page).count();
}

std::string location_row_key(const location_reads& page, int32_t row) {
    return location_rows(page).key(row);
}

ostrel::owning_parsed_ref head_parsed_ref(const browse_repository_state& page) {
    if (!page.head_ref.symbolic)
        return {ostrel::ref_kind::local_branch, ""};
    // The kind comes from the target's own text, so check it before treating the name as a local
    // branch.
    return ostrel::parse_ref(substring(page.head_ref.target)).to_owning();
}

// The browse page's ref lists: the refs filter and the location rows it leaves, which refs are
// hidden from the history, the commits the history starts from and the branch's upstream state.
#include "core/text/fuzzy_match.h"
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/list_compare.h"

#include <algorithm>
#include <cstdint>

std::string browse_refs_state::refs_filter_text() const {
    const size_t first = refs_filter.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Only spaces are trimmed, and those inside stay: for "  ma in " first is 2 and the last other
    // character is at 6, so 6 + 1 - 2 = 5 characters remain, "ma in".
    return refs_filter.substr(first, refs_filter.find_last_not_of(' ') + 1 - first);
}

// Text left in a hidden filter box does not filter, and neither does a filter of spaces alone.
bool browse_refs_state::refs_filter_active() const {
    return refs_filter_visible && !refs_filter_text().empty();
}

namespace {

// Case-folded fuzzy subsequence: every character of the filter occurs in order in the name.
bool filter_matches(const std::string& filter, const std::string& name) {
    return fuzzy_subsequence_match(filter, name);
}

// The rows' depths from their parents, which the builder lists before their children.
std::vector<location_row> tree_rows(const std::vector<page_ref>& refs) {
    std::vector<location_tree_entry> entries = build_path_tree(refs, false);
    std::vector<location_row> out;
    out.reserve(entries.size());
    for (const location_tree_entry& entry : entries) {
        // Reads the parent's finished row, so entries must be handled in the builder's order. A
        // top-level entry has a negative parent and depth 0.
        int32_t depth = entry.parent < 0 ? 0 : out[static_cast<size_t>(entry.parent)].depth + 1;
        out.push_back({entry.path.to_string(), depth, entry.item < 0});
    }
    return out;
}

// Filters one ref list into its visible list and location rows, recording the row changes.
void filter_ref_list(const browse_refs_state& page, const std::vector<page_ref>& all,
                     std::vector<page_ref>& visible, location_bar_model& model,
                     std::vector<list_change>& changes, row_animation kind) {
    // The visible list is filled only while the filter is active. Without a filter it stays empty
    // and the rows come from the full list, so a reader has to check refs_filter_active before
    // using it.
    visible.clear();
    std::vector<location_row> rows;
    if (page.refs_filter_active()) {
        const std::string filter = page.refs_filter_text();
        for (const page_ref& ref : all)
            if (filter_matches(filter, ref.name))
                visible.push_back(ref);
        rows = tree_rows(visible);
    } else {
        rows = tree_rows(all);
    }
    // The changes compare the model's old rows with the new ones, so they must be recorded before
    // set_rows replaces the old rows.
    record_list_changes(
        model.rows(), rows, changes, kind,
        [](const location_row& a, const location_row& b) { return a.key < b.key; },
        [](const location_row& a, const location_row& b) { return a == b; });
    model.set_rows(std::move(rows));
}

} // namespace

void browse_refs_state::refilter_local_branches(browse_page_changes& changes, row_animation kind) {
    filter_ref_list(*this, local_branches, visible_local_branches, local_branch_rows,
                    changes.list(change_list::local_branch_rows), kind);
}

void browse_refs_state::refilter_tags(browse_page_changes& changes, row_animation kind) {
    filter_ref_list(*this, tags, visible_tags, tag_rows, changes.list(change_list::tag_rows), kind);
}

// Each remote adds an entry of its own, such as "origin/", so that a remote without branches still
// has a row. These entries pass through the filter like refs: "orig" keeps "origin/", while "main"
// drops it.
void browse_refs_state::refilter_remote_tree(browse_page_changes& changes, row_animation kind) {
    std::vector<page_ref> folders;
    for (const std::string& remote : remotes) {
        const atom* interned = ref_name_atoms.intern(substring(remote + "/"));
        folders.push_back({interned->text().to_string(), {}});
    }
    std::sort(folders.begin(), folders.end(),
              [](const page_ref& a, const page_ref& b) { return a.name < b.name; });
    std::vector<page_ref> merged;
    merged.reserve(folders.size() + remote_branches.size());
    // A merge needs both inputs sorted by name. The folders were sorted just above;
    // remote_branches must already be in that order.
    std::merge(folders.begin(), folders.end(), remote_branches.begin(), remote_branches.end(),
               std::back_inserter(merged),
               [](const page_ref& a, const page_ref& b) { return a.name < b.name; });
    filter_ref_list(*this, merged, visible_remote_tree, remote_rows, changes.list(change_list::remote_tree),
                    kind);
}

// visible_stashes holds positions in the stash list as it was at the last call. If the list has
// changed length since, the caller passes the old length as previous_count, so that old positions
// turn into the right old numbers. SIZE_MAX says that the length is the same.
void browse_refs_state::refilter_stashes(browse_page_changes& changes, row_animation kind,
                                         size_t previous_count) {
    if (previous_count == SIZE_MAX)
        previous_count = stashes.size();
    std::vector<uint32_t> visible;
    const bool active = refs_filter_active();
    const std::string filter = refs_filter_text();
    for (size_t i = 0; i < stashes.size(); ++i)
        if (!active || filter_matches(filter, stashes[i].message))
            visible.push_back(static_cast<uint32_t>(i));
    // Stash numbers count from the newest, the last entry of its list.
    std::vector<uint32_t> old_numbers, new_numbers;
    // With 3 stashes, positions 0, 1, 2 have the numbers 2, 1, 0. Positions at or past the old
    // count are dropped, since the unsigned subtraction would wrap.
    for (uint32_t i : visible_stashes)
        if (i < previous_count)
            old_numbers.push_back(static_cast<uint32_t>(previous_count) - 1 - i);
    for (uint32_t i : visible)
        new_numbers.push_back(static_cast<uint32_t>(stashes.size()) - 1 - i);
    // In list order the numbers fall; read from the back they rise.
    const auto same = [](uint32_t a, uint32_t b) { return a == b; };
    // Rows are matched by number, not by stash. When a fourth stash is added to three, the change
    // is a new number 3 at the front, while number 0 counts as unchanged although it now names the
    // newer stash.
    record_list_changes(
        old_numbers, new_numbers, changes.list(change_list::stashes_front), kind,
        [](uint32_t a, uint32_t b) { return a > b; }, same);
    std::vector<uint32_t> old_back(old_numbers.rbegin(), old_numbers.rend());
    std::vector<uint32_t> new_back(new_numbers.rbegin(), new_numbers.rend());
    // The same change told for the reversed list, where number 3 arrives at the end. The
    // comparison is turned round to match the order.
    record_list_changes(
        old_back, new_back, changes.list(change_list::stashes_back), kind,
        [](uint32_t a, uint32_t b) { return a < b; }, same);
    // Replaced last, because the old numbers above are worked out from the previous positions.
    visible_stashes = std::move(visible);
}

void browse_refs_state::refilter_refs(browse_page_changes& changes, row_animation kind) {
    refilter_local_branches(changes, kind);
    refilter_remote_tree(changes, kind);
    refilter_tags(changes, kind);
    refilter_stashes(changes, kind);
}

namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
    // An empty prefix matches every name, which is how an entry for a whole kind covers all its
    // refs. A text shorter than the prefix does not match.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The flag of the longest prefix entry of the ref's kind that its name starts with.
std::optional<bool> inherited_state(const ref_hash_set& prefixes, const ostrel::owning_parsed_ref& ref) {
    // Stays empty when no entry covers the ref, so callers choose the default. With "" hidden and
    // "feature/" shown, "feature/x" takes the longer entry and is shown, while "main" falls back
    // to "" and is hidden.
    std::optional<bool> out;
    size_t longest = 0;
    for (const auto& entry : prefixes)
        if (entry.key.kind == ref.kind && starts_with(ref.name, entry.key.name) &&
            (!out || entry.key.name.size() > longest)) {
            out = entry.value;
            longest = entry.key.name.size();
        }
    return out;
}

// An empty name covers the whole kind and a trailing slash covers a folder; any other name is a
// single ref.
bool is_prefix(const ostrel::owning_parsed_ref& ref) {
    return ref.name.empty() || ref.name.back() == '/';
}

ostrel::owning_parsed_ref whole_kind(ostrel::ref_kind kind) {
    return {kind, ""};
}

} // namespace

bool browse_refs_state::is_ref_excluded(const ostrel::owning_parsed_ref& ref) const {
    // A ref's own entry overrides whatever its folders or its kind say.
    if (const auto* entry = excluded_refs.find(ref))
        return entry->value;
    return inherited_state(excluded_ref_prefixes, ref).value_or(false);
}

// Looks up this exact prefix and inherits nothing: with the whole kind hidden, "feature/" without
// an entry of its own gives false.
bool browse_refs_state::is_ref_prefix_excluded(const ostrel::owning_parsed_ref& prefix) const {
    const auto* entry = excluded_ref_prefixes.find(prefix);
    return entry && entry->value;
}

bool browse_refs_state::has_excluded_refs() const {
    if (solo_ref)
        return true;
    // An entry can also mean "shown", as an exception to a hidden prefix, so the values count and
    // not the mere presence of entries.
    for (const auto& entry : excluded_refs)
        if (entry.value)
            return true;
    for (const auto& entry : excluded_ref_prefixes)
        if (entry.value)
            return true;
    return false;
}

namespace {

// Removes the entries of the ref's kind whose names start with the prefix.
void erase_beneath(ref_hash_set& table, const ostrel::owning_parsed_ref& prefix) {
    // The keys are gathered first and erased afterwards, so the table does not change while it is
    // being walked. The prefix's own entry goes too, because a name starts with itself.
    std::vector<ostrel::owning_parsed_ref> doomed;
    for (const auto& entry : table)
        if (entry.key.kind == prefix.kind && starts_with(entry.key.name, prefix.name))
            doomed.push_back(entry.key);
    for (const auto& ref : doomed)
        table.erase(ref);
}

} // namespace

// Keeps excluded_refs down to the exceptions: a single ref has an entry only if it differs from
// what its prefixes give. Callers must run update_shown_refs afterwards, as
// relayout_history_keeping_selection does, or the shown lists stay as they were.
void browse_refs_state::set_ref_excluded(const ostrel::owning_parsed_ref& ref, bool hidden) {
    if (!is_prefix(ref)) {
        // With "feature/" hidden, hiding "feature/x" removes its entry, since the folder already
        // hides it, and showing it stores false.
        if (hidden == inherited_state(excluded_ref_prefixes, ref).value_or(false))
            excluded_refs.erase(ref);
        else
            excluded_refs.insert(ref, hidden);
        return;
    }
    // Setting a prefix overrules everything beneath it, so older entries for subfolders and single
    // refs are dropped. The erase comes before the insert because it would otherwise remove the
    // new entry as well.
    erase_beneath(excluded_ref_prefixes, ref);
    excluded_ref_prefixes.insert(ref, hidden);
    erase_beneath(excluded_refs, ref);
}

namespace {

// Sorts positions instead of refs, so the list itself keeps its order. The stable sort leaves refs
// on the same commit in list order.
std::vector<uint32_t> by_commit(const std::vector<page_ref>& refs) {
    std::vector<uint32_t> order(refs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&refs](uint32_t a, uint32_t b) { return refs[a].id < refs[b].id; });
    return order;
}

} // namespace

// The pointers lead into the shown lists and are invalid after the next update_shown_refs.
std::vector<const page_ref*> browse_refs_state::shown_branches_at(const ostrel::object_id& commit,
                                                                  bool local) const {
    const std::vector<page_ref>& refs = local ? shown_local_branches : shown_remote_branches;
    const std::vector<uint32_t>& order = local ? shown_local_by_commit : shown_remote_by_commit;
    std::vector<const page_ref*> out;
    // An order made for other lists (the refs changed without update_shown_refs) answers nothing.
    if (order.size() != refs.size())
        return out;
    // The order is sorted by commit id, so equal ids sit together. For refs on commits c, a, c the
    // order is 1, 0, 2; asking for c starts at the second place and yields refs 0 and 2.
    auto first =
        std::lower_bound(order.begin(), order.end(), commit,
                         [&refs](uint32_t i, const ostrel::object_id& id) { return refs[i].id < id; });
    for (; first != order.end() && refs[*first].id == commit; ++first)
        out.push_back(&refs[*first]);
    return out;
}

// Rebuilds what is derived from the ref lists and the two exclusion tables: the shown branches,
// their order by commit and solo_ref. It has to run after any of those change and before
// history_tips.
void browse_refs_state::update_shown_refs() {
    // Without any hidden ref every branch is shown, and no name needs looking up.
    const bool any_hidden = excluded_refs.size() != 0 || excluded_ref_prefixes.size() != 0;
    const auto shown_of = [&](const std::vector<page_ref>& refs, ostrel::ref_kind kind) {
        if (!any_hidden)
            return refs;
        std::vector<page_ref> shown;
        for (const page_ref& ref : refs)
            if (!is_ref_excluded({kind, ref.name}))
                shown.push_back(ref);
        return shown;
    };
    shown_local_branches = shown_of(local_branches, ostrel::ref_kind::local_branch);
    shown_remote_branches = shown_of(remote_branches, ostrel::ref_kind::remote_branch);
    // Made after both shown lists, because the orders hold positions in them.
    shown_local_by_commit = by_commit(shown_local_branches);
    shown_remote_by_commit = by_commit(shown_remote_branches);
    // Cleared before the early return below, so that no old solo ref survives once a kind is no
    // longer hidden as a whole.
    solo_ref.reset();
    for (ostrel::ref_kind kind : {ostrel::ref_kind::local_branch, ostrel::ref_kind::remote_branch,
                                  ostrel::ref_kind::tag, ostrel::ref_kind::stash})
        if (!is_ref_prefix_excluded(whole_kind(kind)))
            return;
    const ostrel::owning_parsed_ref* shown = nullptr;
    int shown_count = 0;
    // All four kinds are hidden here, so each false entry is an exception that is shown. Exactly
    // one makes it the solo ref, and it may be a folder such as "feature/" as well as a single
    // branch.
    for (const ref_hash_set* table : {&excluded_refs, &excluded_ref_prefixes})
        for (const auto& entry : *table)
            if (!entry.value) {
                shown = &entry.key;
                ++shown_count;
            }
    if (shown_count == 1)
        solo_ref = *shown;
}

// The commits the history is walked from. Branches come from the shown lists, so update_shown_refs
// must have run; stashes and tags are taken or left out as whole kinds. Two refs on one commit add
// it twice.
std::vector<commit_summary*> history_tips(
    page_parts<const browse_refs_state, const browse_repository_state, const browse_mode_state> page) {
    const browse_refs_state& refs = page.refs();
    const browse_repository_state& repository = page.repository();
    std::vector<ostrel::object_id> ids;
    if (!refs.is_ref_prefix_excluded(whole_kind(ostrel::ref_kind::stash)))
        for (const ostrel::reflog_entry& stash : refs.stashes)
            ids.push_back(stash.new_id);
    for (const page_ref& ref : refs.shown_local_branches)
        ids.push_back(ref.id);
    for (const page_ref& ref : refs.shown_remote_branches)
        ids.push_back(ref.id);
    std::vector<commit_summary*> tips;
    // A detached head belongs to no branch, so its commit is added directly and is not affected by
    // hidden refs. A symbolic head gets no tip of its own here.
    if (!repository.head_ref.symbolic && repository.head_commit)
        tips.push_back(repository.head_commit);
    // One lock covers both resolving the tags and finding or adding the commits.
    const locked_graph locked = page.mode().lock_graph();
    if (!refs.is_ref_prefix_excluded(whole_kind(ostrel::ref_kind::tag)))
        for (const page_ref& tag : refs.tags)
            ids.push_back(locked.resolve_tag(substring(tag.name)));
    // Zero ids, such as a tag that did not resolve, give no tip.
    for (const ostrel::object_id& id : ids)
        if (!ostrel::object_id_is_zero(id))
            tips.push_back(locked.get_or_add_commit(id));
    return tips;
}

void refresh_upstream_status(
    page_parts<browse_refs_state, const browse_repository_state, const browse_mode_state,
               browse_navigation_state, const browse_command_history_state>
        page) {
    const ostrel::ref_target& head_ref = page.repository().head_ref;
    branch_upstream_counts fresh;
    // With a detached head there is no branch to look up, and fresh keeps its default counts.
    if (head_ref.symbolic) {
        const ostrel::parsed_ref parsed = ostrel::parse_ref(substring(head_ref.target));
        fresh = page.mode().lock_graph().find_branch_upstream(parsed.name.to_string());
    }
    branch_upstream_counts& upstream_status = page.refs().upstream_status;
    bool& diverged_banner_visible = page.navigation().diverged_banner_visible;
    const command_history_ring& command_history = page.command_history().command_history;
    // Read before the counts are overwritten at the end, because the banner depends on the change
    // from one state to the other. Diverged means commits on both sides: 2 ahead and 1 behind is
    // diverged, 2 ahead and 0 behind is not.
    const bool was_diverged = upstream_status.ahead > 0 && upstream_status.behind > 0;
    const bool diverged = fresh.ahead > 0 && fresh.behind > 0;
    // The banner is decided only at the moment the branch becomes diverged, and it appears only if
    // the newest command was a fetch or pull. While the branch stays diverged the flag is left
    // alone, so a banner that was closed does not come back on each refresh.
    if (!was_diverged && diverged)
        diverged_banner_visible =
            !command_history.empty() &&
            command_history[command_history.size() - 1].command.kind() == git_command_kind::fetch_or_pull;
    else if (!diverged)
        diverged_banner_visible = false;
    upstream_status = std::move(fresh);
}

// The order matters: the shown lists feed the tips, and the tips feed the layout. The layout runs
// inside rebuild_keeping_selection because it moves the rows that the selection refers to.
void relayout_history_keeping_selection(relayout_parts page, browse_page_changes& changes) {
    browse_history_state& history = page.history();
    page.refs().update_shown_refs();
    history.history.set_tips(history_tips(page));
    rebuild_keeping_selection(
        page, [&] { history.history.relayout(&history.lane_state, changes.list(change_list::history)); },
        nullptr);
}

void set_refs_excluded(relayout_parts page, const std::vector<ostrel::owning_parsed_ref>& refs, bool hidden,
                       browse_page_changes& changes) {
    // Applied in order, so a prefix wipes entries set earlier for refs beneath it. The history is
    // laid out once, after the last ref.
    for (const ostrel::owning_parsed_ref& ref : refs)
        page.refs().set_ref_excluded(ref, hidden);
    relayout_history_keeping_selection(page, changes);
}

void set_refs_excluded_except(relayout_parts page, const std::vector<ostrel::owning_parsed_ref>& refs,
                              browse_page_changes& changes) {
    // The kinds are hidden first, which also clears their old exceptions. Done after the loop
    // below, it would erase the refs just shown. With a single branch in refs, the result is one
    // exception, which becomes solo_ref; an empty list leaves every kind hidden.
    for (ostrel::ref_kind kind : {ostrel::ref_kind::local_branch, ostrel::ref_kind::remote_branch,
                                  ostrel::ref_kind::tag, ostrel::ref_kind::stash})
        page.refs().set_ref_excluded(whole_kind(kind), true);
    for (const ostrel::owning_parsed_ref& ref : refs)
        page.refs().set_ref_excluded(ref, false);
    relayout_history_keeping_selection(page, changes);
}

// Folding a rescan's repository snapshot into the browse page: each changed list replaced with
// row-change records, HEAD, refs and the history tips kept in step, and the page's reactions to a
// merge, cherry-pick, revert or rebase starting or ending.
#include "core/base/log.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/list_compare.h"
#include "corvane/operations/editing/commit_message_cleanup.h"

#include <algorithm>

namespace {

// Names and emails are compared by their text, with a null atom equal to an empty one, so entries
// read separately still compare equal.
bool same_reflog_entry(const ostrel::reflog_entry& a, const ostrel::reflog_entry& b) {
    const auto text = [](const atom* a) { return a ? a->text() : substring(); };
    return a.old_id == b.old_id && a.new_id == b.new_id && text(a.name) == text(b.name) &&
           text(a.email) == text(b.email) && a.time == b.time && a.tz_offset == b.tz_offset &&
           a.message == b.message;
}

// The time and stat hash count too, so a file written again is a change even when its ids are the
// same.
bool same_working_entry(const ostrel::working_diff_entry& a, const ostrel::working_diff_entry& b) {
    return a.path == b.path && a.old_id == b.old_id && a.old_encoding == b.old_encoding &&
           a.exists == b.exists && a.new_id == b.new_id && a.new_encoding == b.new_encoding &&
           a.mtime == b.mtime && a.stat_hash == b.stat_hash && a.new_kind == b.new_kind &&
           a.old_mode == b.old_mode && a.newline_normalisation == b.newline_normalisation &&
           a.eol_style == b.eol_style;
}

bool same_staged_entry(const ostrel::diff_summary_entry& a, const ostrel::diff_summary_entry& b) {
    return a.old_path == b.old_path && a.old_id == b.old_id && a.old_mode == b.old_mode &&
           a.new_path == b.new_path && a.new_id == b.new_id && a.new_mode == b.new_mode &&
           a.encoding == b.encoding;
}

bool same_unmerged(const ostrel::unmerged_file& a, const ostrel::unmerged_file& b) {
    return a.path == b.path && a.base.id == b.base.id && a.base.mode == b.base.mode &&
           a.theirs.id == b.theirs.id && a.theirs.mode == b.theirs.mode && a.ours.id == b.ours.id &&
           a.ours.mode == b.ours.mode && a.stat_hash == b.stat_hash && a.encoding == b.encoding &&
           a.newline_normalisation == b.newline_normalisation && a.eol_style == b.eol_style;
}

bool same_submodule(const ostrel::submodule_state& a, const ostrel::submodule_state& b) {
    return a.name == b.name && a.path == b.path && a.head_text == b.head_text && a.head_id == b.head_id &&
           a.changed_count == b.changed_count && a.untracked_count == b.untracked_count &&
           a.loaded == b.loaded && a.git_dir_in_modules == b.git_dir_in_modules && a.on_branch == b.on_branch;
}

template <class T, class Same>
bool lists_equal(const std::vector<T>& a, const std::vector<T>& b, Same same) {
    // The sizes are compared first because std::equal reads as many elements of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

bool by_path(const ostrel::working_diff_entry& a, const ostrel::working_diff_entry& b) {
    return a.path < b.path;
}

// An entry without a new path, such as a deletion, goes by its old one.
std::string staged_path(const ostrel::diff_summary_entry& e) {
    return e.new_path.empty() ? e.old_path : e.new_path;
}

// The staged list is ordered by status letter first and by path within a letter, so an 'A' entry
// for z.txt comes before an 'M' entry for a.txt.
bool staged_less(const ostrel::diff_summary_entry& a, const ostrel::diff_summary_entry& b) {
    const char ka = a.status_letter(), kb = b.status_letter();
    return ka != kb ? ka < kb : staged_path(a) < staged_path(b);
}

// Folds ASCII letters only: 'A' (65) becomes 'a' (97). Other bytes, those of multi-byte characters
// included, pass unchanged.
unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

bool folded_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
    });
}

std::vector<page_ref> page_refs(const std::vector<ostrel::ref_entry>& refs) {
    std::vector<page_ref> out;
    out.reserve(refs.size());
    for (const ostrel::ref_entry& ref : refs)
        out.push_back({ref.name.to_string(), ref.id});
    return out;
}

// Whether the page already holds the snapshot's list, compared in place: the copies are made only
// for a list that changed.
bool holds_refs(const std::vector<page_ref>& held, const std::vector<ostrel::ref_entry>& fresh) {
    return held.size() == fresh.size() && std::equal(held.begin(), held.end(), fresh.begin(),
                                                     [](const page_ref& a, const ostrel::ref_entry& b) {
                                                         return a.id == b.id && substring(a.name) == b.name;
                                                     });
}

bool name_less(const page_ref& a, const page_ref& b) {
    return a.name < b.name;
}
bool same_ref(const page_ref& a, const page_ref& b) {
    return a == b;
}

// A symbolic HEAD is compared by its target alone. A new commit on the checked-out branch thus
// changes the head id but not the head ref; a detached HEAD is compared by id.
bool same_head_ref(const ostrel::ref_target& a, const ostrel::ref_target& b) {
    if (a.symbolic != b.symbolic)
        return false;
    return a.symbolic ? a.target == b.target : a.id == b.id;
}

// The reflog action: the message up to its first ':'.
std::string_view reflog_action(const ostrel::reflog_entry& entry) {
    // With no ':' find gives npos and the whole message is the action. "commit (amend): fix" gives
    // "commit (amend)". The view points into the entry, which must outlive it.
    std::string_view message(entry.message);
    return message.substr(0, message.find(':'));
}

bool same_committer(const ostrel::reflog_entry& a, const ostrel::reflog_entry& b) {
    const auto text = [](const atom* a) { return a ? a->text() : substring(); };
    return text(a.name) == text(b.name) && text(a.email) == text(b.email) && a.time == b.time &&
           a.tz_offset == b.tz_offset;
}

// The undo and redo stacks the HEAD reflog gives: undo and redo entries move steps between the
// stacks; other entries are steps, and entries of one moment by one committer are one step.
void rebuild_undo_stacks(const std::vector<ostrel::reflog_entry>& log, std::vector<reflog_step>& undo,
                         std::vector<reflog_step>& redo) {
    // A step holds the log indexes it leads from and to. Ordinary entries 0, 1 and 2 of different
    // times give undo steps 0-1 and 1-2; an undo at entry 3 moves 1-2 to the redo stack, and an
    // ordinary entry 4 then empties redo and adds step 1-4.
    undo.clear();
    redo.clear();
    bool started = false;
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string_view action = reflog_action(log[i]);
        const bool is_undo = action == "undo", is_redo = action == "redo";
        // The first ordinary entry is only the starting point and makes no step. Undo and redo
        // entries before it are skipped, as there is nothing yet for them to move.
        if (!started) {
            started = !is_undo && !is_redo;
            continue;
        }
        if (is_undo || is_redo) {
            std::vector<reflog_step>& from = is_undo ? undo : redo;
            std::vector<reflog_step>& to = is_undo ? redo : undo;
            // The log asks for a move the stacks cannot make. The other stack is dropped as well,
            // and the next ordinary entry becomes a new starting point.
            if (from.empty()) {
                to.clear();
                started = false;
            } else {
                to.push_back(from.back());
                from.pop_back();
            }
            continue;
        }
        // An ordinary entry after an undo makes the undone steps unreachable by redo.
        redo.clear();
        const auto index = static_cast<uint32_t>(i);
        // An entry of the same committer and time extends the last step: its `to` advances while
        // its start stays, so one undo covers the whole group.
        if (!undo.empty() && same_committer(log[undo.back().to], log[i]))
            undo.back().to = index;
        else
            undo.push_back({undo.empty() ? 0 : undo.back().to, index});
    }
}

bool id_zero(const ostrel::object_id& id) {
    return ostrel::object_id_is_zero(id);
}

} // namespace

// The config is compared by pointer, so the values are read again only when the snapshot brings
// another object. A null config leaves the page with the one it has.
void browse_location_state::fold_config(const SP<ostrel::config>& config) {
    if (!config || config.get() == repository_config.get())
        return;
    repository_config = config;
    int32_t level = 0;
    std::string name;
    if (repository_config->get_string_copy("user.name", &name, &level))
        user_name_level = level;
    // The name is assigned whether or not the lookup succeeded, so the previous config's name
    // never lingers. Its level changes only when a name was found.
    user_name = std::move(name);
    std::string email;
    if (repository_config->get_string_copy("user.email", &email, &level)) {
        user_email_level = level;
        user_email = std::move(email);
    } else {
        // A missing email is kept as no value, unlike the name, which is a plain string.
        user_email.reset();
    }
}

// Takes over the snapshot's operation and reports what moved. The old values are overwritten here,
// so whoever needs to know that an operation began or ended must have noted them beforehand, as
// page_before_snapshot does.
browse_repository_state::operation_fold
browse_repository_state::fold_operation(const ostrel::operation_state& op, const locked_graph& graph) {
    operation_fold fold;
    cherry_pick_head = op.cherry_pick_head_id;
    revert_head = op.revert_head_id;
    rebase_head = op.rebase_head_id;
    cherry_pick_ref = op.cherry_pick_head;
    revert_ref = op.revert_head;
    rebase_ref = op.rebase_head;
    if (op.head_id != head) {
        log_printf("head changed to %s", ostrel::to_hex(op.head_id).c_str());
        head = op.head_id;
        // A zero id, a HEAD without a commit, has no graph node, so head_commit is null then.
        head_commit = id_zero(head) ? nullptr : graph.get_or_add_commit(head);
        fold.head_changed = true;
    }
    if (op.merge_head_ids != merge_heads) {
        merge_heads = op.merge_head_ids;
        // Rebuilt in the order of merge_heads, so both lists match index by index.
        merge_head_commits.clear();
        for (const ostrel::object_id& id : merge_heads)
            merge_head_commits.push_back(graph.get_or_add_commit(id));
        fold.merge_heads_changed = true;
    }
    rebase_paused = op.rebase_stopped();
    rebase_in_progress = op.rebase_in_progress;
    in_rebase = op.rebase_in_progress;
    if (!same_head_ref(head_ref, op.head)) {
        head_ref = op.head;
        fold.head_ref_changed = true;
    }
    return fold;
}

// A blame whose commit id is still zero takes the new HEAD. One opened on a particular commit is
// left alone.
void browse_mode_state::fold_head_into_blame(const ostrel::object_id& new_head) {
    if (mode == ui_mode::blame && id_zero(blame.commit_id))
        blame.commit_id = new_head;
}

// Returns true only for changed stashes. A changed HEAD reflog renews the undo stacks but does not
// count as a change of refs. Lists that differ are moved out of refs.
bool browse_refs_state::fold_reflogs(ostrel::ref_lists& refs, browse_page_changes& changes,
                                     row_animation kind) {
    if (!lists_equal(head_reflog, refs.head_reflog, same_reflog_entry)) {
        head_reflog = std::move(refs.head_reflog);
        // The steps are indexes into head_reflog, so the stacks must be rebuilt whenever the log
        // is replaced.
        rebuild_undo_stacks(head_reflog, undo_entries, redo_entries);
    }
    if (lists_equal(stashes, refs.stash_reflog, same_reflog_entry))
        return false;
    // The visible indexes count in the old list until the refilter replaces them.
    const size_t old_count = stashes.size();
    stashes = std::move(refs.stash_reflog);
    refilter_stashes(changes, kind, old_count);
    return true;
}

void browse_refs_state::fold_submodules(std::vector<ostrel::submodule_state>& fresh, bool ignore_case,
                                        browse_page_changes& changes, row_animation kind) {
    if (lists_equal(submodules, fresh, same_submodule))
        return;
    // The order follows the repository's case setting: with ignore_case "apps" comes before "Lib",
    // without it "Lib" comes first, as capitals have the lower byte values.
    const auto less = [ignore_case](const ostrel::submodule_state& a, const ostrel::submodule_state& b) {
        return ignore_case ? folded_less(a.path, b.path) : a.path < b.path;
    };
    // The records come from comparing the old list with the new one, so this must run before the
    // move below.
    record_list_changes(submodules, fresh, changes.list(change_list::submodules), kind, less, same_submodule);
    submodules = std::move(fresh);
}

// Each list that differs goes through the same order: record the row changes against the old list,
// replace it, then refilter the visible rows, which are derived from the new list. The result says
// whether a branch or tag changed; a change in the names of the remotes alone does not count.
bool browse_refs_state::fold_ref_lists(ostrel::ref_lists& refs, browse_page_changes& changes,
                                       row_animation kind) {
    bool changed = false;
    // Both flags are worked out before anything is replaced: further down, remote_branches is
    // overwritten and refs.remotes is moved away, and the comparisons would no longer tell.
    const bool remote_branches_changed = !holds_refs(remote_branches, refs.remote_branches);
    const bool remote_side_changed = remote_branches_changed || remotes != refs.remotes;
    if (!holds_refs(local_branches, refs.local_branches)) {
        std::vector<page_ref> new_local = page_refs(refs.local_branches);
        record_list_changes(local_branches, new_local, changes.list(change_list::local_branches), kind,
                            name_less, same_ref);
        local_branches = std::move(new_local);
        refilter_local_branches(changes, kind);
        changed = true;
    }
    if (remote_branches_changed) {
        std::vector<page_ref> new_remote_branches = page_refs(refs.remote_branches);
        record_list_changes(remote_branches, new_remote_branches, changes.list(change_list::remote_branches),
                            kind, name_less, same_ref);
        remote_branches = std::move(new_remote_branches);
        changed = true;
    }
    if (remotes != refs.remotes) {
        record_list_changes(
            remotes, refs.remotes, changes.list(change_list::remotes), kind,
            [](const std::string& a, const std::string& b) { return a < b; },
            [](const std::string& a, const std::string& b) { return a == b; });
        remotes = std::move(refs.remotes);
    }
    // The remote tree draws on the remotes and their branches, so it is refiltered once, after
    // both lists are in place.
    if (remote_side_changed)
        refilter_remote_tree(changes, kind);
    if (!holds_refs(tags, refs.tags)) {
        std::vector<page_ref> new_tags = page_refs(refs.tags);
        record_list_changes(tags, new_tags, changes.list(change_list::tags), kind, name_less, same_ref);
        tags = std::move(new_tags);
        refilter_tags(changes, kind);
        changed = true;
    }
    return changed;
}

// A branch that is checked out must not stay hidden by an entry of its own. Only an entry whose
// flag is true is erased; hidden prefixes are not touched here. The parsed ref is returned for the
// caller's follow-up message.
ostrel::owning_parsed_ref browse_refs_state::unhide_checked_out(const ostrel::ref_target& head_ref) {
    ostrel::owning_parsed_ref checked_out = ostrel::parse_ref(substring(head_ref.target)).to_owning();
    const auto* entry = excluded_refs.find(checked_out);
    if (entry && entry->value)
        excluded_refs.erase(checked_out);
    return checked_out;
}

// Must run after fold_ref_lists, since it checks the hidden refs against the lists the page holds
// now.
void browse_refs_state::forget_gone_hidden_refs() {
    const auto list_of = [this](ostrel::ref_kind kind) -> const std::vector<page_ref>* {
        if (kind == ostrel::ref_kind::local_branch)
            return &local_branches;
        if (kind == ostrel::ref_kind::remote_branch)
            return &remote_branches;
        // Other kinds of ref have no list to be checked against, so their entries are kept.
        return kind == ostrel::ref_kind::tag ? &tags : nullptr;
    };
    std::vector<ostrel::owning_parsed_ref> gone;
    for (const auto& entry : excluded_refs) {
        // A hidden tag stays hidden while the tag is there, as a branch does.
        const std::vector<page_ref>* list = list_of(entry.key.kind);
        if (list && std::none_of(list->begin(), list->end(),
                                 [&](const page_ref& ref) { return ref.name == entry.key.name; }))
            gone.push_back(entry.key);
    }
    // Erased in a second pass, so that the table is not changed while it is being walked.
    for (const auto& ref : gone)
        excluded_refs.erase(ref);
}

namespace {

// The working changes split into modified and untracked files; true when the last modified or
// unmerged file went and nothing unmerged is left.
bool fold_working_changes(browse_working_state& working, ostrel::working_tree_state& tree,
                          bool untracked_rows_shown, browse_page_changes& changes, row_animation kind) {
    // The entries are copied into the two lists because the unsplit list is kept too, as
    // working_directory, for the comparison with the next snapshot.
    std::vector<ostrel::working_diff_entry> modified, untracked;
    for (const ostrel::working_diff_entry& e : tree.working_changes)
        (e.untracked() ? untracked : modified).push_back(e);
    // Has to be worked out before the page's lists are replaced. One modified file before and none
    // now gives true, provided the snapshot has no unmerged file.
    const bool resolved = modified.empty() &&
                          (!working.modified_files.empty() || !working.unmerged_files.empty()) &&
                          tree.unmerged_files.empty();
    record_list_changes(working.modified_files, modified, changes.list(change_list::modified_files), kind,
                        by_path, same_working_entry);
    // Row records are made only while untracked rows are on screen; whether there are any
    // untracked files at all is recorded below in either case.
    if (untracked_rows_shown)
        record_list_changes(working.untracked_files, untracked, changes.list(change_list::untracked_files),
                            kind, by_path, same_working_entry);
    // Emptiness is a list of its own with no row or one row: going from no untracked files to
    // three records 0 removed and 1 inserted at index 0. Going from three to five records nothing
    // here.
    if (working.untracked_files.empty() != untracked.empty())
        changes.list(change_list::untracked_emptiness)
            .push_back({0, working.untracked_files.empty() ? 0u : 1u, untracked.empty() ? 0u : 1u, kind});
    working.working_directory = std::move(tree.working_changes);
    working.modified_files = std::move(modified);
    working.untracked_files = std::move(untracked);
    // The table of contents is given the page's new lists, so it comes after they are replaced.
    working.table_of_contents.set_untracked_files(working.untracked_files, changes, kind);
    working.table_of_contents.set_modified_files(working.modified_files, changes, kind);
    return resolved;
}

// True when the staged list emptied or lost its last entry.
bool fold_staged(browse_working_state& working, std::vector<ostrel::diff_summary_entry>& fresh,
                 browse_page_changes& changes, row_animation kind) {
    std::vector<ostrel::diff_summary_entry>& staged = working.staged_files;
    record_list_changes(staged, fresh, changes.list(change_list::staged_files), kind, staged_less,
                        same_staged_entry);
    // Compared while the old list is still there. From a, b, c to a, b the last entry differs and
    // this is true; from a, b, c to a, c the last entry is the same and it is false.
    const bool shrank =
        fresh.empty() || (fresh.size() < staged.size() && !same_staged_entry(fresh.back(), staged.back()));
    staged = std::move(fresh);
    working.table_of_contents.set_staged_files(staged, changes, kind);
    return shrank;
}

void fold_unmerged(browse_working_state& working, std::vector<ostrel::unmerged_file>& fresh,
                   browse_page_changes& changes, row_animation kind) {
    std::vector<ostrel::unmerged_file>& unmerged = working.unmerged_files;
    record_list_changes(
        unmerged, fresh, changes.list(change_list::unmerged_files), kind,
        [](const ostrel::unmerged_file& a, const ostrel::unmerged_file& b) { return a.path < b.path; },
        same_unmerged);
    // As with the untracked files, only the step between none and some is recorded, as one row
    // removed or inserted.
    if (unmerged.empty() != fresh.empty())
        changes.list(change_list::unmerged_emptiness)
            .push_back({0, unmerged.empty() ? 0u : 1u, fresh.empty() ? 0u : 1u, kind});
    unmerged = std::move(fresh);
    working.table_of_contents.set_unmerged_files(unmerged, changes, kind);
}

} // namespace

// Each list is folded only if it differs, so an unchanged one makes no row records. The working
// changes go first: their resolved test reads the page's unmerged files as they were, before
// fold_unmerged replaces them.
browse_working_state::working_fold browse_working_state::fold_working_tree(ostrel::working_tree_state& tree,
                                                                           bool untracked_rows_shown,
                                                                           browse_page_changes& changes,
                                                                           row_animation kind) {
    working_fold fold;
    if (!lists_equal(working_directory, tree.working_changes, same_working_entry))
        fold.changes_resolved = fold_working_changes(*this, tree, untracked_rows_shown, changes, kind);
    if (!lists_equal(staged_files, tree.staged_changes, same_staged_entry))
        fold.staged_shrank = fold_staged(*this, tree.staged_changes, changes, kind);
    if (!lists_equal(unmerged_files, tree.unmerged_files, same_unmerged))
        fold_unmerged(*this, tree.unmerged_files, changes, kind);
    return fold;
}

void browse_history_state::fold_history_starts(commit_summary* head_commit,
                                               const std::vector<commit_summary*>& merge_heads, bool relayout,
                                               history_lane_state& lanes, browse_page_changes& changes) {
    // The starting commits are stored in any case; the lanes and rows are laid out anew only when
    // relayout is set, which the snapshot does when the merge heads changed.
    history.start_commit = head_commit;
    history.start_commits = merge_heads;
    if (!relayout)
        return;
    std::vector<const commit_summary*> starts(merge_heads.begin(), merge_heads.end());
    lanes.init(head_commit, starts);
    history.relayout(&lanes, changes.list(change_list::history));
}

// Keeps the selected file of the working directory selected after its rows moved. The row is
// followed through the changes this snapshot recorded; when its section has no files left, another
// section is chosen.
void browse_history_state::keep_working_details(const browse_working_state& working, uint32_t change_bits,
                                                const std::array<size_t, change_list_count>& counts_before,
                                                browse_page_changes& changes) {
    const file_selection_target view = details_view;
    bool kept = view.section == section_none;
    if (view.section >= section_unmerged && view.section <= section_staged) {
        const size_t length = view.section == section_unmerged    ? working.unmerged_files.size()
                              : view.section == section_modified  ? working.modified_files.size()
                              : view.section == section_untracked ? working.untracked_files.size()
                                                                  : working.staged_files.size();
        // Index -1 stands for the section as a whole, which stays selected while it has a file.
        if (view.index == -1) {
            kept = length > 0;
        } else if (length > 0) {
            int64_t index = view.index;
            const std::vector<list_change>& section = changes.contents_section(view.section);
            // Sections count from 1, and their change lists follow one another from
            // contents_section_1 on.
            const size_t list = static_cast<size_t>(change_list::contents_section_1) + view.section - 1;
            // Starts at the count noted before the snapshot: earlier records are already reflected
            // in the index, and applying them again would shift it twice.
            for (size_t r = counts_before[list]; r < section.size(); ++r) {
                const list_change& c = section[r];
                // A change below the row does not move it. One above does: row 5 with 1 removed
                // and 3 inserted at index 2 becomes 5 - 1 + 3 = 7.
                if (static_cast<int64_t>(c.index) > index)
                    continue;
                // The row itself was removed, so the index falls back to where the change begins.
                // With nothing inserted that is the row that followed it.
                if (static_cast<int64_t>(c.index + c.removed) > index)
                    index = static_cast<int64_t>(c.index);
                else
                    index -= static_cast<int64_t>(c.removed);
                index += static_cast<int64_t>(c.inserted);
            }
            kept = true;
            // When the last row went, the index equals the length and the selection returns to the
            // first row: row 4 of 5 removed leaves 4 rows and index 4, which becomes 0.
            details_view.index = static_cast<size_t>(index) == length ? 0 : static_cast<int32_t>(index);
        }
    }
    if (kept)
        return;
    // Unmerged files come first, then modified, staged and untracked ones. The change bits can
    // choose the modified or staged section although it has no files, and then the index is -1.
    if (!working.unmerged_files.empty())
        details_view = {section_unmerged, 0};
    else if (!working.modified_files.empty())
        details_view = {section_modified, 0};
    else if (change_bits & 4)
        details_view = {section_modified, -1};
    else if ((change_bits & 2) || !working.staged_files.empty())
        details_view = {section_staged, working.staged_files.empty() ? -1 : 0};
    else if (!working.untracked_files.empty())
        details_view = {section_untracked, 0};
    else
        details_view = file_selection_target::none();
}

// The saved message comes back only on the step from in a rebase to not in one. The reset makes
// sure it is restored once, as the value was moved out.
void browse_commit_message_state::fold_rebase_end(bool was_in_rebase, bool in_rebase_now) {
    if (was_in_rebase && !in_rebase_now && saved_commit_message) {
        commit_message = std::move(*saved_commit_message);
        saved_commit_message.reset();
    }
}

void browse_commit_message_state::fold_operation_end(std::string& merge_message,
                                                     const ostrel::config* config) {
    // Only a message that is neither the prepared one nor the template is remembered. Cleaning may
    // leave it empty, and remember_commit_message ignores that.
    if (commit_message != merge_message && commit_message != commit_template)
        remember_commit_message(
            cleanup_commit_message(substring(commit_message), substring(merge_message), config));
    // Cleared only now, because the comparison and the cleanup above still need the old merge
    // message.
    merge_message.clear();
    commit_message = commit_template;
}

void browse_commit_message_state::fold_merge_message(std::string& merge_message, std::string prepared) {
    // An unchanged prepared message leaves the box alone, so text typed since the last snapshot
    // survives a rescan.
    if (prepared == merge_message)
        return;
    // The box is replaced only if it is empty or still holds the old prepared message or the
    // template. The old merge_message is compared here, so it must be updated afterwards.
    if (commit_message.empty() || commit_message == merge_message || commit_message == commit_template)
        commit_message = prepared;
    merge_message = std::move(prepared);
}

namespace {

// What the page held before a snapshot, for the reactions to operations starting and ending.
struct snapshot_before {
    row_animation kind = row_animation::none;
    bool cherry_picking = false;
    bool reverting = false;
    bool merging = false;
    bool unmerged_empty = false;
    bool loaded = false;
    bool paused = false;
    bool in_rebase = false;
    // How many records each change list held beforehand; the records from there on are this
    // snapshot's own.
    std::array<size_t, change_list_count> counts{};
};

snapshot_before page_before_snapshot(const browse_page& page, const browse_page_changes& changes) {
    snapshot_before before;
    // Rows animate once the page knows its HEAD; the first snapshot's lists just appear.
    before.kind = id_zero(page.head) ? row_animation::none : row_animation::animated;
    before.cherry_picking = !id_zero(page.cherry_pick_head);
    before.reverting = !id_zero(page.revert_head);
    before.merging = !page.merge_heads.empty();
    before.unmerged_empty = page.unmerged_files.empty();
    before.loaded = page.repository_loaded;
    before.paused = page.rebase_paused;
    before.in_rebase = page.in_rebase;
    // The changes may already hold records from other work, which is why their sizes are noted
    // rather than taken as zero.
    for (size_t i = 0; i < before.counts.size(); ++i)
        before.counts[i] = changes.lists[i].size();
    return before;
}

// A merge, revert or cherry-pick that ended resets the message box; one that started (or a rebase
// that stopped, or files that became unmerged) goes back to the working directory, where it is
// resolved.
void fold_operation_transitions(browse_page& page, const snapshot_before& before,
                                browse_page_changes& changes) {
    // An operation ended when it was there before and is not there now. One merge replaced by
    // another counts neither as an end nor as a start.
    const bool ended = (before.merging && page.merge_heads.empty()) ||
                       (before.reverting && id_zero(page.revert_head)) ||
                       (before.cherry_picking && id_zero(page.cherry_pick_head));
    if (ended)
        page.fold_operation_end(page.merge_message, page.repository_config.get());
    const bool started =
        (!before.merging && !page.merge_heads.empty()) || (!before.reverting && !id_zero(page.revert_head)) ||
        (!before.cherry_picking && !id_zero(page.cherry_pick_head)) ||
        (!before.paused && page.rebase_paused) || (before.unmerged_empty && !page.unmerged_files.empty());
    // The first load does not move the page, even if the repository is in the middle of a merge.
    // Nothing needs to move either if the working directory is already shown.
    if (!started || !before.loaded || working_directory_shown(page))
        return;
    // The location is pushed while the selection and mode still stand; after the two steps below
    // it would be the working directory's.
    push_location(page);
    clear_selection(page);
    if (page.mode == ui_mode::search || page.mode == ui_mode::blame)
        set_mode(page, ui_mode::history, false, changes);
}

} // namespace

// Folds the snapshot in a fixed order: note the old state, replace HEAD, config and lists, then
// move selection and history along, and last react to operations that began or ended. Both effects
// and follow_ups may be null, and their entries are then left out. The snapshot is taken by value
// because its lists are moved into the page.
void browse_page::apply_repository_snapshot(ostrel::repository_snapshot snapshot, uint32_t change_bits,
                                            browse_page_changes& changes, std::vector<app_effect>* effects,
                                            std::vector<browse_page_message>* follow_ups) {
    // A new snapshot may come with a rebuilt graph (a deepened shallow clone, replaced objects).
    head_ancestry.clear();
    ignoring_symlinks = snapshot.core.symlinks_disabled;
    snapshot_change_bits = change_bits;
    // Must come before the first fold, since the folds overwrite the very values it notes.
    const snapshot_before before = page_before_snapshot(*this, changes);
    const row_animation kind = before.kind;
    ostrel::operation_state& op = snapshot.operation;
    const operation_fold moved = fold_operation(op, lock_graph());
    // By now head holds the new id, which is what the blame takes over.
    if (moved.head_changed)
        fold_head_into_blame(head);
    fold_config(snapshot.config);
    bool refs_changed = fold_reflogs(snapshot.refs, changes, kind);
    bool ignore_case = false;
    // Read from the config just folded in, so that the submodules are ordered by its current
    // setting.
    repository_config->get_bool("core.ignorecase", ignore_case);
    fold_submodules(snapshot.working_tree.submodules, ignore_case, changes, kind);
    fold_rebase_end(before.in_rebase, op.rebase_in_progress);
    // A selected untracked section counts as shown even when the setting hides it:
    // keep_working_details needs the row records to follow the selected file.
    const bool untracked_rows_shown = show_untracked_files || details_view.section == section_untracked;
    const working_fold working =
        fold_working_tree(snapshot.working_tree, untracked_rows_shown, changes, kind);
    // With the last change resolved, the focus goes to the commit message, unless an overlay is
    // open.
    if (working.changes_resolved && overlay == page_overlay::none && effects) {
        control_effect focus;
        focus.kind = control_effect_kind::focus;
        focus.target = page_control::commit_message_container;
        effects->push_back(app_effect{std::move(focus)});
    }
    if (working.staged_shrank)
        resize_commit_sections = true;
    // The fold stands on the left of ||, because on the right it would be skipped whenever the
    // stashes had already changed.
    refs_changed = fold_ref_lists(snapshot.refs, changes, kind) || refs_changed;

    // Comes after the ref lists are folded, so the status is worked out from the new refs.
    if (moved.head_changed || moved.head_ref_changed)
        refresh_upstream_status(*this);
    // A checkout moves the selection to the new HEAD's row.
    if (before.loaded && moved.head_ref_changed && !working_directory_shown(*this)) {
        const int32_t row = shown_history().index_of(head_commit);
        // If HEAD's commit is not among the shown rows, the selection stays where it is.
        if (row >= 0)
            select_row(*this, row);
    }
    // Set after the old value was noted in before, so the tests on before.loaded still treat this
    // snapshot as the first. It is not reset here.
    if (snapshot.working_tree.loaded)
        repository_loaded = true;
    // A detached HEAD names no branch, so there is nothing to unhide then.
    if (moved.head_ref_changed && head_ref.symbolic) {
        ostrel::owning_parsed_ref checked_out = unhide_checked_out(head_ref);
        if (follow_ups)
            follow_ups->push_back(browse_messages::set_ref_hidden{std::move(checked_out), false});
    }
    // Runs after unhide_checked_out, so a branch just checked out is no longer excluded by its own
    // entry. The tips come last, when entries for refs that are gone have been dropped.
    if (moved.head_changed || refs_changed) {
        update_shown_refs();
        forget_gone_hidden_refs();
        history.set_tips(history_tips(*this));
    }
    if (moved.head_changed || moved.merge_heads_changed)
        fold_history_starts(head_commit, merge_head_commits, moved.merge_heads_changed, lane_state, changes);
    // Needs the new file lists and this snapshot's row records, so it follows fold_working_tree.
    if (working_directory_shown(*this))
        keep_working_details(*this, snapshot_change_bits, before.counts, changes);
    fold_operation_transitions(*this, before, changes);
    // Comes after the transitions, since an operation that ended empties merge_message and the
    // box. If a merge ended and a revert began in one snapshot, the box is first reset to the
    // template and then takes the revert's prepared message.
    fold_merge_message(merge_message, std::move(op.merge_message));
}

// Folding a rescan's repository snapshot into the browse page: each changed list replaced with
// row-change records, HEAD, refs and the history tips kept in step, and the page's reactions to a
// merge, cherry-pick, revert or rebase starting or ending.
#include "core/base/log.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/page/browse_page.h"
#include "corvane/browse/page/list_compare.h"
#include "corvane/operations/editing/commit_message_cleanup.h"

#include <algorithm>

namespace {

// Names and emails are compared by their text, not by atom address, and a missing atom counts as
// empty text.
bool same_reflog_entry(const ostrel::reflog_entry& a, const ostrel::reflog_entry& b) {
    const auto text = [](const atom* a) { return a ? a->text() : substring(); };
    return a.old_id == b.old_id && a.new_id == b.new_id && text(a.name) == text(b.name) &&
           text(a.email) == text(b.email) && a.time == b.time && a.tz_offset == b.tz_offset &&
           a.message == b.message;
}

// mtime and stat_hash take part, so a file written again counts as changed even when its ids stay
// the same.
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

// All three sides are compared by id and mode. stat_hash is included too, so a change to the file
// on disk is noticed while the conflict itself stays as it was.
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
    // The sizes are compared first because this form of std::equal reads as many elements from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

bool by_path(const ostrel::working_diff_entry& a, const ostrel::working_diff_entry& b) {
    return a.path < b.path;
}

// An entry without a new path goes by its old one.
std::string staged_path(const ostrel::diff_summary_entry& e) {
    return e.new_path.empty() ? e.old_path : e.new_path;
}

// Orders by status letter first and by path within a letter: an 'A' entry for z.txt comes before
// an 'M' entry for a.txt. The comparison passed to record_list_changes for the staged files is
// this one, not plain path order.
bool staged_less(const ostrel::diff_summary_entry& a, const ostrel::diff_summary_entry& b) {
    const char ka = a.status_letter(), kb = b.status_letter();
    return ka != kb ? ka < kb : staged_path(a) < staged_path(b);
}

// Folds ASCII capitals only: 'A' (65) becomes 'a' (97), while bytes outside A to Z, including
// those of UTF-8 sequences, pass unchanged.
unsigned char fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Compares as unsigned bytes, so bytes from 128 up sort after ASCII whether or not char is signed.
// "B" comes after "a" here, though its plain byte value is lower.
bool folded_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
    });
}

// Copies each name into its own string, so the page's lists do not depend on the snapshot's ref
// entries.
std::vector<page_ref> page_refs(const std::vector<ostrel::ref_entry>& refs) {
    std::vector<page_ref> out;
    out.reserve(refs.size());
    for (const ostrel::ref_entry& ref : refs)
        out.push_back({ref.name.to_string(), ref.id});
    return out;
}

bool name_less(const page_ref& a, const page_ref& b) {
    return a.name < b.name;
}
bool same_ref(const page_ref& a, const page_ref& b) {
    return a == b;
}

// A symbolic HEAD is compared by its target alone, so a new commit on the same branch leaves the
// ref equal and only the head id changes. A detached HEAD is compared by id, so moving it counts
// as a changed ref.
bool same_head_ref(const ostrel::ref_target& a, const ostrel::ref_target& b) {
    if (a.symbolic != b.symbolic)
        return false;
    return a.symbolic ? a.target == b.target : a.id == b.id;
}

// The reflog action: the message up to its first ':'.
std::string_view reflog_action(const ostrel::reflog_entry& entry) {
    // The view points into the entry's message. Without a ':' find gives npos and substr keeps the
    // whole message; "commit (amend): fix" gives "commit (amend)".
    std::string_view message(entry.message);
    return message.substr(0, message.find(':'));
}

// Leaves out the ids and the message: entries that one operation wrote differ in those but share
// committer, time and zone.
bool same_committer(const ostrel::reflog_entry& a, const ostrel::reflog_entry& b) {
    const auto text = [](const atom* a) { return a ? a->text() : substring(); };
    return text(a.name) == text(b.name) && text(a.email) == text(b.email) && a.time == b.time &&
           a.tz_offset == b.tz_offset;
}

// The undo and redo stacks the HEAD reflog gives: undo and redo entries move steps between the
// stacks; other entries are steps, and entries of one moment by one committer are one step.
void rebuild_undo_stacks(const std::vector<ostrel::reflog_entry>& log, std::vector<reflog_step>& undo,
                         std::vector<reflog_step>& redo) {
    // Steps are pairs of indexes into log. With three commits at 0, 1 and 2 made at different
    // times, undo becomes {0,1}, {1,2}. An undo entry at 3 moves {1,2} to redo, and a commit at 4
    // then clears redo and adds {1,4}.
    undo.clear();
    redo.clear();
    bool started = false;
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string_view action = reflog_action(log[i]);
        const bool is_undo = action == "undo", is_redo = action == "redo";
        // The first ordinary entry is a starting point and makes no step, as there is no earlier
        // state to go back to. Undo and redo entries ahead of it are skipped.
        if (!started) {
            started = !is_undo && !is_redo;
            continue;
        }
        if (is_undo || is_redo) {
            std::vector<reflog_step>& from = is_undo ? undo : redo;
            std::vector<reflog_step>& to = is_undo ? redo : undo;
            // There is no step for this entry to move, so the stacks cannot be followed any
            // further. Both end up empty and the next ordinary entry becomes the new starting
            // point.
            if (from.empty()) {
                to.clear();
                started = false;
            } else {
                to.push_back(from.back());
                from.pop_back();
            }
            continue;
        }
        // An ordinary entry after an undo starts a new line of work, so the undone steps can no
        // longer be redone.
        redo.clear();
        const auto index = static_cast<uint32_t>(i);
        // Extends the last step instead of adding one: if entries 1 and 2 share committer and
        // time, {0,1} becomes {0,2} and one undo covers both.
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

// Takes the snapshot by value because its lists are moved into the page. For the lists the page
// shows, the pattern is to compare, record the row changes while the old list is still in place,
// and then replace it. The old values saved at the top feed the later steps, which react to what
// started, ended or moved. The graph must exist by now, as it is used without a check.
void browse_page::apply_repository_snapshot(ostrel::repository_snapshot snapshot, uint32_t change_bits,
                                            browse_page_changes& changes, std::vector<app_effect>* effects,
                                            const browse_page_post& post) {
    // A new snapshot may come with a rebuilt graph (a deepened shallow clone, replaced objects).
    head_ancestry.clear();
    // What the later steps compare against.
    ignoring_symlinks = snapshot.core.symlinks_disabled;
    snapshot_change_bits = change_bits;
    // Read before head is replaced: while the page has no HEAD commit, as on its first snapshot,
    // rows appear without animation.
    const row_animation kind = id_zero(head) ? row_animation::none : row_animation::animated;
    const bool was_cherry_picking = !id_zero(cherry_pick_head);
    const bool was_reverting = !id_zero(revert_head);
    const std::vector<ostrel::object_id> old_merge_heads = merge_heads;
    const bool unmerged_was_empty = unmerged_files.empty();
    std::vector<page_ref> new_remote_branches = page_refs(snapshot.refs.remote_branches);
    // Worked out before either list is replaced, so that the remote tree is refiltered once, after
    // both the branches and the remotes are new.
    const bool remote_side_changed =
        !lists_equal(remote_branches, new_remote_branches, same_ref) || remotes != snapshot.refs.remotes;
    // Keeps the state from before this snapshot, so that the first load neither moves the
    // selection nor leaves the shown commit.
    const bool was_loaded = repository_loaded;
    const bool was_paused = rebase_paused;
    // changes may already hold records from earlier work. These counts mark where this snapshot's
    // own records begin, for moving the details pane's index further down.
    std::array<size_t, change_list_count> counts_before;
    for (size_t i = 0; i < counts_before.size(); ++i)
        counts_before[i] = changes.lists[i].size();
    ostrel::operation_state& op = snapshot.operation;

    // The operations' own ids and refs.
    cherry_pick_head = op.cherry_pick_head_id;
    revert_head = op.revert_head_id;
    rebase_head = op.rebase_head_id;
    cherry_pick_ref = op.cherry_pick_head;
    revert_ref = op.revert_head;
    rebase_ref = op.rebase_head;

    // HEAD.
    bool head_changed = false;
    if (op.head_id != head) {
        log_printf("head changed to %s", ostrel::to_hex(op.head_id).c_str());
        // A blame without a commit is tied to the new HEAD. Its id is no longer zero afterwards,
        // so later HEAD changes leave it where it is.
        if (mode == ui_mode::blame && id_zero(blame.commit_id))
            blame.commit_id = op.head_id;
        head = op.head_id;
        // get_or_add_commit can add a node, so it runs under the graph's lock, which is released
        // at the end of this block.
        mutex_lock hold(graph->lock);
        head_commit = id_zero(head) ? nullptr : graph->get_or_add_commit(head);
        head_changed = true;
    }
    // Merge heads.
    bool merge_heads_changed = false;
    // The commit nodes are rebuilt in the same order as the ids, so both lists stay parallel.
    if (op.merge_head_ids != merge_heads) {
        merge_heads = op.merge_head_ids;
        merge_head_commits.clear();
        mutex_lock hold(graph->lock);
        for (const ostrel::object_id& id : merge_heads)
            merge_head_commits.push_back(graph->get_or_add_commit(id));
        merge_heads_changed = true;
    }
    rebase_paused = op.rebase_stopped();
    rebase_in_progress = op.rebase_in_progress;
    // HEAD ref.
    bool head_ref_changed = false;
    if (!same_head_ref(head_ref, op.head)) {
        head_ref = op.head;
        head_ref_changed = true;
    }
    // Configuration.
    if (snapshot.config && snapshot.config.get() != repository_config.get()) {
        // Compared by address above: the same configuration object is not read again, and a
        // snapshot without one leaves the page's as it is.
        repository_config = snapshot.config;
        int32_t level = 0;
        std::string name;
        if (repository_config->get_string_copy("user.name", &name, &level))
            user_name_level = level;
        user_name = std::move(name);
        std::string email;
        if (repository_config->get_string_copy("user.email", &email, &level)) {
            user_email_level = level;
            user_email = std::move(email);
        } else {
            // A missing email is kept as no value, which is different from an empty one.
            user_email.reset();
        }
    }
    // HEAD reflog.
    if (!lists_equal(head_reflog, snapshot.refs.head_reflog, same_reflog_entry)) {
        // The undo and redo steps hold indexes into head_reflog, so the list and both stacks must
        // be renewed together.
        head_reflog = std::move(snapshot.refs.head_reflog);
        rebuild_undo_stacks(head_reflog, undo_entries, redo_entries);
    }
    // Stashes.
    bool refs_changed = false;
    if (!lists_equal(stashes, snapshot.refs.stash_reflog, same_reflog_entry)) {
        // The visible indexes count in the old list until the refilter replaces them.
        const size_t old_count = stashes.size();
        stashes = std::move(snapshot.refs.stash_reflog);
        refilter_stashes(changes, kind, old_count);
        refs_changed = true;
    }
    // Submodules.
    std::vector<ostrel::submodule_state>& new_submodules = snapshot.working_tree.submodules;
    if (!lists_equal(submodules, new_submodules, same_submodule)) {
        // Submodule paths are ordered as core.ignorecase asks: with it set, "Lib" and "lib"
        // compare as equal in order.
        bool ignore_case = false;
        repository_config->get_bool("core.ignorecase", ignore_case);
        const auto less = [ignore_case](const ostrel::submodule_state& a, const ostrel::submodule_state& b) {
            return ignore_case ? folded_less(a.path, b.path) : a.path < b.path;
        };
        // Must come before the move below, since it needs the old list and the new one side by
        // side.
        record_list_changes(submodules, new_submodules, changes.list(change_list::submodules), kind, less,
                            same_submodule);
        submodules = std::move(new_submodules);
    }
    // Rebase end: the draft set aside comes back.
    if (in_rebase && !op.rebase_in_progress && saved_commit_message) {
        // in_rebase still holds the previous snapshot's answer here. Assigning it before this test
        // would hide the end of the rebase and leave the saved draft behind.
        commit_message = std::move(*saved_commit_message);
        saved_commit_message.reset();
    }
    in_rebase = op.rebase_in_progress;
    // Working directory.
    ostrel::working_tree_state& tree = snapshot.working_tree;
    if (!lists_equal(working_directory, tree.working_changes, same_working_entry)) {
        std::vector<ostrel::working_diff_entry> modified, untracked;
        // Splits the one list in two and keeps its order within each part.
        for (const ostrel::working_diff_entry& e : tree.working_changes)
            (e.untracked() ? untracked : modified).push_back(e);
        // The last modified or conflicted file has just gone, so the commit message gets the
        // focus, unless an overlay is open. modified_files and unmerged_files are still the old
        // lists here, which is how the test knows there was something before.
        if (modified.empty() && (!modified_files.empty() || !unmerged_files.empty()) &&
            tree.unmerged_files.empty() && overlay == page_overlay::none && effects) {
            control_effect focus;
            focus.kind = control_effect_kind::focus;
            focus.selector.class_words = "commit_message_container";
            effects->push_back(app_effect{std::move(focus)});
        }
        record_list_changes(modified_files, modified, changes.list(change_list::modified_files), kind,
                            by_path, same_working_entry);
        // Rows are recorded only when untracked files are shown or the details pane is on that
        // section. The list itself is replaced either way.
        if (show_untracked_files || details_view.section == section_untracked)
            record_list_changes(untracked_files, untracked, changes.list(change_list::untracked_files), kind,
                                by_path, same_working_entry);
        // Written only when the list turns empty or stops being empty, as one row that goes or
        // comes: from none to some gives 0 removed and 1 inserted.
        if (untracked_files.empty() != untracked.empty())
            changes.list(change_list::untracked_emptiness)
                .push_back({0, untracked_files.empty() ? 0u : 1u, untracked.empty() ? 0u : 1u, kind});
        working_directory = std::move(tree.working_changes);
        modified_files = std::move(modified);
        untracked_files = std::move(untracked);
        // Runs after the page's own lists are replaced, because the table of contents is handed
        // those new lists.
        table_of_contents.set_untracked_files(untracked_files, changes, kind);
        table_of_contents.set_modified_files(modified_files, changes, kind);
    }
    // Staged files.
    if (!lists_equal(staged_files, tree.staged_changes, same_staged_entry)) {
        record_list_changes(staged_files, tree.staged_changes, changes.list(change_list::staged_files), kind,
                            staged_less, same_staged_entry);
        const std::vector<ostrel::diff_summary_entry>& fresh = tree.staged_changes;
        // The sections are resized when nothing is staged any more, or when the list got shorter
        // and ends differently. From a, b, c to a, b the last entry changes and a resize follows;
        // from a, b, c to b, c it stays and none does. Both lists are needed, so this comes before
        // the move.
        if (fresh.empty() ||
            (fresh.size() < staged_files.size() && !same_staged_entry(fresh.back(), staged_files.back())))
            resize_commit_sections = true;
        staged_files = std::move(tree.staged_changes);
        table_of_contents.set_staged_files(staged_files, changes, kind);
    }
    // Unmerged files.
    if (!lists_equal(unmerged_files, tree.unmerged_files, same_unmerged)) {
        record_list_changes(
            unmerged_files, tree.unmerged_files, changes.list(change_list::unmerged_files), kind,
            [](const ostrel::unmerged_file& a, const ostrel::unmerged_file& b) { return a.path < b.path; },
            same_unmerged);
        if (unmerged_files.empty() != tree.unmerged_files.empty())
            changes.list(change_list::unmerged_emptiness)
                .push_back(
                    {0, unmerged_files.empty() ? 0u : 1u, tree.unmerged_files.empty() ? 0u : 1u, kind});
        unmerged_files = std::move(tree.unmerged_files);
        table_of_contents.set_unmerged_files(unmerged_files, changes, kind);
    }
    // Branches, remotes and tags.
    std::vector<page_ref> new_local = page_refs(snapshot.refs.local_branches);
    if (!lists_equal(local_branches, new_local, same_ref)) {
        record_list_changes(local_branches, new_local, changes.list(change_list::local_branches), kind,
                            name_less, same_ref);
        local_branches = std::move(new_local);
        refilter_local_branches(changes, kind);
        refs_changed = true;
    }
    if (!lists_equal(remote_branches, new_remote_branches, same_ref)) {
        record_list_changes(remote_branches, new_remote_branches, changes.list(change_list::remote_branches),
                            kind, name_less, same_ref);
        remote_branches = std::move(new_remote_branches);
        refs_changed = true;
    }
    if (remotes != snapshot.refs.remotes) {
        record_list_changes(
            remotes, snapshot.refs.remotes, changes.list(change_list::remotes), kind,
            [](const std::string& a, const std::string& b) { return a < b; },
            [](const std::string& a, const std::string& b) { return a == b; });
        remotes = std::move(snapshot.refs.remotes);
    }
    // Waits until the remote branches and the remotes are both replaced, since either one can have
    // set the flag.
    if (remote_side_changed)
        refilter_remote_tree(changes, kind);
    std::vector<page_ref> new_tags = page_refs(snapshot.refs.tags);
    if (!lists_equal(tags, new_tags, same_ref)) {
        record_list_changes(tags, new_tags, changes.list(change_list::tags), kind, name_less, same_ref);
        tags = std::move(new_tags);
        refilter_tags(changes, kind);
        refs_changed = true;
    }
    // The upstream counts follow HEAD.
    if (head_changed || head_ref_changed)
        refresh_upstream_status();
    // A checkout moves the selection to the new HEAD's row.
    if (was_loaded && head_ref_changed && !working_directory_shown()) {
        // A HEAD commit without a row in the shown history leaves the selection where it was.
        const int32_t row = shown_history().index_of(head_commit);
        if (row >= 0)
            select_row(row);
    }
    // Only ever turned on here: a later snapshot without a loaded working tree does not take it
    // back.
    if (tree.loaded)
        repository_loaded = true;
    // The checked-out branch is never hidden.
    if (head_ref_changed && head_ref.symbolic) {
        // An owning copy is needed because the key is moved into the message posted below.
        ostrel::owning_parsed_ref checked_out = ostrel::parse_ref(substring(head_ref.target)).to_owning();
        const auto* entry = excluded_refs.find(checked_out);
        if (entry && entry->value)
            excluded_refs.erase(checked_out);
        // Posted even when the ref was not hidden. The erase above takes effect at once, so the
        // tips worked out next already include the branch.
        if (post)
            post(browse_page_message(browse_messages::set_ref_hidden{std::move(checked_out), false}));
    }
    // Tips and hidden refs that are gone.
    if (head_changed || refs_changed) {
        update_shown_refs();
        // The names are gathered first and erased afterwards, so the table is not changed while it
        // is being walked.
        std::vector<ostrel::owning_parsed_ref> gone;
        for (const auto& entry : excluded_refs) {
            // A hidden tag stays hidden while the tag is there, as a branch does.
            const std::vector<page_ref>* list =
                entry.key.kind == ostrel::ref_kind::local_branch    ? &local_branches
                : entry.key.kind == ostrel::ref_kind::remote_branch ? &remote_branches
                : entry.key.kind == ostrel::ref_kind::tag           ? &tags
                                                                    : nullptr;
            // Kinds other than local branch, remote branch and tag have no list to check against,
            // so their entries are kept.
            if (list && std::none_of(list->begin(), list->end(),
                                     [&](const page_ref& ref) { return ref.name == entry.key.name; }))
                gone.push_back(entry.key);
        }
        for (const auto& ref : gone)
            excluded_refs.erase(ref);
        // Comes after the stale entries are erased, so the tips are taken from the cleaned set of
        // hidden refs.
        history.set_tips(history_tips());
    }
    // The history starts from HEAD and the merge heads.
    if (head_changed || merge_heads_changed) {
        history.start_commit = head_commit;
        history.start_commits = merge_head_commits;
        if (merge_heads_changed) {
            // The same nodes again, as pointers to const, which is the element type of the list
            // passed to init.
            std::vector<const commit_summary*> starts(merge_head_commits.begin(), merge_head_commits.end());
            lane_state.init(head_commit, starts);
            history.relayout(&lane_state, changes.list(change_list::history));
        }
    }
    // The details pane while the working directory is shown.
    if (working_directory_shown()) {
        // A copy, because details_view is written to below while the old section and index are
        // still being read.
        const file_selection_target view = details_view;
        bool kept = view.section == section_none;
        if (view.section >= section_unmerged && view.section <= section_staged) {
            const size_t length = view.section == section_unmerged    ? unmerged_files.size()
                                  : view.section == section_modified  ? modified_files.size()
                                  : view.section == section_untracked ? untracked_files.size()
                                                                      : staged_files.size();
            // An index of -1 names no single file, so there is nothing to move; it holds as long
            // as the section has files.
            if (view.index == -1) {
                kept = length > 0;
            } else if (length > 0) {
                int64_t index = view.index;
                const std::vector<list_change>& section = changes.contents_section(view.section);
                const size_t list = static_cast<size_t>(change_list::contents_section_1) + view.section - 1;
                // Carries the index through this snapshot's records in turn. Index 5 with a record
                // at 2 that removes 1 and inserts 3 becomes 5 - 1 + 3 = 7. If the record at 4
                // removes 3 and inserts none, row 5 is among the removed and the index lands on 4.
                for (size_t r = counts_before[list]; r < section.size(); ++r) {
                    const list_change& c = section[r];
                    if (static_cast<int64_t>(c.index) > index)
                        continue;
                    if (static_cast<int64_t>(c.index + c.removed) > index)
                        index = static_cast<int64_t>(c.index);
                    else
                        index -= static_cast<int64_t>(c.removed);
                    index += static_cast<int64_t>(c.inserted);
                }
                kept = true;
                // An index just past the end, as after removing the last rows, wraps to the first
                // file.
                details_view.index = static_cast<size_t>(index) == length ? 0 : static_cast<int32_t>(index);
            }
        }
        if (!kept) {
            // Picks the first section with something to show, conflicts before modified files. The
            // two change bits can choose the modified or the staged section even when it is empty,
            // and then the index is -1.
            if (!unmerged_files.empty())
                details_view = {section_unmerged, 0};
            else if (!modified_files.empty())
                details_view = {section_modified, 0};
            else if (snapshot_change_bits & 4)
                details_view = {section_modified, -1};
            else if ((snapshot_change_bits & 2) || !staged_files.empty())
                details_view = {section_staged, staged_files.empty() ? -1 : 0};
            else if (!untracked_files.empty())
                details_view = {section_untracked, 0};
            else
                details_view = file_selection_target::none();
        }
    }
    // A merge, revert or cherry-pick ended: an edited message is remembered, the box resets.
    const bool merge_ended = !old_merge_heads.empty() && merge_heads.empty();
    // Each test compares the value saved at the top with the new one, so it is true only for the
    // snapshot in which the operation ends.
    if (merge_ended || (was_reverting && id_zero(revert_head)) ||
        (was_cherry_picking && id_zero(cherry_pick_head))) {
        // Only a message that differs from both the prepared one and the template is remembered.
        // This needs the old merge_message, so it comes before the clear.
        if (commit_message != merge_message && commit_message != commit_template)
            remember_commit_message(cleanup_commit_message(
                substring(commit_message), substring(merge_message), repository_config.get()));
        merge_message.clear();
        commit_message = commit_template;
    }
    // One started: back to the working directory, where it is resolved.
    const bool started = (old_merge_heads.empty() && !merge_heads.empty()) ||
                         (!was_reverting && !id_zero(revert_head)) ||
                         (!was_cherry_picking && !id_zero(cherry_pick_head)) ||
                         (!was_paused && rebase_paused) || (unmerged_was_empty && !unmerged_files.empty());
    // A page whose first snapshot is already in the middle of a merge stays where it is.
    // push_location runs first, while the page still shows the place being left.
    if (started && was_loaded && !working_directory_shown()) {
        push_location();
        clear_selection();
        if (mode == ui_mode::search || mode == ui_mode::blame)
            set_mode(ui_mode::history, false, changes);
    }
    // The message git prepared.
    if (op.merge_message != merge_message) {
        // Text the user typed is kept; the box is filled only if it is empty or still holds the
        // old prepared message or the template. The reset above leaves the template there, so a
        // message prepared for the next operation can take its place.
        if (commit_message.empty() || commit_message == merge_message || commit_message == commit_template)
            commit_message = op.merge_message;
        // Stored even when the box kept the user's text, so that the next snapshot compares
        // against what git holds now.
        merge_message = std::move(op.merge_message);
    }
}

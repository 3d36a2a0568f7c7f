// The browse page's questions and steps that span several of its parts, each over a record of the
// parts it touches (page_parts), so that a handler hands on the parts it was given and the page
// itself converts to any of them. Three layers of movements: the selection and modes at the
// bottom, the refs' visibility above them (their relayouts keep the selection), the navigation on
// top (a commit behind hidden refs shows them again).
#pragma once

#include "core/base/context_variables.h"
#include "core/containers/index_set.h"
#include "core/json/json_value.h"
#include "corvane/browse/records/browse_page_changes.h"
#include "corvane/browse/records/browse_page_records.h"
#include "corvane/browse/records/page_parts.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/refs/refs.h"

#include <cstdint>
#include <functional>
#include <vector>

struct commit;
struct commit_summary;
struct location_record;

// --- Queries over the rows of the current mode and their selection ---
using selection_reads = page_parts<const browse_history_state, const browse_mode_state>;
// The rows of the current mode.
const std::vector<commit_summary*>& shown_rows(selection_reads page);
bool commit_row_selected(selection_reads page);
// True when no history row is selected and the page is in neither search nor blame mode.
bool working_directory_shown(selection_reads page);
// The nodes of the first selected row and of the last; null when nothing is selected or the
// row lies outside the rows.
const commit_summary* top_commit(selection_reads page);
const commit_summary* bottom_commit(selection_reads page);
// The top row's commit; zero when no commit row is selected.
ostrel::object_id selected_commit(selection_reads page);
ostrel::object_id bottom_commit_id(selection_reads page);
// What the shown changes compare against: one row's first parent (zero for a root), else the
// bottom row's commit; zero without a commit row.
ostrel::object_id selected_commit_id(selection_reads page);
// Every selected row's commit in range order, zero ids skipped.
std::vector<ostrel::object_id> selected_commit_ids(selection_reads page);
// The loaded diff from base to top; in search and blame modes its matched entries unless
// unfiltered. Null when not loaded.
const std::vector<ostrel::diff_summary_entry>*
find_tree_diff(page_parts<const browse_delivered_state, const browse_mode_state> page,
               const ostrel::object_id& base, const ostrel::object_id& top, bool unfiltered);

// The top row's commit as delivered; null when no row is selected or its commit has not arrived.
const commit* selected_loaded_commit(
    page_parts<const browse_history_state, const browse_mode_state, const browse_delivered_state> page);
// The selected commit's message is being edited and no running command rewrites it yet.
bool is_editing_selected_commit(
    page_parts<const browse_history_state, const browse_mode_state, const browse_commit_message_state,
               const browse_command_history_state>
        page);
// What the table of contents shows: 0 the changes, 1 the tree.
int32_t table_of_contents_mode(page_parts<const browse_history_state, const browse_layout_state> page);
// The repository's paths, the selected commits and HEAD, as the variables commands, menus and
// buttons run from the page receive.
void context_variables(page_parts<const browse_location_state, const browse_repository_state,
                                  const browse_history_state, const browse_mode_state>
                           page,
                       context_variable_map& variables);

// --- The selection and modes ---
// What a new selection resets: the details' file, the per-selection file records, the commit
// sections' sizes and the empty-message warning.
using selection_parts = page_parts<browse_history_state, browse_layout_state, browse_file_view_state,
                                   browse_commit_message_state>;
// A selection with a negative end clears it; the same selection again keeps the state that
// belongs to the selected commits.
void set_selection(selection_parts page, index_set selection);
void select_row(selection_parts page, int32_t row);
void clear_selection(selection_parts page);
// Runs `rebuild` (which lays the history out again) and selects the previously selected
// commits in the new rows; a lost first commit gives way to `fallback` (may be null).
void rebuild_keeping_selection(page_parts<browse_history_state, const browse_mode_state, browse_layout_state,
                                          browse_file_view_state, browse_commit_message_state>
                                   page,
                               const std::function<void()>& rebuild, const commit_summary* fallback);
// Each loaded tree diff's entries that the current search keeps (its matched entries); empty
// outside search and blame modes.
void update_search_file_matches(
    page_parts<browse_delivered_state, const browse_mode_state, const browse_history_state> page);
using mode_parts = page_parts<browse_history_state, browse_mode_state, browse_layout_state,
                              browse_file_view_state, browse_commit_message_state, browse_delivered_state>;
// Changes the mode; with `keep`, the selected commits stay selected in the new mode's rows.
void set_mode(mode_parts page, ui_mode new_mode, bool keep, browse_page_changes& changes);
// Back to the history mode with nothing selected.
void reset_selection(mode_parts page, browse_page_changes& changes);
// Nothing unmerged, something staged or a merge under way, and no row selected but the
// working-directory row.
bool can_commit(
    page_parts<const browse_working_state, const browse_repository_state, const browse_history_state> page);
// The file tab after (or before) current: the working files' sections in turn, or with a commit
// selected its changed files, each cycle passing through the overview.
file_selection_target next_file_tab(page_parts<const browse_working_state, const browse_history_state,
                                               const browse_mode_state, const browse_delivered_state>
                                        page,
                                    file_selection_target current, bool forward);

// --- Refs' visibility ---
// The commits the history starts from: a detached HEAD first, then stashes, shown branches
// and tags.
std::vector<commit_summary*> history_tips(
    page_parts<const browse_refs_state, const browse_repository_state, const browse_mode_state> page);
void refresh_upstream_status(
    page_parts<browse_refs_state, const browse_repository_state, const browse_mode_state,
               browse_navigation_state, const browse_command_history_state>
        page);
using relayout_parts = page_parts<browse_refs_state, const browse_repository_state, const browse_mode_state,
                                  browse_history_state, browse_layout_state, browse_file_view_state,
                                  browse_commit_message_state>;
// The history's tips again from the shown refs, and its rows laid out anew.
void relayout_history_keeping_selection(relayout_parts page, browse_page_changes& changes);
void set_refs_excluded(relayout_parts page, const std::vector<ostrel::owning_parsed_ref>& refs, bool hidden,
                       browse_page_changes& changes);
void set_refs_excluded_except(relayout_parts page, const std::vector<ostrel::owning_parsed_ref>& refs,
                              browse_page_changes& changes);

// --- Navigation ---
// The current view as the back and forward stacks record it.
location_record current_location(selection_reads page);
// Records the current view on the back stack, once per distinct view.
void push_location(
    page_parts<const browse_history_state, const browse_mode_state, browse_navigation_state> page);
// Selects the commit's row, wherever it is: in the history when the search or blame results
// lack it, behind collapsed merges, or on a hidden stash or branch, which is shown again.
// Remembers the current location first. False when no row can show the commit.
bool select_commit(page_parts<browse_navigation_state, browse_refs_state, const browse_repository_state,
                              browse_history_state, browse_mode_state, browse_layout_state,
                              browse_file_view_state, browse_commit_message_state, browse_delivered_state>
                       page,
                   const ostrel::object_id& id, browse_page_changes& changes);
// Shows the recorded view again: its mode, search, blame and selected commits.
void go_to_location(
    page_parts<browse_history_state, browse_mode_state, browse_layout_state, browse_file_view_state,
               browse_commit_message_state, browse_delivered_state, const browse_working_state>
        page,
    const location_record& place);

// --- File views ---
// Shows or hides the untracked files, recording their rows as coming or going.
void show_untracked_rows(page_parts<browse_layout_state, const browse_working_state> page, bool shown,
                         browse_page_changes& changes);
// "Collapse all" / "expand all" over whole sections: when any of their files is open every
// open one closes, else every closed one opens. For the selection's changed files the flag is
// their default (false: only deleted files start collapsed).
struct section_toggle {
    file_section section = section_none;
    bool flag = false;
};
void toggle_section_files(
    page_parts<browse_file_view_state, browse_layout_state, const browse_working_state,
               const browse_history_state, const browse_mode_state, const browse_delivered_state>
        page,
    const std::vector<section_toggle>& sections, browse_page_changes& changes);

// --- Saved state and settings ---
using saved_state_parts =
    page_parts<browse_layout_state, browse_refs_state, browse_commit_message_state, browse_working_state,
               browse_command_history_state, browse_file_view_state, browse_mode_state, browse_history_state>;
// Brings back what save_state wrote; missing keys and keys of another type leave the page.
void restore_page_state(saved_state_parts page, const value::object& state);
using settings_parts =
    page_parts<browse_history_state, const browse_mode_state, browse_layout_state, browse_file_view_state,
               browse_commit_message_state, browse_location_state, browse_command_history_state>;
// Applies the settings the page depends on, given as the effective settings' values.
void load_page_settings(settings_parts page, const value::object& values, browse_page_changes& changes);

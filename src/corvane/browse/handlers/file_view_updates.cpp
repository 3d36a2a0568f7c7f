// The browse page's update for loaded repository data and the file views: deliveries replace
// what the page holds and keep the graph's summaries and changed-file counts current; view
// messages change how files and diffs are shown.
#include "corvane/browse/handlers/file_view_updates.h"

#include "corvane/browse/effects/effect_builders.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/diff_display_editor.h"
#include "corvane/browse/model/loaded_file_diffs.h"
#include "ostrel/objects/commit_parser.h"

#include <algorithm>
#include <utility>

namespace {

// A loaded diff whose lines the editor can build; without an editor the page changes no lines.
bool loaded_text_diff(const loaded_file_diff& diff, const diff_display_editor* editor) {
    // The order of the tests matters: the editor and the diff are each checked before the last
    // test dereferences them. Only whether the editor has an answer counts here, not what the
    // answer is. Callers may use both pointers after a true result.
    return editor && diff.state == loaded_file_diff::load_state::loaded && diff.diff &&
           editor->lines_ignore_whitespace(*diff.diff).has_value();
}

// Short ids as the history shows them elsewhere; the whole id would only make the box wider.
std::string unreadable_commit_short_id(const ostrel::object_id& id) {
    return ostrel::to_hex(id).substr(0, 12);
}

// One box for the failures the user has not heard of yet: a damaged object must not pass as an
// empty commit, and a read that fails again after every rescan must not bring the box back.
void report_commit_failures(browse_delivered_state& page, const browse_page_update_call& call) {
    // The pointers lead into page.commit_failures, so that list must not change before the text
    // below is complete.
    std::vector<const commit_read_failure*> fresh;
    // insert reports whether the id was new, so one call both tests and remembers it. An id
    // reported in an earlier delivery is passed over, even if its error text differs now.
    for (const commit_read_failure& failure : page.commit_failures)
        if (page.reported_commit_failures.insert(failure.id).second)
            fresh.push_back(&failure);
    if (fresh.empty())
        return;
    std::string text;
    if (fresh.size() == 1) {
        text = "The commit " + unreadable_commit_short_id(fresh[0]->id) + " cannot be read.\n\n" +
               fresh[0]->error;
    } else {
        // With seven new failures the box counts 7, lists five and ends with an ellipsis; with
        // exactly five there is no ellipsis. The two left out are already marked as reported, so
        // no later box names them.
        constexpr size_t listed_failures = 5;
        text = std::to_string(fresh.size()) + " commits cannot be read.\n";
        for (size_t i = 0; i < fresh.size() && i < listed_failures; ++i)
            text += "\n" + unreadable_commit_short_id(fresh[i]->id) + ": " + fresh[i]->error;
        if (fresh.size() > listed_failures)
            text += "\n\u2026";
    }
    call.emit(make_dialog_app_effect(dialog_effect{dialog_error{std::move(text)}}));
}

} // namespace

// Replaces the loaded commits, reports unreadable ones and then fills gaps in the graph's
// summaries from what was read, so the history can show subjects and authors without another read.
after_step handle_message(page_parts<browse_delivered_state, browse_mode_state> page,
                          const browse_page_update_call& call, browse_messages::deliver_commits& message) {
    page.delivered().commits = std::move(message.commits);
    // Must be in place before the report, which reads the failures from the page and not from the
    // message.
    page.delivered().commit_failures = std::move(message.failures);
    report_commit_failures(page.delivered(), call);
    // Taken after the report, so building the error text does not hold the lock; from here it is
    // held to the end of the handler.
    const locked_graph graph = page.mode().lock_graph();
    for (const commit_handle& loaded : page.delivered().commits) {
        // An entry can be null, and the id below is read through it.
        if (!loaded)
            continue;
        // A loaded commit need not be in the graph; such a commit stays available on the page but
        // has no summary to fill.
        commit_summary* node = graph.find_commit(loaded->id);
        if (!node)
            continue;
        // A subject that is already there is kept, so repeated deliveries of a commit do not set
        // it again.
        if (!node->subject)
            graph.set_subject(node, ostrel::first_line(substring(loaded->message)));
        // A visible row whose details the loader's readers have not reached yet: they come from
        // this read, through the same claim, and the rows are built again after this step.
        if (node->details() == commit_details_state::missing)
            graph.fill_details(node, substring(loaded->author_name), substring(loaded->author_email),
                               loaded->author_time,
                               ostrel::packed_time_offset_minutes(loaded->committer_time));
    }
    return after_step::run;
}

// Signatures, merges, blames and blobs are each replaced as a whole: whatever a delivery leaves
// out is gone from the page, so it has to carry everything that is still wanted.
after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::deliver_signatures& message) {
    page.signatures = std::move(message.signatures);
    return after_step::run;
}

namespace {

// A comparison with a commit's first parent (or of a root commit with nothing) gives the commit's
// changed-file count; one against another parent says nothing about it.
void store_changed_file_counts(page_parts<browse_delivered_state, browse_mode_state> page) {
    // Held across the loop, since the nodes found in the graph are both read and written here.
    const locked_graph graph = page.mode().lock_graph();
    for (const loaded_tree_diff& diff : page.delivered().tree_diffs) {
        commit_summary* node = graph.find_commit(diff.key.new_id);
        // A failed comparison's empty list says nothing about the commit's files.
        if (!node || ostrel::object_id_is_zero(diff.key.new_id) || !node->is_loaded() || !diff.error.empty())
            continue;
        // For a root commit this stays the zero id, which is also the old side of a comparison
        // with nothing, so one test below covers both cases. For a merge of A and B, only the
        // comparison with A passes it.
        const ostrel::object_id first_parent = node->parent_count ? node->parent(0)->id : ostrel::object_id{};
        const auto count = static_cast<int32_t>(diff.entries().size());
        // The count is the number of entries: a comparison with the first parent that lists 3
        // files stores 3. An equal count is not written again.
        if (diff.key.old_id == first_parent && node->file_count != count)
            node->file_count = count;
    }
}

} // namespace

// Rebuilds the list of comparisons first, because the steps after it work on the page and no
// longer on the message.
after_step
handle_message(page_parts<const browse_history_state, browse_delivered_state, browse_mode_state> page,
               const browse_page_update_call&, browse_messages::deliver_tree_diffs& message) {
    page.delivered().tree_diffs.clear();
    page.delivered().tree_diffs.reserve(message.diffs.size());
    // The entries and the error text are moved out of the message, which is not read again after
    // this loop.
    for (tree_diff_delivery& delivered : message.diffs)
        page.delivered().tree_diffs.push_back(
            {delivered.key, std::move(delivered.entries), {}, std::move(delivered.error)});
    update_search_file_matches(page);
    // Has to follow the loop above: it takes the counts from the page's new list.
    store_changed_file_counts(page);
    return after_step::run;
}

// Each delivery becomes a loaded_file_diff made with the page's editor. That editor can be null,
// as the checks in loaded_text_diff allow for.
after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::deliver_file_diffs& message) {
    page.file_diffs.clear();
    page.file_diffs.reserve(message.diffs.size());
    for (file_diff_delivery& delivered : message.diffs)
        page.file_diffs.push_back(make_loaded_file_diff(std::move(delivered), page.diff_display));
    return after_step::run;
}

after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::deliver_merges& message) {
    page.file_merges = std::move(message.merges);
    return after_step::run;
}

after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::deliver_blames& message) {
    page.blames = std::move(message.blames);
    return after_step::run;
}

after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::deliver_blobs& message) {
    page.blobs = std::move(message.blobs);
    return after_step::run;
}

// The trees are looked up by id, so two deliveries with the same id leave one entry, holding the
// later tree. Clearing first drops the trees that this delivery does not bring.
after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::deliver_trees& message) {
    page.trees.clear();
    for (tree_delivery& delivered : message.trees)
        page.trees[delivered.id] = std::move(delivered.tree);
    return after_step::run;
}

// Asks for the opposite of the current setting and passes the change record along, so that the
// caller of the update can learn what changed.
after_step handle_message(page_parts<const browse_working_state, browse_layout_state> page,
                          const browse_page_update_call& call, browse_messages::toggle_untracked_files&) {
    show_untracked_rows(page, !page.layout().show_untracked_files, call.changes);
    return after_step::run;
}

after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::toggle_file_collapsed& message) {
    page.toggle_file_collapsed(message.key, message.collapsed_by_default);
    return after_step::run;
}

after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::set_visible_file_rows& message) {
    // The lower bound is tested before the cast to size_t and the upper one before the indexing.
    // With four entries in visible_file_rows, section 4 is ignored.
    if (message.section > section_none && size_t(message.section) < page.visible_file_rows.size())
        page.visible_file_rows[size_t(message.section)] = {message.first, message.end};
    return after_step::run;
}

after_step
handle_message(page_parts<const browse_working_state, const browse_history_state, browse_layout_state,
                          const browse_delivered_state, browse_file_view_state, const browse_mode_state>
                   page,
               const browse_page_update_call& call, browse_messages::toggle_section_files& message) {
    // A list with a single pair: the section and the flag that came with the message. The handler
    // below uses the same function for two sections.
    toggle_section_files(page, {{message.section, message.flag}}, call.changes);
    return after_step::run;
}

after_step
handle_message(page_parts<const browse_working_state, const browse_history_state, browse_layout_state,
                          const browse_delivered_state, browse_file_view_state, const browse_mode_state>
                   page,
               const browse_page_update_call& call, browse_messages::toggle_working_files&) {
    // Both sections go into one call, so they are treated as one group and not toggled one after
    // the other.
    toggle_section_files(page, {{section_unmerged, false}, {section_modified, false}}, call.changes);
    return after_step::run;
}

// Adds the key to load_anyway_files. Asking twice for the same file has no further effect, and
// this handler never takes a key out.
after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::expand_directory& message) {
    page.load_anyway_files.insert(std::move(message.file_key));
    return after_step::run;
}

// Showing the filter also requests the focus, but as a follow-up message: it is handled only after
// this update and its after-step are done. Hiding requests nothing.
after_step handle_message(browse_working_state& page, const browse_page_update_call& call,
                          browse_messages::toggle_files_filter&) {
    table_of_contents_model& contents = page.table_of_contents;
    contents.filter_visible = !contents.filter_visible;
    // Set in both directions, because hiding the filter changes its effect on the list as much as
    // showing it does.
    contents.filter_dirty = true;
    if (contents.filter_visible)
        call.follow_up(browse_messages::focus_files_filter{});
    return after_step::run;
}

after_step handle_message(browse_working_state& page, const browse_page_update_call& call,
                          browse_messages::focus_files_filter&) {
    // Checked again here because the filter may have been hidden between the posting of this
    // message and its handling.
    if (!page.table_of_contents.filter_visible)
        return after_step::run;
    // Covers the whole text, so that typing replaces the old filter: for "src" the anchor is 0 and
    // the caret 3. An empty filter gives an empty selection at 0.
    const text_selection_range all{0, static_cast<int64_t>(page.table_of_contents.filter.size())};
    call.emit(app_effect{make_focus_and_select_effect(page_control::table_of_contents_filter, {all})});
    return after_step::run;
}

after_step handle_message(browse_working_state& page, const browse_page_update_call&,
                          browse_messages::set_files_filter& message) {
    // Goes through set_filter instead of assigning the text, which leaves the model to do whatever
    // a changed filter needs.
    page.table_of_contents.set_filter(message.text);
    return after_step::run;
}

after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::set_automatic_diff_style& message) {
    page.automatic_diff_style = message.style;
    return after_step::run;
}

after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::toggle_image_diff_style&) {
    page.image_diff_state.toggle_style();
    return after_step::run;
}

after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::set_image_diff_state& message) {
    page.image_diff_state.set(message.path, message.record.style,
                              {message.record.split, message.record.position});
    return after_step::run;
}

// Changes only the setting: the loaded diffs and their revisions are not touched here.
after_step handle_message(browse_file_view_state& page, const browse_page_update_call&,
                          browse_messages::set_ignore_whitespace& message) {
    page.ignore_diff_white_space = message.ignore;
    return after_step::run;
}

// A message without a generation always applies. One that carries generation 3 is ignored once the
// history has reached 4, so an older timer cannot end the state that a newer unstage still needs.
after_step handle_message(page_parts<browse_history_state, browse_layout_state> page,
                          const browse_page_update_call&,
                          browse_messages::set_resize_commit_sections& message) {
    // The unstage timer releases the sections only when no unstage began after the one it followed.
    if (!message.unstage_generation || *message.unstage_generation == page.history().unstage_generation)
        page.layout().resize_commit_sections = message.resize;
    return after_step::run;
}

// Switches one loaded diff between its hunks and the entire file. The diff itself changes first;
// the page's set of full-context paths then follows the result.
after_step handle_message(page_parts<browse_delivered_state, browse_file_view_state> page,
                          const browse_page_update_call&, browse_messages::toggle_full_context& message) {
    // Two files with the same change share their ids; the path tells them apart.
    auto found = std::find_if(page.delivered().file_diffs.begin(), page.delivered().file_diffs.end(),
                              [&](const loaded_file_diff& d) {
                                  return d.key.old_id == message.old_id && d.key.new_id == message.new_id &&
                                         d.key.path() == message.path;
                              });
    // Nothing has changed at this point, so the after-step is skipped. The second test also
    // guarantees the editor and the diff that are dereferenced next.
    if (found == page.delivered().file_diffs.end() ||
        !loaded_text_diff(*found, page.delivered().diff_display))
        return after_step::skip;
    // The answer is the state after the toggle, or nothing when the editor made no change.
    const std::optional<bool> entire_file = page.delivered().diff_display->toggle_entire_file(*found->diff);
    if (!entire_file)
        return after_step::skip;
    // The key stays the same although the lines differ now, so the revision is what tells the two
    // states apart.
    ++found->revision;
    // Follows the editor's answer instead of flipping an entry of its own, so the set cannot drift
    // from the diff. Entries are paths alone, without the ids that the search above compared.
    if (*entire_file)
        page.file_view().full_context_files.insert(message.path);
    else
        page.file_view().full_context_files.erase(message.path);
    return after_step::run;
}

// Widens the context around one hunk of a loaded diff. Unlike the full-context toggle, it records
// nothing outside the diff itself.
after_step handle_message(browse_delivered_state& page, const browse_page_update_call&,
                          browse_messages::expand_hunk_context& message) {
    // Compares the whole key, which the message carries, where the full-context toggle compares
    // ids and path one by one.
    auto found = std::find_if(page.file_diffs.begin(), page.file_diffs.end(),
                              [&](const loaded_file_diff& d) { return d.key == message.key; });
    if (found == page.file_diffs.end() || !loaded_text_diff(*found, page.diff_display))
        return after_step::skip;
    // The message supplies the hunk, the side and the number of lines; the editor does the work on
    // the diff in place and says how it went.
    switch (page.diff_display->widen_hunk_context(*found->diff, message.hunk_index, message.above,
                                                  message.lines)) {
    case diff_display_editor::context_widening::not_text:
        return after_step::skip;
    // The diff is unchanged, so its revision stays as it was, but the after-step still runs.
    case diff_display_editor::context_widening::no_such_hunk:
        return after_step::run;
    case diff_display_editor::context_widening::widened:
        // Raised only when lines were really added, so a request without effect does not make the
        // diff look new.
        ++found->revision;
        return after_step::run;
    }
    // Reached only by a value that no case handles. The switch has no default, which lets a
    // compiler warn when an enumerator lacks its case.
    return after_step::run;
}

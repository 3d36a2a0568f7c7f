// The details panel: the choice of content, its key, its readiness and its wait.
#include "corvane/page_render/frame/details_panel.h"

#include "core/text/inline_buffer.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "corvane/page_render/frame/blame_sections.h"
#include "corvane/page_render/frame/commit_details_section.h"
#include "corvane/page_render/frame/header_body_container.h"
#include "corvane/page_render/frame/page_builders.h"
#include "corvane/page_render/frame/page_frame_queries.h"
#include "corvane/page_render/frame/section_adapters.h"
#include "corvane/page_render/history/history_table.h"
#include "corvane/views/history/commit_annotations.h"
#include "ostrel/objects/file_tree.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/lazy/lazy_pixel_container_builder.h"
#include "ui/builders/menus/dropdown_menu_builder.h"

#include <algorithm>

namespace {

// Past this many files the details leave out their tabs and collapse every diff.
constexpr uint64_t many_changed_files = 400;
// The panel shows its content once this many of its diffs have arrived.
constexpr uint64_t diffs_worth_showing = 8;

// Compares with the `none` target instead of testing the index. In blame mode this is what
// separates the overview of a commit from the view of one file.
bool no_file_selected(const browse_history_state& page) {
    return page.details_view == file_selection_target::none();
}

// The path of the selected entry of the commit's delivered tree; empty when there is none.
std::string selected_tree_path(const browse_history_state& page, const tree_data* tree) {
    // With 5 nodes the indices 0 to 4 give a path, while 5 or -1 gives an empty string. Callers
    // take the empty path as "nothing to blame yet".
    const int32_t index = page.details_view.index;
    if (!tree || index < 0 || static_cast<size_t>(index) >= tree->nodes.size())
        return {};
    inline_buffer buffer;
    ostrel::file_tree_path(tree->nodes, index, buffer);
    return buffer.view().to_string();
}

// The diffs wanted now that have arrived (loaded or failed), counted up to `enough`.
uint64_t delivered_diffs(const browse_delivered_state& page, const std::vector<file_diff_key>& wanted,
                         uint64_t enough) {
    // Walks the deliveries rather than the wanted keys, so a diff that arrived for an earlier
    // selection is passed over unless it is still wanted.
    uint64_t count = 0;
    for (const loaded_file_diff& diff : page.file_diffs) {
        // Tested before each entry, so the result never passes `enough`, and with `enough` at 0
        // nothing is searched. The callers then compare 0 with 0 and count as ready.
        if (count >= enough)
            break;
        // Any state but waiting goes on to be counted. A failed diff must count too, or one
        // failure among three files would hold the panel back until its wait ran out.
        if (diff.state == loaded_file_diff::load_state::waiting)
            continue;
        if (std::find(wanted.begin(), wanted.end(), diff.key) != wanted.end())
            ++count;
    }
    return count;
}

// Holds when every wanted key has a delivery; extra deliveries do not matter. An empty `wanted`
// gives true, so a view that asks for nothing is not held up.
template <class delivery, class key_type>
bool all_delivered(const std::vector<delivery>& delivered, const std::vector<key_type>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const key_type& key) {
        return std::any_of(delivered.begin(), delivered.end(),
                           [&](const delivery& d) { return d.key == key; });
    });
}

// The same test as all_delivered, written apart because a blob delivery is a pair with its key in
// `first` and has no `key` member.
bool all_blobs_delivered(const browse_delivered_state& page, const std::vector<blob_key>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const blob_key& key) {
        return std::any_of(page.blobs.begin(), page.blobs.end(),
                           [&](const blob_delivery& d) { return d.first == key; });
    });
}

// Consumes both the key and the child, so callers must take what they need from the key, such as
// its commit, before they call this.
template <class content>
std::unique_ptr<control_builder> keyed_details(details_key key, std::unique_ptr<content> child) {
    return with_key(std::move(key), std::move(child));
}

// The file's header with its menu over the file's blamed lines; an empty body while the commit
// record or the path is missing.
std::unique_ptr<control_builder> render_tree_file_view(const page_render_call& call,
                                                       const ostrel::object_id& commit, bool record_loaded,
                                                       const std::string& path) {
    auto header = std::make_unique<file_diff_header_builder>(path, nullptr, "file_diff_header");
    auto more = std::make_unique<dropdown_menu_icon_button_builder>(
        page_menu_loader(call.client), "icon_more", "More Actions\u2026", "File.velvane-menu", nullptr);
    more->theme_class = "button_control icon_button file_button";
    header->right_action = std::move(more);
    std::unique_ptr<control_builder> lines;
    // The tree can arrive before the commit record, and the path is empty when the index does not
    // fit the tree. Blame needs both, so until then only the header has content.
    if (record_loaded && !path.empty())
        lines = render_blame_contents(call, commit, path);
    else
        lines = std::make_unique<noop_builder>();
    auto body = std::make_unique<scroll_area_builder>(
        std::make_unique<scrollable_container_builder>(std::move(lines)));
    return std::make_unique<header_body_container_builder>(nullptr, std::move(header), std::move(body));
}

// Both callbacks run the same lookup and differ only in which flag is set, so branches and tags
// come back as separate answers. The lane is searched again on each call, which costs a walk over
// the shown rows.
commit_badge_functions badges_of(page_parts<const browse_refs_state, const browse_repository_state,
                                            const browse_mode_state, const browse_history_state>
                                     page) {
    commit_badge_functions badges;
    badges.branches = [page](const ostrel::object_id& id) {
        return annotations_for({page, page, page}, id, true, false, false, history_lane_of(page, page, id));
    };
    badges.tags = [page](const ostrel::object_id& id) {
        return annotations_for({page, page, page}, id, false, true, false, history_lane_of(page, page, id));
    };
    return badges;
}

} // namespace

int32_t history_lane_of(const browse_mode_state& mode, const browse_history_state& history,
                        const ostrel::object_id& commit) {
    // Search and blame show the filtered rows, so the lane must come from that list: the same
    // commit can sit in another lane of the full history.
    const history_rows& shown = mode.mode == ui_mode::search || mode.mode == ui_mode::blame
                                    ? history.filtered_history
                                    : history.history;
    // Rows and lanes are parallel lists, and the walk stops at the end of the shorter one so that
    // neither is read past its end. Null rows are skipped, and a negative lane is raised to 0, the
    // same answer as for a commit without a row.
    for (size_t row = 0; row < shown.rows.size() && row < shown.row_lanes.size(); ++row)
        if (shown.rows[row] && shown.rows[row]->id == commit)
            return std::max(shown.row_lanes[row].node_lane, 0);
    return 0;
}

details_key make_details_key(selection_reads page) {
    const browse_history_state& history = page.history();
    const browse_mode_state& mode = page.mode();
    details_key key;
    // Without a selected row the key holds just a kind. The commit dialog therefore keeps one key
    // while the working files change, and is not replaced as if it were a new subject.
    if (first_selected_row(history) < 0) {
        key.kind = mode.mode == ui_mode::search ? details_content::search_banner : details_content::commit;
        return key;
    }
    key.commit = selected_commit(page);
    // The base is the other side of the comparison: render_details_content looks up the tree diff
    // between it and the commit. Two selections with the same commit but different bases thus get
    // different keys.
    key.base = selected_commit_id(page);
    key.selected_file = history.details_view;
    // The query enters the key in search mode alone, so a leftover query does not alter the key in
    // the other modes.
    if (mode.mode == ui_mode::search)
        key.query = mode.filter_query;
    if (mode.mode == ui_mode::blame) {
        key.blame_file = details_key::blamed_file{mode.blame.commit_id, mode.blame.path};
        // Just the overview gets the blame kind. With a file selected the kind stays at its
        // default, and the blamed file set above still tells the key from that of plain commit
        // details.
        if (no_file_selected(history))
            key.kind = details_content::blame;
    }
    return key;
}

// Follows the cases of render_details_content, so a change to what is drawn there usually needs
// the matching change here. Merge and blame are decided by the mode before the selection is looked
// at.
bool details_ready(details_ready_reads page, const repository_subscription& wanted) {
    const ui_mode mode = page.mode().mode;
    const browse_delivered_state& delivered = page.delivered();
    const browse_history_state& history = page.history();
    if (mode == ui_mode::merge)
        return true;
    if (mode == ui_mode::blame)
        return all_delivered(delivered.blames, wanted.blames) && all_blobs_delivered(delivered, wanted.blobs);
    if (first_selected_row(history) >= 0) {
        const ostrel::object_id commit = selected_commit(page);
        // A failed read counts as ready, because the error message is the final content and no
        // further delivery is needed to draw it.
        if (delivered.commit_read_error(commit))
            return true;
        // A file of the commit's tree needs the tree itself, since its path is built from the
        // nodes, and then the blames and blobs. The tree diff plays no part here.
        if (tree_mode(page) && history.details_view.index >= 0)
            return delivered.trees.contains(commit) && all_delivered(delivered.blames, wanted.blames) &&
                   all_blobs_delivered(delivered, wanted.blobs);
        const auto* summary = find_tree_diff(page, selected_commit_id(page), commit, false);
        // Until the tree diff is there the number of files is unknown, so no count of diffs could
        // be called enough.
        if (!summary)
            return false;
        // Above the limit the diffs start collapsed, so there is no point in waiting for them: 401
        // files are ready at once, while 400 go on to the count below.
        if (summary->size() > many_changed_files)
            return true;
        const uint64_t files = summary->size();
        // With 3 files all 3 diffs are needed, with 50 files 8 will do, and with none the target
        // is 0 and the panel is ready.
        const uint64_t enough = std::min(files, diffs_worth_showing);
        return delivered_diffs(delivered, wanted.file_diffs, enough) >= enough;
    }
    // With no row selected, only the history mode can be ready, and not while change bits are
    // still set on the snapshot. In search the answer is false, so the banner appears when the
    // wait from details_wait_ms has passed.
    if (mode != ui_mode::history || page.repository().snapshot_change_bits != 0)
        return false;
    const browse_working_state& working = page.working();
    // Untracked files are left out of the count. A working folder with nothing but untracked files
    // has a target of 0 and does not wait for diffs.
    const uint64_t files =
        working.modified_files.size() + working.staged_files.size() + working.unmerged_files.size();
    const uint64_t enough = std::min(files, diffs_worth_showing);
    return delivered_diffs(delivered, wanted.file_diffs, enough) >= enough;
}

int32_t
details_wait_ms(page_parts<const browse_mode_state, const browse_history_state, const browse_layout_state,
                           const browse_working_state, const browse_repository_state>
                    page) {
    const ui_mode mode = page.mode().mode;
    // The longest wait goes to blame and tree mode, whose file views depend on blame and blob
    // deliveries and not on diffs alone.
    if (mode == ui_mode::blame || tree_mode(page))
        return 1000;
    // The two answers are compared as booleans, so this holds when exactly one side has changes.
    // Staged changes alone give 500 ms; changes on both sides, or on neither, fall through to 150
    // ms.
    if (mode == ui_mode::history && first_selected_row(page) < 0 &&
        has_unstaged_changes(page, page) != has_staged_changes(page, page))
        return 500;
    return 150;
}

std::unique_ptr<control_builder> render_details_content(const page_render_call& call) {
    const render_reads& page = call.page;
    const browse_history_state& history = page.history();
    const browse_delivered_state& delivered = page.delivered();
    const ui_mode mode = page.mode().mode;
    // Made up front because every keyed return below needs it. Each path moves it at most once, on
    // its way out.
    details_key key = make_details_key(page);
    const int32_t first = first_selected_row(history);
    if (first < 0) {
        if (mode == ui_mode::search)
            return keyed_details(std::move(key), render_search_message_banner(call));
        // The key made above would carry the commit kind here, which belongs to the commit dialog,
        // so the placeholder goes out without it.
        if (mode == ui_mode::blame)
            return std::make_unique<noop_builder>();
        // Starts from the default, which stands when the call has no preferences.
        bool message_at_top = prefs::render_commit_dialog_message_at_top.default_value;
        if (call.preferences)
            call.preferences->get_bool(prefs::render_commit_dialog_message_at_top.key, message_at_top);
        return keyed_details(std::move(key), std::make_unique<header_body_container_builder>(
                                                 nullptr, render_commit_dialog_tabs(call),
                                                 render_commit_dialog(call, message_at_top)));
    }

    // Copied out of the key on purpose: the returns below move the key in the same call that still
    // uses the commit, and the order in which arguments are evaluated is not fixed.
    const ostrel::object_id commit = key.commit;
    const ::commit* record = delivered.find_loaded_commit(commit);
    // Tested before the record is required, so a file of the tree can show its header while the
    // record is still on its way.
    if (details_show_tree(page, page, page) && history.details_view.index >= 0) {
        auto found = delivered.trees.find(commit);
        const tree_data* tree = found == delivered.trees.end() ? nullptr : found->second.get();
        const std::string path = selected_tree_path(history, tree);
        std::unique_ptr<control_builder> contents;
        if (tree)
            contents = render_tree_file_view(call, commit, record != nullptr, path);
        else
            contents = render_loading_indicator();
        // The lambda takes its own copy of the path, since the builder outlives this function.
        // While the tree is missing the variable is still set, to an empty string.
        auto with_path = std::make_unique<context_variable_builder>(
            std::move(contents), [path](context_variable_map& variables) { variables["path"] = path; });
        return keyed_details(std::move(key), std::move(with_path));
    }
    // The overview skips the branch below even when the record is there, and is drawn by
    // render_blame_details further down.
    const bool blame_overview = mode == ui_mode::blame && no_file_selected(history);
    if (record && !blame_overview) {
        const bool filtered =
            (mode == ui_mode::search || mode == ui_mode::blame) && no_file_selected(history);
        const auto* summary = find_tree_diff(page, key.base, commit, !filtered);
        // The collapse default and the tabs go by this lookup even when `summary` came from the
        // filtered one, so a search does not change them.
        const auto* full = find_tree_diff(page, key.base, commit, true);
        // The same call with only the context exchanged. Details and tabs must both get this one,
        // so that they agree on which files start collapsed. A summary not yet delivered counts as
        // 0 files.
        page_render_call details_call{
            page,
            call.client,
            call.changes,
            call.post,
            with_collapsed_default(call.context, full ? full->size() : 0, many_changed_files),
            call.preferences};
        auto details = render_commit_details(details_call, first, key.base, summary, badges_of(page));
        // The tabs need a known file count below the limit: 399 files get them, 400 do not, and
        // neither does a commit whose full summary is still missing.
        if (full && full->size() < many_changed_files)
            details = std::make_unique<header_body_container_builder>(
                nullptr, render_commit_details_tabs(details_call), std::move(details));
        return keyed_details(std::move(key), std::move(details));
    }
    // Only the blame overview comes here with a record, as any other case with one has returned
    // above.
    if (record)
        return keyed_details(std::move(key), render_blame_details(call, commit));
    // A commit that cannot be read would otherwise wait for ever behind the loading indicator.
    if (const std::string* failure = delivered.commit_read_error(commit))
        return keyed_details(std::move(key),
                             render_failed_read_message("This commit cannot be read", *failure));
    return keyed_details(std::move(key), render_loading_indicator());
}

std::unique_ptr<control_builder> render_details_panel(const page_render_call& call,
                                                      const repository_subscription& wanted) {
    const render_reads& page = call.page;
    // The content is built on every call, ready or not. It goes to the lazy container with the
    // readiness and the longest wait, and the container decides which picture is seen.
    auto themed = std::make_unique<themed_container_builder>(render_details_content(call));
    themed->theme_class = "details_panel";
    return std::make_unique<lazy_pixel_container_builder<lazy_details_key_t>>(
        details_ready(page, wanted),
        [](const lazy_details_key_t&, const lazy_details_key_t&) { return true; }, details_wait_ms(page),
        call.client.timers, std::move(themed), make_lazy_details_key(page));
}

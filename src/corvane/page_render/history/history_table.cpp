// The history table: its rows built on demand from the page model, its selection shifted past the
// working-directory row, its scroll and menu hooks, and the ref badges of one commit.
#include "corvane/page_render/history/history_table.h"

#include "core/concurrency/locks.h"
#include "core/concurrency/timer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/operations/dates/date_text.h"
#include "corvane/page_render/history/history_row_texts.h"
#include "corvane/page_render/menus/history_context_menu.h"
#include "corvane/views/history/commit_annotations.h"
#include "corvane/views/history/commit_summary_row.h"
#include "ostrel/refs/refs.h"
#include "platform/px_platform.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/lazy/lazy_pixel_container_builder.h"
#include "ui/builders/lists/table_builder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using history_table_key = std::pair<ui_mode, std::string>;

// Turns the page's history into a table whose rows are built when the table asks for them.
// render_history_table picks the full or the filtered list, works out which extra rows surround it
// and installs the callbacks; history_row then sends a table row to the working-directory, commit
// or end-of-list builder. Table rows and model rows differ by one offset: row changes and the
// stored selection are moved up by it, while selection events, the first visible row and menu rows
// are moved back down. User actions change nothing here but are posted as messages to the page.
bool shows_filtered_rows(ui_mode mode) {
    return mode == ui_mode::search || mode == ui_mode::blame;
}

// What one render's rows read: copied where the model may change before the table asks for a row.
struct history_row_source {
    history_table_reads page;
    browse_page_post post;
    // Points at the page's own list instead of a copy, so that list must outlive the table's row
    // callback. history_row checks the index against the list's current size each time a row is
    // asked for.
    const history_rows* history;
    int32_t offset; // 1 when the working-directory row leads, else 0
    // Taken once per render, so the short dates of one table are all measured from the same
    // moment.
    ostrel::packed_time now;
};

std::unique_ptr<control_builder> working_directory_row(const browse_repository_state& repository,
                                                       const browse_working_state& working) {
    // The title goes into the author's place and the summary into the subject's. There is no
    // commit behind this row, hence the null pointer and the blank dates.
    auto row = std::make_unique<commit_summary_builder>(
        nullptr, working_directory_title(repository), "", "", working_directory_summary(repository, working),
        0, working_directory_lanes(static_cast<uint32_t>(repository.merge_heads.size())));
    row->theme_class = "commit_summary_control index";
    row->author_class = "index_action_label";
    row->message_class = "index_files_label";
    return row;
}

std::unique_ptr<control_builder> end_of_list_row(const browse_mode_state& page) {
    auto row = std::make_unique<commit_summary_builder>(nullptr, "", "", "", "", 0, history_row_lanes{});
    // With an empty query and an unfinished filter the row stays blank, since there is no search
    // to report on yet. A finished filter shows the end mark even when the query is empty.
    if (!page.filter_query.empty() || page.filter_complete) {
        const bool done = page.filter_complete;
        row->centre_child = std::make_unique<icon_label_builder>(
            std::make_unique<icon_builder>(done ? "terminator" : "searching", ""),
            std::make_unique<label_builder>(done ? "(End of List)" : "Searching..."));
    }
    return row;
}

std::unique_ptr<control_builder> commit_row(const history_row_source& source, size_t r, bool animate_in) {
    const history_table_reads& page = source.page;
    const browse_location_state& location = page.location();
    const browse_repository_state& repository = page.repository();
    commit_summary* commit = source.history->rows[r];
    // The lanes can be fewer than the rows: with 40 lanes and 50 rows, row 45 gets empty lanes
    // instead of a read past the end.
    const history_row_lanes lanes =
        r < source.history->row_lanes.size() ? source.history->row_lanes[r] : history_row_lanes{};

    // Declared outside the locked block because the texts are copied under the lock and used after
    // it is released. annotations_for below takes the lock again for the tags, so the block must
    // end before that call.
    std::string author;
    std::string subject;
    std::string short_date;
    std::string full_date;
    {
        // The loading thread appends authors and stores subjects under the lock. Details that
        // have not arrived yet leave the author and date blank: the row is built again when the
        // commit's read for the visible rows delivers them.
        const locked_graph graph = page.mode().lock_graph();
        if (commit->has_details()) {
            const auto& authors = graph.authors();
            // An author index past the list, or an author without a name, leaves the author blank.
            if (commit->author < authors.size() && authors[commit->author].name)
                author = authors[commit->author].name;
            const ostrel::packed_time when =
                location.display_author_date ? commit->author_time : commit->committer_time();
            const clock_format clock = location.time_format;
            short_date = format_short_date(when, source.now, clock);
            full_date = format_full_date(when, clock);
        }
        // The subject does not wait for the details, so a row can show its subject while the
        // author and dates are still blank.
        if (commit->subject)
            subject = shown_subject(commit->subject);
    }
    // A commit whose object cannot be read says so in its row instead of passing as an empty one.
    const std::string* failure = page.delivered().commit_read_error(commit->id);
    const bool unreadable = failure || commit->state() == commit_load_state::failed ||
                            commit->details() == commit_details_state::failed;
    // A subject that is already known stays, and then the row's class alone marks the failure. The
    // delivered error text is preferred to the general one.
    if (unreadable && subject.empty())
        subject = failure ? *failure : std::string(unreadable_commit_text);

    auto row = std::make_unique<commit_summary_builder>(commit, std::move(author), std::move(short_date),
                                                        std::move(full_date), std::move(subject),
                                                        shown_file_count(commit->file_count), lanes);
    // Rows are reused for other commits: the class is always given, never left from before.
    row->message_class = unreadable ? "message_label failed_label" : "message_label";
    row->annotations = annotations_for({page, page, page}, commit->id, true, true, true, lanes.node_lane);
    // HEAD is matched by record or by id, so the row is marked even when head_commit does not
    // point to this record. A zero HEAD id is left out, as it names no commit.
    row->highlighted = repository.head_commit == commit ||
                       (!ostrel::object_id_is_zero(repository.head) && repository.head == commit->id);
    row->animate_in = animate_in;
    // Restricted to merges while the history collapses them; other commits get no toggle.
    if (commit->parent_count > 1 && source.history->collapse_merges) {
        row->expandable = true;
        row->collapsed = lanes.all_parents_shown == 0;
        // The wanted state is fixed when the row is built: a collapsed merge posts expand = true
        // and an open one posts false. The row must be built again after the change for the next
        // click to reverse it.
        const bool expand = lanes.all_parents_shown == 0;
        row->toggle = [post = source.post, commit, expand] {
            post(browse_messages::set_merge_expanded{commit, expand});
        };
    }
    return row;
}

std::unique_ptr<control_builder> history_row(const history_row_source& source, uint64_t table_row,
                                             bool animate_in) {
    if (source.offset == 1 && table_row == 0)
        return working_directory_row(source.page, source.page);
    // Cannot wrap below zero, because row 0 has already returned when the offset is 1. With offset
    // 1, table row 5 is model row 4; an index at or past the list's end falls through to the
    // end-of-list row.
    const uint64_t r = table_row - static_cast<uint64_t>(source.offset);
    if (r < source.history->rows.size())
        return commit_row(source, static_cast<size_t>(r), animate_in);
    return end_of_list_row(source.page);
}

// The table's selection in model rows: a selection that starts on the working-directory row is
// the empty one (the commit dialog).
index_set model_selection(const index_set& table_selection, int32_t offset) {
    // With offset 1, [3, 5) becomes [2, 4), while [0, 3) becomes empty: rows 1 and 2 are dropped
    // along with the working-directory row.
    if (table_selection.empty() || table_selection.ranges().front().begin < offset)
        return {};
    return shift_selection(table_selection, -offset);
}

} // namespace

std::unique_ptr<control_builder> render_history_table(history_table_reads page,
                                                      const repo_client_context& context,
                                                      const browse_page_changes& changes,
                                                      const browse_page_post& post) {
    const browse_mode_state& modes = page.mode();
    const browse_history_state& shown = page.history();
    const bool filtered = shows_filtered_rows(modes.mode);
    const history_rows& history = filtered ? shown.filtered_history : shown.history;
    // Merge mode shows the full history too, but without the working-directory row, so its offset
    // is 0.
    const int32_t offset = modes.mode == ui_mode::history ? 1 : 0;
    // The limit leaves room for the extra rows, so that rows + offset below still fits in 32 bits.
    const auto rows = static_cast<int32_t>(std::min<size_t>(history.rows.size(), INT32_MAX - 2));
    // Ten commits make 11 table rows in history mode, 11 in search or blame because of the
    // end-of-list row, and 10 in merge mode.
    const uint64_t table_rows = uint64_t(rows) + uint64_t(offset) + (filtered ? 1u : 0u);

    row_change_list row_changes;
    // The changes must come from the same list as the rows. Their positions move by the offset but
    // their counts do not: a commit inserted at model row 0 in history mode is an insertion at
    // table row 1.
    for (const list_change& c : changes.list(filtered ? change_list::filtered_history : change_list::history))
        row_changes.push_back({int64_t(c.index) + offset, int64_t(c.removed), int64_t(c.inserted), c.kind});

    history_row_source source{page, post, &history, offset, now_packed_time()};
    auto table = std::make_unique<table_builder>(
        table_rows, [source](uint64_t row, bool is_new) { return history_row(source, row, is_new); },
        std::move(row_changes));
    table->theme_class = "commit_table";
    table->row_class = "commit_table_row";
    // Leaves out the end-of-list row but includes the working-directory row. Ten search results
    // make rows 0 to 9 selectable and row 10 not.
    const int32_t selectable_end = rows + offset;
    table->is_selectable_row = [selectable_end](int32_t row) { return row >= 0 && row < selectable_end; };

    // A stored selection wins over the defaults below. An empty one has a meaning of its own in
    // history mode, where it stands for the working-directory row.
    if (!shown.history_selection.empty()) {
        table->selection = shift_selection(shown.history_selection, offset);
    } else if (modes.mode == ui_mode::search) {
        // The first result becomes the selection through the page's update.
        if (rows > 0)
            post(browse_messages::set_history_selection{index_set({{0, 1}})});
    } else if (rows > 0 || modes.mode == ui_mode::history) {
        // Marks the top row without posting anything. In history mode that is the
        // working-directory row, which exists even when there are no commits; in blame and merge
        // modes it is the first commit.
        table->selection = index_set({{0, 1}});
    }

    table->on_selection_changed = [post, offset](int32_t, const index_set& selected) {
        post(browse_messages::set_history_selection{model_selection(selected, offset)});
    };
    timer_scheduler* timers = context.timers;
    // The first row is clamped because table row 0 would otherwise become model row -1 when the
    // working-directory row leads.
    table->on_visible_rows = [post, offset, timers](int32_t first, int32_t last_slot) {
        // Told during the table's layout: the page hears of it from the main queue.
        auto deliver = [post, first = std::max(0, first - offset), last_slot] {
            post(browse_messages::set_visible_history_rows{first, last_slot});
        };
        if (timers)
            timers->set_timeout(deliver, 0);
        else
            px_main_queue.post(deliver);
    };
    table->menus = context.resources;
    table->menu_name = "Commit.velvane-menu";
    const history_menu_reads menu_page = page;
    resource_loader* resources = context.resources;
    table->add_menu_items = [menu_page, offset, resources](int32_t row, menu_item_t& menu,
                                                           memory_arena& arena) {
        // The working-directory row arrives as -1, for which history_context_menu empties the
        // menu.
        history_context_menu(menu_page, row - offset, resources, menu, arena);
    };

    const ui_mode mode = modes.mode;
    // Merge mode shows the full history as the history mode does: the same table.
    const ui_mode table_key = filtered ? modes.mode : ui_mode::history;
    auto keyed = with_key(table_key, std::make_unique<scroll_area_builder>(std::move(table)));
    auto container = std::make_unique<themed_container_builder>(std::move(keyed));
    container->theme_class = "commit_table_container";
    // The full-history modes share one empty key, so a switch between history and merge does not
    // count as a change of key.
    history_table_key key = filtered ? history_table_key{mode, modes.filter_query} : history_table_key{};
    // The comparison looks at the mode alone: two searches with different queries compare equal,
    // while search and blame do not.
    return std::make_unique<lazy_pixel_container_builder<history_table_key>>(
        false, [](const history_table_key& a, const history_table_key& b) { return a.first == b.first; }, 100,
        context.timers, std::move(container), std::move(key));
}

std::unique_ptr<commit_annotations_builder> annotations_for(const annotation_reads& page,
                                                            const ostrel::object_id& commit, bool branches,
                                                            bool tags, bool stash, int32_t lane) {
    std::vector<annotation_branch> locals;
    std::vector<std::string> remotes;
    std::vector<std::string> tag_names;
    bool has_stash = false;
    if (branches) {
        // Stays empty unless HEAD is symbolic and points to a local branch. It is worked out once
        // here and compared with each local branch below to mark the current one.
        const std::string head_branch =
            page.repository.head_ref.symbolic &&
                    ostrel::parse_ref(substring(page.repository.head_ref.target)).kind ==
                        ostrel::ref_kind::local_branch
                ? ostrel::parse_ref(substring(page.repository.head_ref.target)).name.to_string()
                : std::string();
        for (const page_ref* ref : page.refs.shown_branches_at(commit, true))
            locals.push_back({ref->name, page.repository.head_ref.symbolic && ref->name == head_branch});
        for (const page_ref* ref : page.refs.shown_branches_at(commit, false))
            remotes.push_back(ref->name);
        // A detached HEAD has no branch to carry the mark, so it gets a badge of its own among the
        // local ones, marked as current.
        if (!page.repository.head_ref.symbolic && !ostrel::object_id_is_zero(page.repository.head) &&
            page.repository.head == commit)
            locals.push_back({"HEAD", true});
    }
    if (tags && !page.refs.is_ref_prefix_excluded({ostrel::ref_kind::tag, ""})) {
        // The names are copied into strings while the lock is held, because the tag records belong
        // to the graph.
        const locked_graph graph = page.mode.lock_graph();
        for (const tag_record* tag : graph.tags_pointing_at(commit))
            tag_names.push_back(tag->name.to_string());
    }
    // Several stash entries for the same commit still give a single mark.
    if (stash)
        has_stash = std::any_of(page.refs.stashes.begin(), page.refs.stashes.end(),
                                [&](const ostrel::reflog_entry& e) { return e.new_id == commit; });
    return std::make_unique<commit_annotations_builder>(std::move(locals), std::move(remotes),
                                                        std::move(tag_names), has_stash, lane);
}

// What the browse page asks its repository service to load, rebuilt after every update pass.
#include "core/concurrency/clock.h"
#include "core/fs/path.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/tree_entry_path.h"
#include "corvane/browse/subscriptions/escape_query_string.h"
#include "corvane/browse/subscriptions/file_keys.h"

#include <algorithm>
#include <optional>

namespace {

// Wide diffs are subscribed only in part: the selected file, its neighbours and what the user
// touched.
constexpr size_t commit_diff_whole_limit = 400;
constexpr size_t working_section_whole_limit = 1000;
// Rows of a working list below the view whose diffs are loaded before they scroll in.
constexpr size_t rows_loaded_ahead = 16;

bool holds(const std::vector<ostrel::object_id>& ids, const ostrel::object_id& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The selected index, then the next and the previous, those that exist.
template <class F>
void for_selected_and_neighbours(int32_t index, size_t count, F&& f) {
    if (index < 0)
        return;
    for (int64_t i : {int64_t{index}, int64_t{index} + 1, int64_t{index} - 1}) {
        if (i >= 0 && i < static_cast<int64_t>(count))
            f(static_cast<size_t>(i));
    }
}

// A leading "~/" stands for HOME, as git reads it.
std::string commit_template_path(const browse_page& page) {
    std::string value;
    if (page.repository_config)
        page.repository_config->get_string_copy("commit.template", &value);
    if (value.size() >= 2 && value[0] == '~' && value[1] == '/')
        value = home_directory_from_environment() + value.substr(1);
    return path_join(page.working_dir, value);
}

std::optional<history_filter> filter_of(const browse_page& page) {
    // The typed text: the results' own query (filter_query) only changes once they arrive.
    if (page.mode == ui_mode::search)
        return history_filter{page.search_input.text(), page.head};
    if (page.mode == ui_mode::blame) {
        std::string query = "file:\"";
        query += escape_query_string(page.blame.path);
        query += "\" from:";
        query += ostrel::to_hex(page.blame.commit_id);
        return history_filter{std::move(query), page.head};
    }
    return std::nullopt;
}

const commit* find_handle(const browse_page& page, const ostrel::object_id& id) {
    for (const commit_handle& h : page.commits) {
        if (h && h->id == id)
            return h.get();
    }
    return nullptr;
}

void add_commits(const browse_page& page, const ostrel::object_id& selected, repository_subscription& s) {
    if (commit_row_selected(page))
        s.commits.push_back(selected);
    const auto& rows = shown_rows(page);
    for (int64_t i = 0; i <= page.visible_row_extent; ++i) {
        const int64_t row = int64_t{page.first_visible_row} + i;
        if (row < 0 || row >= static_cast<int64_t>(rows.size()))
            continue;
        if (rows[static_cast<size_t>(row)]->id != selected)
            s.commits.push_back(rows[static_cast<size_t>(row)]->id);
    }
    if (const commit* c = find_handle(page, selected)) {
        for (const ostrel::object_id& parent : c->parents) {
            if (!holds(s.commits, parent))
                s.commits.push_back(parent);
        }
        if (c->is_signed)
            s.signatures.push_back(selected);
    }
}

// The selected comparison, and each other loaded commit's with its first parent: that one gives the
// history row its changed-file count and is at hand when the row is selected. A wide one is wanted
// only until its count is known, so that a commit adding a whole tree keeps no entry per file for
// one number.
void add_tree_diffs(const browse_page& page, const ostrel::object_id& selected, const ostrel::object_id& base,
                    repository_subscription& s) {
    if (!ostrel::object_id_is_zero(selected))
        s.tree_diffs.push_back({base, selected});
    const locked_graph graph = page.lock_graph();
    for (const commit_handle& h : page.commits) {
        if (!h)
            continue;
        tree_diff_key key{h->parents.empty() ? ostrel::object_id{} : h->parents.front(), h->id};
        if (key.old_id == base && key.new_id == selected)
            continue;
        if (const commit_summary* node = graph.find_commit(h->id);
            node && node->file_count > static_cast<int32_t>(commit_diff_whole_limit))
            continue;
        s.tree_diffs.push_back(key);
    }
}

const filter_commit_data* search_match_of(const browse_page& page, const ostrel::object_id& id) {
    const locked_graph held = page.lock_graph();
    for (size_t i = 0; i < page.search_matches.size() && i < page.search_match_data.size(); ++i) {
        if (page.search_matches[i] && page.search_matches[i]->id == id)
            return &page.search_match_data[i];
    }
    return nullptr;
}

void add_commit_file_diffs(const browse_page& page, const ostrel::object_id& selected,
                           const ostrel::object_id& base, const file_key_sets& sets,
                           repository_subscription& s) {
    const loaded_tree_diff* diff = nullptr;
    for (const loaded_tree_diff& d : page.tree_diffs) {
        if (d.key.old_id == base && d.key.new_id == selected) {
            diff = &d;
            break;
        }
    }
    if (!diff)
        return;
    const bool searching = page.mode == ui_mode::search || page.mode == ui_mode::blame;
    if (page.mode == ui_mode::blame && (page.details_view == file_selection_target::none() ||
                                        page.details_view.section == section_commit_tree))
        return;
    const std::string prefix = commit_file_key_prefix(selected, base);
    auto add = [&](const ostrel::diff_summary_entry& entry, const std::string& key) {
        s.file_diffs.push_back(commit_file_diff_key(sets, key, entry));
    };
    const auto& entries = diff->entries();
    if (entries.size() <= commit_diff_whole_limit) {
        for (const auto& entry : entries)
            add(entry, commit_file_key(prefix, entry));
    } else {
        for_selected_and_neighbours(page.details_view.index, entries.size(),
                                    [&](size_t i) { add(entries[i], commit_file_key(prefix, entries[i])); });
        for (const auto& entry : entries) {
            std::string key = commit_file_key(prefix, entry);
            if (page.file_expansion.count(key))
                add(entry, key);
        }
        if (searching && diff->matched_entries.size() <= commit_diff_whole_limit) {
            for (const auto& entry : diff->matched_entries) {
                std::string key = commit_file_key(prefix, entry);
                if (!page.file_expansion.count(key))
                    add(entry, key);
            }
        }
    }
    if (page.mode != ui_mode::search)
        return;
    // The file the search matched leads, with its matched lines.
    const filter_commit_data* match = search_match_of(page, selected);
    if (!match || !(match->first_line < match->end_line))
        return;
    for (file_diff_key& key : s.file_diffs) {
        if (key.new_path == match->path) {
            key.range_start = match->first_line;
            key.range_end = match->end_line;
            std::swap(key, s.file_diffs.front());
            break;
        }
    }
}

// The rows of a working list whose diffs are loaded: every row down to the end of the view and as
// many again below it (at least rows_loaded_ahead), so that scrolling down finds them ready; the
// first rows_loaded_ahead until the list has reported, as a list opens at its top. A row above the
// view keeps its diff: without one it would shrink to its loading box and move the rows in view.
size_t loaded_row_end(const browse_page& page, file_section section, size_t count) {
    const file_row_range& shown = page.visible_file_rows[size_t(section)];
    if (shown.end < 0)
        return std::min(count, rows_loaded_ahead);
    const size_t ahead = std::max(rows_loaded_ahead, size_t(std::max(shown.end - shown.first, 0)));
    return std::min(count, size_t(shown.end) + ahead);
}

// The entries of a section up to the limit, those down to and near the view (and the selected file
// with its neighbours); beyond it only around the selected file, when the selection lies in this
// section.
template <class Entry, class Make>
void add_section(const browse_page& page, file_section section, const std::vector<Entry>& entries,
                 Make&& make) {
    if (entries.size() <= working_section_whole_limit) {
        const size_t end = loaded_row_end(page, section, entries.size());
        for (size_t i = 0; i < end; ++i)
            make(entries[i]);
        if (page.details_view.section == section)
            for_selected_and_neighbours(page.details_view.index, entries.size(), [&](size_t i) {
                if (i >= end)
                    make(entries[i]);
            });
    } else if (page.details_view.section == section) {
        for_selected_and_neighbours(page.details_view.index, entries.size(),
                                    [&](size_t i) { make(entries[i]); });
    }
}

void add_working_file_diffs(const browse_page& page, const file_key_sets& sets, repository_subscription& s) {
    add_section(page, section_unmerged, page.unmerged_files, [&](const ostrel::unmerged_file& entry) {
        s.file_diffs.push_back(unmerged_file_diff_key(sets, unmerged_file_key(entry.path), entry));
    });
    add_section(page, section_modified, page.modified_files, [&](const ostrel::working_diff_entry& entry) {
        if (!ostrel::object_id_is_zero(entry.old_id))
            s.file_diffs.push_back(modified_file_diff_key(sets, modified_file_key(entry.path), entry));
    });
    add_section(page, section_staged, page.staged_files, [&](const ostrel::diff_summary_entry& entry) {
        s.file_diffs.push_back(staged_file_diff_key(sets, staged_file_key(entry), entry));
    });
    // Any selection in the untracked section counts, so its rows never wait for a diff nobody
    // asked for.
    const bool untracked_selected = page.details_view.section == section_untracked;
    add_section(page, section_untracked, page.untracked_files, [&](const ostrel::working_diff_entry& entry) {
        if (!ostrel::object_id_is_zero(entry.old_id))
            return;
        std::string key = untracked_file_key(entry.path);
        if (!untracked_selected) {
            auto found = page.file_expansion.find(key);
            if (found == page.file_expansion.end() || found->second)
                return;
        }
        s.file_diffs.push_back(untracked_file_diff_key(sets, key, entry));
    });
}

void add_blame(const browse_page& page, const ostrel::object_id& selected, repository_subscription& s) {
    blame_key key{page.blame.commit_id, selected, page.blame.path};
    std::string blob_path = page.blame.path;
    if (page.blames.size() == 1 && page.blames.front().key == key)
        blob_path = page.blames.front().blame.path;
    s.blames.push_back(std::move(key));
    s.blobs.push_back({std::move(blob_path), selected});
}

void add_trees(const browse_page& page, const ostrel::object_id& selected, repository_subscription& s) {
    if (page.toc_mode || page.details_view.section == section_commit_tree) {
        s.trees.push_back(selected);
        auto found = page.trees.find(selected);
        if (found != page.trees.end())
            if (std::optional<std::string> path =
                    tree_entry_path(found->second.get(), page.details_view.index)) {
                s.blames.push_back({selected, selected, *path});
                s.blobs.push_back({std::move(*path), selected});
            }
    }
    if (!ostrel::object_id_is_zero(page.head) && !holds(s.trees, page.head))
        s.trees.push_back(page.head);
}

// A callback that wraps what it is handed in the record of its kind and posts it.
template <class record, class T>
auto poster(const browse_page_post& post) {
    return [post](T&& payload) { post(record{std::move(payload)}); };
}

void add_callbacks(const browse_page_post& post, repository_subscription& s) {
    namespace m = browse_messages;
    s.on_commits = [post](std::vector<commit_handle>&& commits, std::vector<commit_read_failure>&& failures) {
        post(m::deliver_commits{std::move(commits), std::move(failures)});
    };
    s.on_signatures = poster<m::deliver_signatures, std::vector<signature_delivery>>(post);
    s.on_tree_diffs = poster<m::deliver_tree_diffs, std::vector<tree_diff_delivery>>(post);
    s.on_file_diffs = poster<m::deliver_file_diffs, std::vector<file_diff_delivery>>(post);
    s.on_file_merges = poster<m::deliver_merges, std::vector<file_merge_delivery>>(post);
    s.on_blames = poster<m::deliver_blames, std::vector<blame_delivery>>(post);
    s.on_blobs = poster<m::deliver_blobs, std::vector<blob_delivery>>(post);
    s.on_trees = poster<m::deliver_trees, std::vector<tree_delivery>>(post);
    s.on_snapshot = [post](ostrel::repository_snapshot snapshot, uint32_t changes) {
        post(m::repository_snapshot{std::move(snapshot), changes});
    };
    s.on_graph_loaded = [post](bool rebuilt, bool streamed, std::vector<commit_summary*> commits) {
        post(m::commit_graph_loaded{rebuilt, streamed, std::move(commits), process_uptime_seconds()});
    };
    s.on_graph_idle = [post] { post(m::refresh_upstream_status{}); };
    s.on_filtered = [post](std::string query, bool first, bool complete, std::vector<commit_summary*> commits,
                           std::vector<filter_commit_data> matches) {
        post(m::filtered_graph{std::move(query), first, complete, std::move(commits), std::move(matches)});
    };
    s.on_command_started = [post](uint64_t id, const git_command& command) {
        post(m::command_started{id, command});
    };
    s.on_command_output = [post](uint64_t id, const std::string& text) { post(m::command_output{id, text}); };
    s.on_command_finished = [post](uint64_t id, const operation_result& result) {
        post(m::command_finished{id, result});
    };
    s.on_rescan_error = [post](const std::string& text) { post(m::show_error{text}); };
    s.on_commit_template = [post](const std::string& text) { post(m::commit_template{text}); };
}

} // namespace

repository_subscription browse_page::subscriptions(const browse_page_post& post) const {
    repository_subscription s;
    s.location = {git_dir, working_dir, worktree_from_config};
    s.graph = graph_.get();
    s.commit_template_path = commit_template_path(*this);
    s.filter = filter_of(*this);

    const ostrel::object_id selected = selected_commit(*this);
    const ostrel::object_id base = selected_commit_id(*this);
    add_commits(*this, selected, s);
    add_tree_diffs(*this, selected, base, s);
    s.ignore_whitespace = ignore_diff_white_space;

    const file_key_sets sets{&full_context_files, &load_anyway_files};
    add_commit_file_diffs(*this, selected, base, sets, s);
    if (!commit_row_selected(*this) && mode != ui_mode::search && mode != ui_mode::blame)
        add_working_file_diffs(*this, sets, s);
    if (mode == ui_mode::blame && details_view == file_selection_target::none())
        add_blame(*this, selected, s);
    add_trees(*this, selected, s);
    if (mode == ui_mode::merge) {
        s.file_merges.push_back({merge_tool_file.path, merge_tool_file.base.id, merge_tool_file.ours.id,
                                 merge_tool_file.theirs.id});
    }
    add_callbacks(post, s);
    return s;
}

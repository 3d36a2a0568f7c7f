// The repository window's merge view: labels from HEAD, the merge heads, the rebase head and the
// prepared merge message; the tool and its header with the callbacks that post to the page.
#include "corvane/views/merge/merge_tool_view.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/diff/merge/merge_container.h"
#include "corvane/diff/merge/merge_tool_header.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/graph/shown_subject_text.h"
#include "ostrel/refs/refs.h"

namespace {

// Turns the repository's merge or rebase state into the captions, tool tips and actions of the
// conflict view. The body renderer gathers both sides' labels and subjects, looks up the delivered
// merge of the current file and hands it all to the container's builder. The actions change
// nothing here: they post messages to the page. The header is rendered separately from the page's
// stored merge tool state.
std::string short_id(const ostrel::object_id& id) {
    return ostrel::to_hex(id).substr(0, 8);
}

// A name that parses as another kind, or to an empty short name, is returned in full, so the label
// still identifies the ref.
std::string short_ref_name(const std::string& full) {
    const ostrel::parsed_ref parsed = ostrel::parse_ref(substring(full));
    return parsed.kind == ostrel::ref_kind::other || parsed.name.empty() ? full : parsed.name.to_string();
}

// Searching backwards from position 0 can match only at the start, so the rest of a long text is
// not scanned.
bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The subject of a commit the graph has loaded, copied under the graph's lock; empty otherwise.
std::string graph_subject(const browse_mode_state& page, const ostrel::object_id& id) {
    if (id == ostrel::object_id{})
        return {};
    const locked_graph graph = page.lock_graph();
    const commit_summary* commit = graph.find_commit(id);
    return commit && commit->is_loaded() ? whole_stored_subject(commit->subject) : std::string();
}

// Follows the same order as merge_theirs_label(): one merge head gives its subject, none falls
// back to the rebase head, and several give their full ids, as no single subject would describe
// them.
std::string theirs_subject(const merge_tool_reads& page) {
    const browse_repository_state& repository = page.repository;
    if (repository.merge_heads.size() == 1) {
        // The list of resolved commits can be empty although a merge head is known, so it is
        // tested before its first entry is read.
        const commit_summary* commit =
            repository.merge_head_commits.empty() ? nullptr : repository.merge_head_commits[0];
        return commit && commit->is_loaded() ? whole_stored_subject(commit->subject) : std::string();
    }
    if (repository.merge_heads.empty())
        return graph_subject(page.mode, repository.rebase_head);
    std::string ids;
    for (const ostrel::object_id& id : repository.merge_heads)
        ids += (ids.empty() ? "" : ", ") + ostrel::to_hex(id);
    return ids;
}

// Matches on the path alone, and the first match wins. Null tells the caller that there is no
// merge to show yet.
std::shared_ptr<lexed_merge> delivered_merge(const merge_tool_reads& page) {
    for (const file_merge_delivery& delivery : page.delivered.file_merges)
        if (delivery.first.path == page.mode.merge_tool_file.path)
            return delivery.second;
    return nullptr;
}

} // namespace

// For an id starting 1a2b3c4d and a ref shortened to main this gives "Commit 1a2b3c4d on main"; a
// detached HEAD gives just "Commit 1a2b3c4d".
std::string merge_ours_label(const ostrel::object_id& head, const ostrel::ref_target& head_ref) {
    std::string label = "Commit " + short_id(head);
    if (head_ref.symbolic && !head_ref.target.empty())
        label += " on " + short_ref_name(head_ref.target);
    return label;
}

// The label is first built from ids and refs, which gives a usable result without any message; the
// message can then only replace it with a more telling one.
std::string merge_theirs_label(const std::vector<ostrel::object_id>& merge_heads,
                               const ostrel::ref_target& rebase_ref, const std::string& merge_message) {
    std::string label;
    if (merge_heads.empty()) {
        if (!rebase_ref.target.empty())
            label = short_ref_name(rebase_ref.target);
        else if (rebase_ref.id != ostrel::object_id{})
            label = "Commit " + short_id(rebase_ref.id);
        else
            label = "Theirs";
    } else if (merge_heads.size() == 1) {
        label = "Commit " + short_id(merge_heads[0]);
    } else {
        label = "Commits ";
        for (size_t i = 0; i < merge_heads.size(); ++i)
            label += (i ? ", " : "") + short_id(merge_heads[i]);
    }

    const char* const merge_prefix = "Merge branch '";
    // For "Merge branch 'topic' into dev" the name starts at 14 and the closing quote is at 19,
    // giving "Commit <id> on topic". With several heads the quoted name could not stand for them
    // all, and without a closing quote the plain id label stays.
    if (starts_with(merge_message, merge_prefix) && merge_heads.size() == 1) {
        const size_t from = std::char_traits<char>::length(merge_prefix);
        const size_t quote = merge_message.find('\'', from);
        if (quote != std::string::npos)
            label = "Commit " + short_id(merge_heads[0]) + " on " + merge_message.substr(from, quote - from);
        return label;
    }
    // Reached with the fallback label when neither a merge head nor a rebase ref names the other
    // side, as during a revert.
    if (label == "Theirs" && starts_with(merge_message, "Revert \"")) {
        label = "Revert";
        const std::string reverts = "This reverts commit ";
        const size_t at = merge_message.find(reverts);
        if (at != std::string::npos) {
            const size_t from = at + reverts.size();
            const size_t line_end = merge_message.find('\n', from);
            // Wants a finished line with more than 8 characters after the phrase, so a cut-off id
            // is not shown; otherwise the label stays "Revert". The search began at from, so the
            // subtraction cannot wrap.
            if (line_end != std::string::npos && line_end - from > 8)
                label = "Revert of Commit " + merge_message.substr(from, 8);
        }
    }
    return label;
}

std::string merge_tool_file_path(const std::string& working_dir, const std::string& path) {
    std::string file = working_dir;
    // The empty test comes first because back() needs at least one character. Both "/repo" and
    // "/repo/" with "a/b.txt" give "/repo/a/b.txt".
    if (file.empty() || file.back() != '/')
        file += '/';
    return file + path;
}

std::unique_ptr<control_builder> render_merge_tool_body(const merge_tool_reads& page,
                                                        text_control_environment* environment,
                                                        const browse_page_post& post) {
    const browse_repository_state& repository = page.repository;
    const ostrel::unmerged_file& file = page.mode.merge_tool_file;
    merge_tool_arguments arguments;
    // Without a text environment the merge is withheld even if it was delivered, so the loading
    // indicator shows instead.
    arguments.merge = environment ? delivered_merge(page) : nullptr;
    arguments.newline_normalisation = file.newline_normalisation;
    arguments.eol_style = file.eol_style;
    arguments.left_caption = merge_ours_label(repository.head, repository.head_ref);
    arguments.left_tool_tip = graph_subject(page.mode, repository.head);
    arguments.right_caption =
        merge_theirs_label(repository.merge_heads, repository.rebase_ref, page.message.merge_message);
    arguments.right_tool_tip = theirs_subject(page);
    arguments.save_path = merge_tool_file_path(page.location.working_dir, file.path);
    arguments.environment = environment;
    // The callbacks run after this function has returned, so they hold their own copy of the
    // poster and not the caller's reference.
    const browse_page_post poster = post;
    arguments.on_saved = [poster] { poster(browse_messages::navigate_back{}); };
    // Copied for the same reason: file refers into the page, which may have moved to another file
    // by the time staging is done.
    const std::string path = file.path;
    arguments.on_staged = [poster, path] {
        poster(browse_messages::run_git_command{git_command::add({path})});
    };
    // The tool's status goes to the page as a message; the header is drawn from the page's
    // merge_tool_view, so the two builders need no link to each other.
    arguments.on_status = [poster](const merge_status& status) {
        poster(browse_messages::set_merge_tool_view{status});
    };
    return make_merge_container_builder(std::move(arguments));
}

// Closing from the header posts the same navigate_back message as a completed save, so both ways
// leave the view alike.
std::unique_ptr<control_builder> render_merge_tool_bar(const browse_mode_state& page,
                                                       text_control_environment* environment,
                                                       timer_scheduler* timers,
                                                       const browse_page_post& post) {
    const browse_page_post poster = post;
    return create_merge_tool_header_builder(
        page.merge_tool_file.path, page.merge_tool_view, environment, timers,
        [poster] { poster(browse_messages::navigate_back{}); }, true);
}

// Building the blame popup's HTML.
#include "corvane/diff/blame/blame_popup_text.h"
#include "corvane/operations/graph/shown_subject_text.h"

#include "corvane/operations/graph/commit_summary.h"
#include "ui/html/dom/html_escape.h"

// Picks one of three first lines for the popup, then adds the date, author and subject. A line
// from another commit links to that commit; a line the blamed commit moved links to its old place,
// in the first parent when that is known; otherwise there is no link. A node that is absent or not
// loaded still yields a popup, with the missing texts left blank.
blame_popup_text make_blame_popup(const blame_line& entry, const ostrel::object_id& blamed,
                                  clock_format clock, ostrel::packed_time now) {
    blame_popup_text out;
    const commit_summary* node = entry.commit;
    const ostrel::object_id id = node ? node->id : ostrel::object_id{};
    const bool loaded = node && node->is_loaded();
    std::string first;
    if (id != blamed) {
        first = "<a href=\".\">" + ostrel::to_hex(id) + "</a>";
        out.has_link = true;
        // The empty path keeps the link on the same file.
        out.link = {id, std::string(), entry.line_in_commit};
    } else if (!entry.origin_path.empty()) {
        // origin_line is 0-based: 41 is shown as 42, while the link below keeps 41.
        first = "Moved from <a href=\"o\">" + html_escape(substring(entry.origin_path)) + ":" +
                std::to_string(entry.origin_line + 1) + "</a> in " + ostrel::to_short_hex(blamed);
        const commit_summary* parent = loaded && node->parent_count > 0 ? node->parent(0) : nullptr;
        out.has_link = true;
        // Without a loaded parent the link falls back to the blamed commit itself.
        out.link = {parent ? parent->id : id, entry.origin_path, entry.origin_line};
    } else {
        first = "Added in this commit";
    }
    const std::string date =
        node && node->has_details() ? format_age_and_date(node->committer_time(), clock, now) : std::string();
    const std::string subject = loaded ? whole_stored_subject(node->subject) : std::string();
    out.html = "<style>html { background-color: var(--bg); color: var(--fg); } a { color: var(--link-fg); }"
               "</style>" +
               first + "<br>" + html_escape(substring(date)) + "<br>" +
               html_escape(substring(entry.author_name)) + " &lt;" +
               html_escape(substring(entry.author_email)) + "&gt;<br>" + html_escape(substring(subject));
    return out;
}

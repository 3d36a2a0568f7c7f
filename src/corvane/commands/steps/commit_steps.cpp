// The commit step.
#include "corvane/commands/steps/commit_steps.h"
#include "corvane/operations/graph/shown_subject_text.h"

#include "corvane/browse/model/browse_page.h"

// Offers the loaded commits of the history and checks a typed id against the graph. Each row's
// text is the id, a tab and the subject, and item_value cuts it at that tab again, so the two must
// change together. Typed text passes through typed_value, and is_valid accepts it only if it names
// a single commit.
int32_t partial_commit_id_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    // The rows' nodes are read under the graph's lock, as the loader fills them on its thread.
    const locked_graph held = page_->mode().lock_graph();
    for (const commit_summary* row : page_->history().history.rows) {
        if (!row || !row->is_loaded())
            continue;
        std::string text = ostrel::to_hex(row->id);
        if (const std::string subject = whole_stored_subject(row->subject); !subject.empty())
            text += "\t" + subject;
        out.items.push_back({std::move(text), {}});
    }
    return 1;
}

bool is_commit_id_text(const std::string& text) {
    if (text.empty() || text.size() > 40)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string commit_not_found_text(const std::string& text) {
    return "Cannot find a commit matching \"" + text + "\"";
}

bool partial_commit_id_input_handler::is_valid(const value& entry) {
    if (!entry.is_string())
        return false;
    const std::string& text = entry.string_value();
    bool unique = false;
    if (is_commit_id_text(text)) {
        commit_summary* found = nullptr;
        // The temporary lock lasts until the end of this statement, so the whole lookup runs under
        // it. Any result but found, an ambiguous prefix included, is a refusal.
        unique =
            page_->mode().lock_graph().find_commit_by_prefix(substring(text), &found) == prefix_match::found;
    }
    if (!unique && report_refusal)
        report_refusal(commit_not_found_text(text));
    return unique;
}

value partial_commit_id_input_handler::typed_value(const std::string& text, bool rows_shown) {
    if (text.empty())
        return value();
    // While rows are shown, "fix" gives null but "fa1" is kept, being hexadecimal.
    if (is_commit_id_text(text) || !rows_shown)
        return value(text);
    return value();
}

value partial_commit_id_input_handler::item_value(int32_t, const std::string& text) {
    // Without a subject there is no tab, and substr keeps the whole text.
    return value(text.substr(0, text.find('\t')));
}

// The search, filter, blame, tree and file history commands.
#include "corvane/commands/view/view_commands.h"

#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/browse_page/merge_tool_guard.h"
#include "ostrel/objects/file_tree.h"
#include "ui/controls/tree/control.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace {

namespace m = browse_messages;

// A decimal line number counted from 1 as the 0-based index the page takes; 0 and 1 both give 0.
int64_t line_index_of(const value& args, const context_variable_map& context) {
    return std::max<int64_t>(0, int64_t(expanded_decimal(args, context, "line")) - 1);
}

} // namespace

// The whole class text must be equal, so a control with one extra class doesn't match. Controls
// without class text are passed over, and a null c gives false.
bool focus_chain_has_class(control* c, const char* class_text) {
    for (; c; c = c->focused_child())
        if (c->class_text() && std::strcmp(c->class_text(), class_text) == 0)
            return true;
    return false;
}

int32_t select_file_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    // Set before the early return, so the step has its caption even while the tree is not loaded
    // and there are no rows.
    out.caption = "Select File";
    const auto found = page_->delivered().trees.find(page_->repository().head);
    if (found == page_->delivered().trees.end() || !found->second)
        return 1;
    const std::vector<ostrel::file_tree_node>& nodes = found->second->nodes;
    inline_buffer path;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Folders have nodes below them; a file has none.
        if (nodes[i].descendants != 0)
            continue;
        // One buffer serves all the rows. It is emptied before each path, and the row takes its
        // own string, so reuse leaves earlier rows intact.
        path.resize(0);
        ostrel::file_tree_path(nodes, static_cast<int32_t>(i), path);
        out.items.push_back({path.view().to_string(), {}});
    }
    return 1;
}

void search_command::run(const value& args, const context_variable_map& context) {
    post(m::search{expanded_text(args, context, "query"), true});
}

// The messages are posted in the order tab, toggle, focus, highlight. A hidden filter gets toggle,
// focus and highlight; a shown one without the focus gets focus and highlight; a shown one with
// the focus gets toggle and focus. The tab message comes before any of these when needs_tab says
// so.
void toggle_filter_command::run(const value&) {
    if (needs_tab())
        post(show_tab());
    const bool focused = focus_chain_has_class(owner_, filter_class());
    // A filter that is shown but lacks the focus is the one case without a toggle, since toggling
    // would close what the user is trying to reach.
    if (focused || !filter_visible())
        post(toggle());
    post(focus());
    if (!focused)
        post(m::focus_highlight{});
}

bool toggle_refs_filter_command::needs_tab() const {
    // A hidden side bar always needs the message. In a visible one, locations shown as a column
    // are already in view, whichever tab is selected.
    return !page_->layout().side_bar_visible ||
           (page_->layout().side_bar_tab != side_bar_tab_kind::locations &&
            !page_->layout().locations_as_column);
}

browse_page_message toggle_refs_filter_command::show_tab() const {
    return m::show_locations{};
}

const char* toggle_refs_filter_command::filter_class() const {
    // Must equal the class text of the filter's control to the letter, including the order of the
    // words. If the two differ, the filter never counts as focused, and the command no longer
    // closes it.
    return "skyline_text_control filter_input locations_filter";
}

bool toggle_refs_filter_command::filter_visible() const {
    return page_->refs().refs_filter_visible;
}

browse_page_message toggle_refs_filter_command::toggle() const {
    return m::toggle_refs_filter{};
}

browse_page_message toggle_refs_filter_command::focus() const {
    return m::focus_refs_filter{};
}

bool toggle_files_filter_command::needs_tab() const {
    return !page_->layout().table_of_contents_visible();
}

browse_page_message toggle_files_filter_command::show_tab() const {
    return m::show_table_of_contents{};
}

const char* toggle_files_filter_command::filter_class() const {
    return "skyline_text_control filter_input table_of_contents_filter";
}

bool toggle_files_filter_command::filter_visible() const {
    return page_->working().table_of_contents.filter_visible;
}

browse_page_message toggle_files_filter_command::toggle() const {
    return m::toggle_files_filter{};
}

browse_page_message toggle_files_filter_command::focus() const {
    return m::focus_files_filter{};
}

void blame_command::run(const value& args, const context_variable_map& context) {
    std::string path;
    // Without a file there is nothing to blame.
    if (!find_expanded_string(args, context, "path", path) || path.empty())
        return;
    // The message is handed over rather than posted here, because leaving the merge tool may need
    // the user's consent first.
    confirm_leave_merge_tool(*page_, post_, m::blame_file{std::move(path), line_index_of(args, context)});
}

std::unique_ptr<command_input_handler> blame_command::input_in_context(const value& args,
                                                                       const context_variable_map& context) {
    std::string path;
    if (find_expanded_string(args, context, "path", path))
        return nullptr;
    return std::make_unique<select_file_input_handler>(page_, "path");
}

void view_tree_command::run(const value&) {
    post(m::view_tree{});
}

bool view_tree_command::is_enabled(const value&) const {
    // Without a context there is no commit to show, so the command can be enabled only through
    // is_enabled_in_context.
    return false;
}

bool view_tree_command::is_enabled_in_context(const value&, const context_variable_map& context) const {
    const auto found = context.find("commit");
    if (found == context.end())
        return false;
    const std::string& text = found->second;
    // Only a full id of 40 hex digits will do; a shortened one leaves the command disabled. The
    // cast is needed because isxdigit is undefined for negative char values. This check also
    // ensures that object_id_from_hex gets nothing but hex digits.
    if (text.size() != 40 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return false;
    // Forty zeros pass the check above but name no commit.
    return !ostrel::object_id_is_zero(ostrel::object_id_from_hex(text.data(), text.data() + text.size()));
}

std::string file_history_query(const std::string& path) {
    // The quotes keep a path with spaces in one piece: "src/a b.c" becomes file:"src/a b.c".
    return "file:\"" + path + "\"";
}

void file_history_command::run(const value& args, const context_variable_map& context) {
    std::string path;
    if (!find_expanded_string(args, context, "path", path) || path.empty())
        return;
    confirm_leave_merge_tool(*page_, post_, m::search{file_history_query(path), true});
}

std::unique_ptr<command_input_handler>
file_history_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string path;
    if (find_expanded_string(args, context, "path", path))
        return nullptr;
    return std::make_unique<select_file_input_handler>(page_, "path");
}

// The page context: the page's per-file choices as functions over the page.
#include "corvane/page_render/frame/browse_page_context.h"

#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/frame/page_render_call.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"

// Gathers the page's state into one record for the sections to read, and supplies the settings and
// menu resources they need. Plain strings are copied, while diffs, image styles and changes are
// kept as pointers, so their owners must outlive the record and its copies. The per-file functions
// hold a pointer to the file view and look up their answer when called, so they see later choices
// without a new record. A separate step can wrap the collapse function to change its default.
browse_page_context make_browse_page_context(page_context_reads page, const repo_client_context& context,
                                             const browse_page_changes& changes, const browse_page_post& post,
                                             file_diff_style diff_style) {
    browse_page_context made;
    const browse_location_state& location = page.location();
    made.working_dir = location.working_dir;
    made.user_name = location.user_name;
    made.user_email = location.user_email;
    made.file_diffs = &page.delivered().file_diffs;
    made.selected_file = page.history().details_view;
    made.diff_style = diff_style;
    const browse_file_view_state* files = &page.file_view();
    made.is_file_collapsed = [files](const std::string& key, bool collapsed_by_default) {
        auto found = files->file_expansion.find(key);
        return found == files->file_expansion.end() ? collapsed_by_default : found->second;
    };
    made.has_full_context = [files](const std::string& key) {
        return files->full_context_files.contains(key);
    };
    made.diff_size_limit = [files](const std::string& key, const std::string& name) {
        return static_cast<int32_t>(
            file_size_limit(files->load_anyway_files, substring(key), substring(name)));
    };
    made.load_large_diff = [post](const std::string& key) { post(browse_messages::expand_directory{key}); };
    made.image_diff_table = &files->image_diff_state;
    made.timers = context.timers;
    made.environment = context.text_environment;
    made.changes = &changes;
    made.post = post;
    return made;
}

SP<settings> load_page_preferences(const repo_client_context& client) {
    // The environment is tested before its settings files; null is returned if either is missing,
    // so callers must allow for that.
    if (!client.text_environment || !client.text_environment->settings_files)
        return nullptr;
    return client.text_environment->settings_files->load("Preferences.velvane-settings");
}

resource_loader* page_menu_loader(const repo_client_context& client) {
    return client.text_environment ? client.text_environment->resources : nullptr;
}

browse_page_context with_collapsed_default(browse_page_context context, uint64_t file_count,
                                           uint64_t many_files) {
    // The limit itself does not trigger the change: with many_files 20, 20 files keep their
    // defaults and 21 start collapsed.
    if (file_count > many_files) {
        // The earlier function is moved out first, so the wrapper calls it and not itself. It
        // still looks for the user's choice before the default, so a file opened by hand stays
        // open.
        auto inner = std::move(context.is_file_collapsed);
        context.is_file_collapsed = [inner](const std::string& key, bool) { return inner(key, true); };
    }
    return context;
}

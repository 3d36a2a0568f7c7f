// The welcome page's builder tree: the dialog's sections and the backdrop behind them.
#include "core/json/json_value.h"
#include "corvane/browse/records/browse_page_changes.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/empty_builder.h"
#include "corvane/client/pages/welcome/row_container.h"
#include "corvane/client/pages/welcome/welcome_page.h"
#include "corvane/client/pages/welcome/welcome_page_control.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include <algorithm>

namespace {

// How many recent repositories the page lists before "View More…".
constexpr size_t shown_recent_count = 3;

std::unique_ptr<control_builder> themed_label(std::string text, const char* theme_class) {
    auto label = std::make_unique<label_builder>(std::move(text));
    label->theme_class = theme_class;
    return label;
}

std::unique_ptr<control_builder> post_button(const char* text, const welcome_post& post,
                                             welcome_page_message message) {
    // The closure owns copies of post and message, since a click comes after this call has
    // returned. It posts a fresh copy of the message, so the button can be clicked again with the
    // same result.
    return std::make_unique<button_builder>(text, [post, message] { post(welcome_page_message(message)); });
}

// The row's content centred in a column, as the button's content.
std::unique_ptr<control_builder> recent_button(std::unique_ptr<control_builder> row, const char* theme_class,
                                               std::function<void()> on_click) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->add_centred(std::move(row));
    auto button = std::make_unique<button_builder>(std::move(column), std::move(on_click));
    button->theme_class = theme_class;
    return button;
}

std::unique_ptr<control_builder> render_recent_section(const std::vector<value>& recent,
                                                       const welcome_post& post) {
    auto list = std::make_unique<linear_container_builder>(linear_container_control::column);
    // The limit counts entries looked at, not rows made: an entry skipped below still uses one of
    // the three places. With five entries of which the second has no path, the list shows two rows
    // and then the button for more.
    for (size_t i = 0; i < std::min(recent.size(), shown_recent_count); ++i) {
        const value& entry = recent[i];
        // Entries are loosely typed values from the saved state, so the shape is checked before
        // members() and string_value() are used; an entry of another shape is passed over without
        // ending the loop.
        if (!entry.is_object())
            continue;
        const auto path = entry.members().find("path");
        if (path == entry.members().end() || !path->second.is_string())
            continue;
        list->add(render_recent_repository(substring(path->second.string_value()), post));
    }
    // This tests the length of the stored list, skipped entries included: three entries give no
    // button, four give one.
    if (recent.size() > shown_recent_count)
        list->add(render_more_recent_repositories(post));
    auto section = std::make_unique<linear_container_builder>(linear_container_control::column);
    section->add(themed_label("Recent Repositories", "subtitle_label_control"));
    section->add(std::move(list));
    return section;
}

} // namespace

std::unique_ptr<control_builder> render_recent_repository(substring path, const welcome_post& post) {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = "recent_repository_row";
    row->add_centred(std::make_unique<icon_builder>("icon_folder", std::string()));
    // Paths are kept in the POSIX form the system itself writes: shown as they are stored.
    row->add_centred(std::make_unique<label_builder>(path.to_string()));
    // The handler keeps its own string, because it runs after this call and must not depend on
    // what the substring refers to. The string is copied into a new message at each click, so it
    // stays intact for the next one.
    return recent_button(std::move(row), "recent_repository_button", [post, stored = path.to_string()] {
        post(welcome_messages::open_recent_repository{stored});
    });
}

std::unique_ptr<control_builder> render_more_recent_repositories(const welcome_post& post) {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = "recent_repository_row";
    row->add_centred(std::make_unique<label_builder>("View More\u2026"));
    // Two class names in one string: the one the repository rows' buttons carry, and a second that
    // tells this button apart from them.
    return recent_button(std::move(row), "recent_repository_button more_recent_repositories",
                         [post] { post(welcome_messages::more_recent_repositories{}); });
}

std::unique_ptr<control_builder> render_welcome_content(const std::vector<value>& recent,
                                                        std::unique_ptr<control_builder> clone_form,
                                                        const welcome_post& post) {
    auto title = std::make_unique<linear_container_builder>(linear_container_control::column);
    title->add_centred(themed_label("Corvane", "title_label_control"));

    auto buttons = std::make_unique<linear_container_builder>(linear_container_control::row);
    buttons->theme_class = "open_new_repository_buttons_container";
    buttons->add_expanding(post_button("Open Repository", post, welcome_messages::open_repository{}));
    buttons->add_expanding(post_button("New Repository", post, welcome_messages::new_repository{}));
    auto local = std::make_unique<row_container_builder>(0);
    local->add(themed_label("Local Repositories", "subtitle_label_control"));
    local->add(std::move(buttons));

    auto contents = std::make_unique<linear_container_builder>(linear_container_control::column);
    contents->theme_class = "welcome_overlay_contents";
    contents->add_centred(std::move(title));
    contents->add(std::move(local));
    // Without recent repositories the whole section is left out, its heading included, which also
    // moves the clone form up by one place.
    if (!recent.empty())
        contents->add(render_recent_section(recent, post));
    // Taken just before the clone form is added, the child count is the index the form will get: 2
    // after the title and local sections, 3 when the recent section is there too. Anything added
    // between this line and the next would make the index point at the wrong child.
    contents->focus_index = static_cast<int32_t>(contents->children.size());
    // An empty builder takes the place of a null form, so focus_index still names an existing
    // child.
    contents->add(clone_form ? std::move(clone_form) : std::make_unique<empty_builder>());

    auto dialog = std::make_unique<themed_container_builder>(std::move(contents));
    dialog->theme_class = "dialog";
    return dialog;
}

std::unique_ptr<control_builder> welcome_page::render(const repo_client_context& context,
                                                      const repo_client_changes&,
                                                      const page_posts& posts) const {
    // The buttons call post without testing it, and calling an empty std::function throws. A page
    // rendered without a welcome post therefore gets one that drops its messages.
    const welcome_post post = posts.welcome ? posts.welcome : welcome_post([](welcome_page_message&&) {});
    // The clone form gets a blank change record and a post that wraps its messages in the welcome
    // page's own, so they come back through welcome_page::update.
    std::unique_ptr<control_builder> content = render_welcome_content(
        recent(), clone_.render(context, clone_page_changes{}, clone_post(posts)), post);
    std::unique_ptr<control_builder> backdrop;
    if (context.render_browse_page) {
        // Static, so the reference handed to the renderer stays valid after this function returns.
        static const browse_page_changes no_changes;
        // The backdrop is for show: whatever its controls post is dropped here, and the browse
        // page behind it never receives it.
        backdrop = context.render_browse_page(*browse_, context, no_changes, [](browse_page_message&&) {});
    }
    // Covers both a context without a browse renderer and a renderer that returned null, so the
    // page builder is given a backdrop in either case.
    if (!backdrop)
        backdrop = std::make_unique<empty_builder>();
    return std::make_unique<welcome_page_builder>(std::move(backdrop), std::move(content));
}

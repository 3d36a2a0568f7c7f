// The tool bar's buttons and banners, each acting by posting a page message.
#include "corvane/page_render/toolbar/tool_bar.h"

#include "corvane/client/messages/repo_client_context.h"
#include "corvane/commands/browse_page/page_queries.h"
#include "corvane/page_render/frame/page_builders.h"
#include "corvane/page_render/toolbar/info_area.h"
#include "text/builders/fields/history_input_builders.h"
#include "text/builders/fields/text_builder.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/basic_container_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/layout/group_layout.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/controls/containers/linear_container_control.h"

namespace {

// Builds the tool bar as a column: a row of buttons around the information area, then the diverged
// banner and the search bar when the page asks for them. render_tool_bar reads the page state and
// calls one helper for each larger piece. The small helpers before them wrap a page message, a
// palette command or a git command in a click callback, and each such callback ends in post, so
// nothing here changes the page directly. The callbacks hold copies of the data they send and do
// not read the page again. Where a remote or the user's identity is missing, the buttons ask for
// it instead of running git.
template <class message>
std::function<void()> posting(const browse_page_post& post, message m) {
    return [post, m] { post(message(m)); };
}

// Only the pointer to the command name is captured, so it must be a string literal or otherwise
// outlive the button. The arguments are copied and default to an empty object.
std::function<void()> palette(const browse_page_post& post, const char* command,
                              value arguments = value::make_object()) {
    return [post, command, arguments] {
        post(browse_messages::show_command_palette{command, arguments, {}});
    };
}

// The closure keeps its own copy of the command and copies it into each message, so the button can
// be pressed repeatedly.
std::function<void()> run(const browse_page_post& post, git_command command) {
    return [post, command] { post(browse_messages::run_git_command{command}); };
}

// A press runs on_click; command_name is only stored on the button, and callers pass null where
// they have no name to give.
std::unique_ptr<icon_button_builder> icon_button(const char* icon, std::string tool_tip,
                                                 const char* command_name, std::function<void()> on_click) {
    auto button = std::make_unique<icon_button_builder>(icon, std::move(on_click));
    button->tool_tip = std::move(tool_tip);
    button->command_name = command_name;
    return button;
}

std::unique_ptr<control_builder> split(std::unique_ptr<basic_control_builder> main,
                                       std::unique_ptr<basic_control_builder> side) {
    return std::make_unique<split_button_builder>(std::move(main), std::move(side));
}

std::unique_ptr<control_builder> side_bar_button(const repo_client_context& client,
                                                 const browse_page_post& post) {
    auto toggle = icon_button("icon_side_bar", "Toggle Side Bar", "toggle_side_bar",
                              posting(post, browse_messages::toggle_side_bar{}));
    // The entries of this menu come from the named menu file through page_menu_loader, so they are
    // changed there and not here.
    auto layout = std::make_unique<dropdown_menu_icon_button_builder>(
        page_menu_loader(client), "icon_options_dropdown", "Layout Options",
        "Side Bar Layout Options.velvane-menu", nullptr);
    return split(std::move(toggle), std::move(layout));
}

std::unique_ptr<control_builder> stash_button(const browse_location_state& page,
                                              const browse_page_post& post) {
    // The two are tested differently: the name must be non-empty, while the email only has to be
    // present, so an empty email that was set still counts.
    const bool identity = !page.user_name.empty() && page.user_email.has_value();
    // Until the identity is known both halves open the user editor, as git stores a stash as
    // commits, which carry a name and an email. With an identity the main half runs the stash and
    // the side half opens its options.
    std::function<void()> stash = posting(post, browse_messages::edit_git_user{true});
    std::function<void()> options = stash;
    if (identity) {
        stash = run(post, git_command{stash_payload{}});
        options = palette(post, "stash");
    }
    auto main = icon_button("icon_stash", "Stash\nRuns \"git stash\"", "stash", std::move(stash));
    auto side = icon_button("icon_options_dropdown", "Stash Options", nullptr, std::move(options));
    return split(std::move(main), std::move(side));
}

std::unique_ptr<icon_button_builder> pop_stash_button(const browse_page_post& post) {
    return icon_button("icon_pop_stash", "Pop Stash\nRuns \"git stash pop\"", "pop_stash",
                       run(post, git_command{pop_stash_payload{}}));
}

std::unique_ptr<control_builder> pull_button(const browse_repository_state& repository,
                                             const browse_refs_state& refs, const browse_page_post& post) {
    // A HEAD that is not symbolic is detached: there is no branch to pull into, so the button
    // offers a plain fetch.
    const bool on_branch = repository.head_ref.symbolic;
    std::unique_ptr<icon_button_builder> main;
    std::unique_ptr<icon_button_builder> side;
    const char* options_tip = on_branch ? "Pull Options" : "Fetch Options";
    // Tested before the branch, since neither pull nor fetch has a source without a remote; both
    // halves then lead to adding one.
    if (refs.remotes.empty()) {
        main = icon_button("icon_pull", "Add a Remote", nullptr, palette(post, "add_remote"));
        side = icon_button("icon_options_dropdown", options_tip, nullptr, palette(post, "add_remote"));
    } else if (on_branch) {
        // Runs at once, and fast-forward only, so a press never creates a merge commit. The side
        // half opens the palette on the same action instead.
        main = icon_button("icon_pull", "Pull\nRuns \"git pull --ff-only\"", "pull",
                           run(post, git_command::fetch(fetch_mode::pull_ff_only, std::string())));
        side = icon_button("icon_options_dropdown", options_tip, nullptr, palette(post, "pull"));
    } else {
        main = icon_button("icon_pull", "Fetch\nRuns \"git fetch\"", nullptr,
                           run(post, git_command::fetch(fetch_mode::fetch, std::string())));
        side = icon_button("icon_options_dropdown", options_tip, nullptr, palette(post, "fetch"));
    }
    side->command_name = "show_command_palette {\"command\": \"pull\"}";
    return split(std::move(main), std::move(side));
}

// Gives {"prompt": true}. With a remote present, this object is the only difference between what
// the two halves of the push button send.
value prompt_arguments() {
    value::object members;
    members["prompt"] = value(true);
    return value(std::move(members));
}

std::unique_ptr<control_builder> push_button(const push_reads& page, const browse_page_post& post) {
    std::unique_ptr<icon_button_builder> main;
    std::unique_ptr<icon_button_builder> side;
    if (page.refs.remotes.empty()) {
        main = icon_button("icon_push", "Add a Remote", nullptr, palette(post, "add_remote"));
        side = icon_button("icon_options_dropdown", "Push Options", nullptr, palette(post, "add_remote"));
    } else {
        // Unlike pull, the main half also goes through the palette instead of running git itself;
        // the tool tip from push_tool_tip tells what will run or that details are needed.
        main = icon_button("icon_push", push_tool_tip(page), "show_command_palette {\"command\": \"push\"}",
                           palette(post, "push"));
        side = icon_button("icon_options_dropdown", "Push Options", nullptr,
                           palette(post, "push", prompt_arguments()));
    }
    side->command_name = "show_command_palette {\"args\": {\"prompt\": true}, \"command\": \"push\"}";
    return split(std::move(main), std::move(side));
}

// Finds the commit of a remote branch by exact name, so the caller must spell it as
// remote_branches does. A name that is not listed gives a default-constructed id.
ostrel::object_id remote_tracking_id(const browse_refs_state& page, const std::string& name) {
    for (const page_ref& ref : page.remote_branches)
        if (ref.name == name)
            return ref.id;
    return {};
}

std::unique_ptr<control_builder> diverged_banner(const browse_repository_state& repository,
                                                 const browse_refs_state& refs,
                                                 const browse_page_post& post) {
    const std::string branch = ostrel::parse_ref(substring(repository.head_ref.target)).name.to_string();
    const std::string& upstream = refs.upstream_status.upstream;
    auto buttons = std::make_unique<linear_container_builder>(linear_container_control::row);
    buttons->theme_class = "diverged_button_container";

    // Captured by value: upstream is a reference into the page state here, but the callback gets
    // its own string.
    auto merge = std::make_unique<button_builder>("Merge", [post, upstream] {
        // The banner is built only while it is visible, so the toggle acts as "hide". It is posted
        // before the merge helper is asked for.
        post(browse_messages::toggle_diverged_banner{});
        post(browse_messages::show_merge_helper{merge_target_record{true, upstream, {}}});
    });
    merge->tool_tip = "Merge " + branch + " and " + upstream + "\nRuns \"git merge " + upstream + "\"";
    buttons->add(std::move(merge));

    // Starts without a confirmation, unlike Hard Reset, and posts no toggle of the banner.
    auto rebase =
        std::make_unique<button_builder>("Rebase", run(post, git_command{rebase_payload{upstream, true}}));
    rebase->tool_tip =
        "Rebase " + branch + " onto " + upstream + "\nRuns \"git rebase " + upstream + " --autostash\"";
    buttons->add(std::move(rebase));

    // The target is looked up while rendering, so the command holds a commit id and not the branch
    // name. If the remote branch moves before the user confirms, the reset still goes to the
    // commit known at this render.
    git_command reset{reset_payload{remote_tracking_id(refs, upstream), reset_mode::hard}};
    // The press only asks for confirmation; the finished command travels inside the message, ready
    // to run once confirmed.
    auto hard_reset = std::make_unique<button_builder>("Hard Reset", [post, reset] {
        post(browse_messages::confirm_git_command{"This will do a hard reset, discarding any local changes "
                                                  "and any commits not referenced by another "
                                                  "branch.\n\nAre you sure you want to continue?",
                                                  "Confirm Hard Reset", "Hard Reset", reset});
    });
    hard_reset->tool_tip =
        "Hard reset " + branch + " to " + upstream + "\nRuns \"git reset --hard " + upstream + "\"";
    buttons->add(std::move(hard_reset));

    auto hide =
        std::make_unique<button_builder>("Hide", posting(post, browse_messages::toggle_diverged_banner{}));
    hide->tool_tip = "Hide this banner";
    buttons->add(std::move(hide));

    // Two wrappers with separate jobs: the column centres the row of buttons, and the outer
    // container carries the banner's theme class.
    auto centring = std::make_unique<linear_container_builder>(linear_container_control::column);
    centring->add_centred(std::move(buttons));
    auto themed = std::make_unique<themed_container_builder>(std::move(centring));
    themed->theme_class = "diverged_container";
    return themed;
}

// A text field needs the tab's text services; a tab without them (a test's) leaves the cell empty.
std::unique_ptr<control_builder> search_input_field(const browse_mode_state& page,
                                                    const repo_client_context& client,
                                                    const history_input_send& send) {
    if (!client.text_environment)
        return std::make_unique<noop_builder>();
    return render_input(
        page.search_input, client.text_environment,
        [](text_builder& field) {
            field.multi_line = false;
            field.set_placeholder(
                "e.g., author:\"mvoss\" and (\"compile fix\" or \"bug fix\") and path:*.cc");
            field.settings_file = "Search Widget.velvane-settings";
        },
        send);
}

std::unique_ptr<control_builder> search_bar(const browse_mode_state& page, const repo_client_context& client,
                                            const browse_page_post& post) {
    // Shared by the text field and the history dropdown, so messages from both reach the page as
    // search_input.
    const history_input_send send = [post](history_input_message m) {
        post(browse_messages::search_input{std::move(m)});
    };
    const bool with_history = page.search_input.entries().size() > 0;
    // The column count must match what is added below: the field and the close button, plus the
    // dropdown when there are earlier searches.
    auto grid = std::make_unique<grid_container_builder>(1, with_history ? 3 : 2);
    grid->column_spacing = 4;
    grid->row_spacing = 4;
    grid->horizontal_margin = 0;
    grid->vertical_margin = 0;
    grid->row_weights[0] = 1;
    // The field's column is the only one given a weight here, so it takes the spare width and the
    // buttons do not.
    grid->column_weights[0] = 1;

    grid->add(search_input_field(page, client, send), 0, 0, 5);

    // Next free column after the field. With history the dropdown takes 1 and the close button 2;
    // without it the close button takes 1.
    int32_t column = 1;
    if (with_history) {
        auto dropdown = render_history_dropdown(page.search_input, send);
        dropdown->theme_class = "button_control icon_button search_history_dropdown";
        dropdown->tool_tip = "Use previous search query";
        grid->add(std::move(dropdown), 0, column++, 5);
    }
    auto close =
        icon_button("icon_cancel", "Close", nullptr, posting(post, browse_messages::toggle_search{}));
    // The assignment replaces the whole class string, so the general button classes are listed
    // again beside the specific one.
    close->theme_class = "button_control icon_button search_close";
    grid->add(std::move(close), 0, column, 5);

    auto text_frame = std::make_unique<themed_container_builder>(std::move(grid));
    text_frame->theme_class = "search_text_control";
    auto dialog = std::make_unique<themed_container_builder>(std::move(text_frame));
    dialog->theme_class = "search_dialog";
    return dialog;
}

} // namespace

std::string push_tool_tip(const push_reads& page) {
    // Empty on a detached HEAD, which leads to the palette text below.
    const std::string branch =
        page.repository.head_ref.symbolic
            ? ostrel::parse_ref(substring(page.repository.head_ref.target)).name.to_string()
            : std::string();
    std::string remote = branch.empty() ? std::string() : branch_remote(page.location, branch);
    bool set_upstream = false;
    // A branch without a configured remote can still be resolved when there is exactly one to
    // choose. For branch "topic" and the sole remote "origin" the tip reads "git push origin topic
    // --set-upstream"; with two remotes the choice is left to the palette.
    if (!branch.empty() && remote.empty() && page.refs.remotes.size() == 1) {
        remote = page.refs.remotes.front();
        set_upstream = true;
    }
    if (branch.empty() || remote.empty())
        return "Push\nShows Command Palette to fill in required information";
    return "Push\nRuns \"git push " + remote + " " + branch + (set_upstream ? " --set-upstream" : "") + "\"";
}

// The order of the add calls is the order on screen, and the two group counts are taken from the
// number of children at certain points, so a button's place in this sequence also decides its
// group.
std::unique_ptr<control_builder> render_tool_bar(const page_render_call& call) {
    const render_reads& page = call.page;
    const browse_page_post& post = call.post;

    auto row = std::make_unique<group_layout_builder>();
    row->spacing = 4;
    row->margin = 4;
    row->add(side_bar_button(call.client, post));
    row->add(
        icon_button("icon_back", "Back", "navigate_back", posting(post, browse_messages::navigate_back{})));
    row->add(icon_button("icon_forward", "Forward", "navigate_forward",
                         posting(post, browse_messages::navigate_forward{})));
    // Must stay directly after the forward button: it counts the three children so far as the
    // leading group.
    row->leading_count = row->children.size();

    const bool stashes = !page.refs().stashes.empty();
    // The pop button is present either way, hidden before the stash button or shown after it. Two
    // children thus follow the leading group in both cases, and the information area stays at
    // index 5.
    if (!stashes) {
        auto hidden = pop_stash_button(post);
        hidden->visibility = visibility_hidden;
        row->add(std::make_unique<basic_container_builder>(std::move(hidden)));
    }
    row->add(stash_button(page, post));
    if (stashes)
        row->add(pop_stash_button(post));
    row->add(render_info_area(page, call.client, post));
    row->add(icon_button("icon_search", "Search", "toggle_search",
                         posting(post, browse_messages::toggle_search{})));
    row->add(std::make_unique<dropdown_menu_icon_button_builder>(
        page_menu_loader(call.client), "icon_more", "More Actions\u2026", "Action.velvane-menu", nullptr));
    // Children from here on form the trailing group. With 8 before and 10 after, the count is 2,
    // pull and push; what lies between the groups is the middle.
    const size_t before_trailing = row->children.size();
    row->add(pull_button(page, page, post));
    // The braces make a temporary push_reads of references, with page converting to each part. It
    // lasts only for this call, so push_button must not keep a reference to it in a callback.
    row->add(push_button({page, page, page}, post));
    row->trailing_count = row->children.size() - before_trailing;

    auto outer = std::make_unique<linear_container_builder>(linear_container_control::column);
    outer->add(std::move(row));
    // Follows the page's flag alone; the upstream counts are not tested again here.
    if (page.navigation().diverged_banner_visible)
        outer->add(diverged_banner(page, page, post));
    if (page.mode().mode == ui_mode::search) {
        // Taken before the search bar is added, so it is that bar's own index: 1 without the
        // banner, 2 with it.
        outer->focus_index = static_cast<int32_t>(outer->children.size());
        outer->add(search_bar(page, call.client, post));
    }
    return outer;
}

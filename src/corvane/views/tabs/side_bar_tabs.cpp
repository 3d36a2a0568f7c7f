// The side bar's tab strip and tab body.
#include "corvane/views/tabs/side_bar_tabs.h"

#include "corvane/views/search/filter_bar.h"
#include "corvane/views/tabs/details_tab_bar.h"
#include "corvane/views/tabs/tab_body.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

// Indexed by the numeric value of side_bar_tab_kind, so the order must follow that enum, and a new
// kind needs its caption here or the lookup reads past the end.
const char* const captions[] = {"Locations", "Commits", "Files"};

// There is no default case: a kind without a case posts nothing, so its tab would not react to a
// click.
void select_tab(side_bar_tab_kind mode, const browse_page_post& post) {
    switch (mode) {
    case side_bar_tab_kind::table_of_contents:
        post(browse_messages::show_table_of_contents{});
        break;
    case side_bar_tab_kind::history:
        post(browse_messages::show_history{});
        break;
    case side_bar_tab_kind::locations:
        post(browse_messages::show_locations{});
        break;
    }
}

// The builder keeps only a pointer to its command while the caller's texts last for one call: the
// few command texts a side bar uses are kept here for the program's life.
const char* lasting_command(const std::string& command) {
    // A set never moves its elements when others are inserted, so a pointer handed out earlier
    // stays valid. A repeated command finds its existing entry and gets the same pointer, so the
    // set grows only with distinct texts.
    static std::set<std::string> commands;
    return commands.insert(command).first->c_str();
}

} // namespace

std::unique_ptr<control_builder> render_tab_contents(side_bar_tab_kind mode, bool selected,
                                                     const side_bar_tabs_state& state,
                                                     const browse_page_post& post) {
    auto label = std::make_unique<label_builder>(captions[static_cast<size_t>(mode)]);
    label->theme_class = "label_control location_bar_tab_label";
    // The history tab has no filter, and an unselected tab shows its caption alone.
    if (!selected || mode == side_bar_tab_kind::history)
        return label;
    // After the return above, the else branch is reached by the Locations tab, which toggles the
    // refs filter. The lambdas copy post because a click comes after this call, when the reference
    // may be gone.
    std::unique_ptr<icon_button_builder> button;
    if (mode == side_bar_tab_kind::table_of_contents)
        button = render_filter_button(
            state.files_filter_visible, [post] { post(browse_messages::toggle_files_filter{}); },
            "toggle_files_filter");
    else
        button = render_filter_button(
            state.refs_filter_visible, [post] { post(browse_messages::toggle_refs_filter{}); },
            "toggle_ref_filter");
    return std::make_unique<label_with_button_container_builder>(std::move(label), std::move(button));
}

std::unique_ptr<control_builder> render_side_bar_with_tabs(const std::vector<side_bar_tab_kind>& modes,
                                                           const std::vector<std::string>& commands,
                                                           const char* theme_class,
                                                           const side_bar_tabs_state& state,
                                                           const side_bar_tab_contents& contents,
                                                           const browse_page_post& post) {
    // With no modes there is no tab to select, so a container around an empty label stands in,
    // without theme_class.
    if (modes.empty())
        return std::make_unique<themed_container_builder>(std::make_unique<label_builder>(""));
    // A selection that belongs to another column falls back to the first tab. With modes {history,
    // table_of_contents}, a selected table_of_contents gives 1 and a selected locations gives 0.
    const auto found = std::find(modes.begin(), modes.end(), state.selected);
    const size_t selected = found == modes.end() ? 0 : static_cast<size_t>(found - modes.begin());
    const bool several = modes.size() > 1;

    auto strip = std::make_unique<linear_container_builder>(linear_container_control::row);
    strip->theme_class = "side_bar_tabs";
    auto body = std::make_unique<tab_body_builder>();
    body->shown = static_cast<int32_t>(selected);
    for (size_t i = 0; i < modes.size(); ++i) {
        const side_bar_tab_kind mode = modes[i];
        // A lone tab has nothing to switch to, so it gets an empty click handler and, further
        // down, no command.
        std::function<void()> click;
        if (several)
            click = [mode, post] { select_tab(mode, post); };
        else
            click = [] {};
        // Selection is passed by position, not by comparing mode with state.selected, so the
        // fallback tab also gets its filter button.
        auto tab = std::make_unique<tab_builder>(render_tab_contents(mode, i == selected, state, post),
                                                 std::move(click));
        tab->selected = i == selected;
        // Written as i + 1 == selected because selected - 1 would wrap around for an unsigned 0.
        // With tab 1 of three selected, tab 0 is left of it and tab 2 right of it.
        tab->left_of_selected = i + 1 == selected;
        tab->right_of_selected = i == selected + 1;
        tab->theme_class = i + 1 == modes.size() ? "tab end" : "tab";
        // The commands list may be shorter than modes; the tabs beyond its end have no command.
        if (several && i < commands.size())
            tab->command_name = lasting_command(commands[i]);
        strip->add_expanding_centred(std::move(tab));
        // A separator touching the selected tab is rendered hidden, not left out, so the strip has
        // the same number of children whichever tab is selected. With tab 0 of three selected, the
        // first separator is hidden and the second visible.
        if (i + 1 < modes.size())
            strip->add_centred(render_tab_separator(i != selected && i + 1 != selected));
        // Contents are built for every mode, chosen or not, since the body keeps all its tabs up
        // to date. The position serves as the key.
        body->add_child(with_key(static_cast<int>(i), contents(mode)));
    }

    auto themed_body = std::make_unique<themed_container_builder>(std::move(body));
    themed_body->theme_class = "tab_body_container";
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    // Index 1 is the body, the second child added below, so focus goes there and not to the strip.
    column->focus_index = 1;
    column->add(std::move(strip));
    column->add_expanding(std::move(themed_body));
    auto themed = std::make_unique<themed_container_builder>(std::move(column));
    themed->theme_class = theme_class;
    return themed;
}

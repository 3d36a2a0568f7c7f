// The details pane's tab bars and their file tabs.
#include "corvane/views/tabs/details_tab_bar.h"

#include "core/fs/path.h"
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/page/browse_page.h"
#include "corvane/views/tabs/file_badges.h"
#include "ostrel/diff/tree_diff.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/controls/containers/linear_container_control.h"

#include <utility>

namespace {

std::function<void()> select_file(const browse_page_post& post, tab_mode mode, int32_t index) {
    return [post, mode, index] {
        post(browse_messages::set_details_view{file_selection_target{static_cast<int32_t>(mode), index}});
    };
}

std::unique_ptr<tab_builder> summary_tab(const browse_page_post& post) {
    return std::make_unique<tab_builder>("Summary", select_file(post, tab_mode::summary, -1));
}

std::unique_ptr<control_builder> with_path(std::unique_ptr<control_builder> tab, const std::string& path) {
    return std::make_unique<context_variable_builder>(
        std::move(tab), [path](context_variable_map& variables) { variables["path"] = path; });
}

// A working-directory file tab with its tool tip, menu and "path" variable.
details_file_tab working_file_tab(tab_mode mode, int32_t index, const std::string& path,
                                  std::unique_ptr<control_builder> badge, const char* menu,
                                  resource_loader* menus, const browse_page_post& post) {
    auto tab = render_file_tab(mode, index, path, std::move(badge), post);
    tab->tool_tip = path;
    tab->menus = menus;
    tab->menu_name = menu;
    return {std::move(tab), path};
}

} // namespace

std::unique_ptr<control_builder> render_tab_separator(bool visible) {
    auto icon = std::make_unique<icon_builder>("tab_separator", "");
    icon->visibility = visible ? visibility_shown : visibility_hidden;
    auto box = std::make_unique<min_size_themed_container_builder>(std::move(icon));
    box->theme_class = "tab_separator_container";
    return box;
}

std::unique_ptr<control_builder> render_details_tab_bar(std::unique_ptr<tab_builder> summary,
                                                        std::vector<details_file_tab> tabs,
                                                        int32_t selected) {
    summary->selected = selected == -1;
    summary->left_of_selected = selected == 0;

    auto strip = std::make_unique<linear_container_builder>(linear_container_control::row);
    strip->theme_class = "file_tabs_container";
    strip->add_centred(render_tab_separator(selected != -1 && selected != 0));
    const auto n = static_cast<int32_t>(tabs.size());
    for (int32_t k = 0; k < n; ++k) {
        details_file_tab& entry = tabs[static_cast<size_t>(k)];
        entry.tab->selected = k == selected;
        entry.tab->left_of_selected = k + 1 == selected;
        entry.tab->right_of_selected = k - 1 == selected;
        entry.tab->theme_class = k + 1 == n ? "tab end" : "tab";
        std::unique_ptr<control_builder> tab = std::move(entry.tab);
        if (!entry.path_variable.empty())
            tab = with_path(std::move(tab), entry.path_variable);
        strip->add_centred(std::move(tab));
        if (k + 1 < n)
            strip->add_centred(render_tab_separator(k != selected && k + 1 != selected));
    }

    auto scrollable = std::make_unique<scrollable_container_builder>(std::move(strip));
    scrollable->overscroll = false;
    scrollable->horizontal = true;
    scrollable->vertical = false;
    auto area = std::make_unique<scroll_area_builder>(std::move(scrollable));
    // The tabs scroll sideways, also under the mouse wheel.
    area->stick_to_top = 0;
    area->wheel_scrolls_horizontally = 1;

    auto bar = std::make_unique<linear_container_builder>(linear_container_control::row);
    bar->theme_class = "details_tab_bar";
    bar->add(std::move(summary));
    bar->add_expanding(std::move(area));
    return bar;
}

std::unique_ptr<tab_builder> render_commit_dialog_tab(tab_mode mode, int32_t index, std::string title,
                                                      std::unique_ptr<control_builder> badge,
                                                      const browse_page_post& post) {
    auto meta = std::make_unique<linear_container_builder>(linear_container_control::row);
    meta->theme_class = "file_meta";
    meta->add_centred(std::move(badge));
    meta->add_expanding_centred(std::make_unique<label_builder>(std::move(title)));
    return std::make_unique<tab_builder>(std::move(meta), select_file(post, mode, index));
}

std::unique_ptr<tab_builder> render_file_tab(tab_mode mode, int32_t index, const std::string& path,
                                             std::unique_ptr<control_builder> badge,
                                             const browse_page_post& post) {
    return render_commit_dialog_tab(mode, index, path_file_name(substring(path)).to_string(),
                                    std::move(badge), post);
}

std::unique_ptr<control_builder> render_commit_dialog_tabs(const browse_page& page, resource_loader* menus,
                                                           const browse_page_post& post) {
    const table_of_contents_model& contents = page.table_of_contents;
    std::vector<details_file_tab> tabs;
    std::vector<file_selection_target> targets;
    const auto add = [&](details_file_tab tab, tab_mode mode, int32_t index) {
        tabs.push_back(std::move(tab));
        targets.push_back({static_cast<int32_t>(mode), index});
    };

    for (size_t i = 0; i < contents.unmerged_entries.size(); ++i)
        add(working_file_tab(tab_mode::unmerged, static_cast<int32_t>(i), contents.unmerged_entries[i].path,
                             render_unmerged_badge(), "Unmerged File.velvane-menu", menus, post),
            tab_mode::unmerged, static_cast<int32_t>(i));

    for (size_t i = 0; i < contents.modified_entries.size(); ++i) {
        const file_tree_entry& entry = contents.modified_entries[i];
        bool deleted = false;
        if (entry.item >= 0 && static_cast<size_t>(entry.item) < page.modified_files.size()) {
            const ostrel::working_diff_entry& file = page.modified_files[static_cast<size_t>(entry.item)];
            deleted = !ostrel::object_id_is_zero(file.old_id) && !file.exists;
        }
        add(working_file_tab(tab_mode::modified, static_cast<int32_t>(i), entry.path,
                             render_modified_badge(deleted), "Modified File.velvane-menu", menus, post),
            tab_mode::modified, static_cast<int32_t>(i));
    }

    if (!page.untracked_files.empty()) {
        auto tab = render_commit_dialog_tab(
            tab_mode::untracked, -1, "Untracked Files (" + std::to_string(page.untracked_files.size()) + ")",
            render_untracked_badge(), post);
        tab->menus = menus;
        tab->menu_name = "Untracked File Section.velvane-menu";
        add({std::move(tab), {}}, tab_mode::untracked, -1);
    }

    for (size_t i = 0; i < contents.staged_entries.size(); ++i) {
        const file_tree_entry& entry = contents.staged_entries[i];
        bool deleted = false;
        if (entry.item >= 0 && static_cast<size_t>(entry.item) < page.staged_files.size()) {
            const ostrel::diff_summary_entry& file = page.staged_files[static_cast<size_t>(entry.item)];
            deleted = !ostrel::object_id_is_zero(file.old_id) && ostrel::object_id_is_zero(file.new_id);
        }
        add(working_file_tab(tab_mode::staged, static_cast<int32_t>(i), entry.path,
                             render_staged_badge(deleted), "Index File.velvane-menu", menus, post),
            tab_mode::staged, static_cast<int32_t>(i));
    }

    int32_t selected = -2;
    if (page.details_view == file_selection_target{0, -1}) {
        selected = -1;
    } else {
        for (size_t k = 0; k < targets.size(); ++k)
            if (targets[k] == page.details_view) {
                selected = static_cast<int32_t>(k);
                break;
            }
    }
    return render_details_tab_bar(summary_tab(post), std::move(tabs), selected);
}

std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_page& page, const std::vector<ostrel::diff_summary_entry>* entries,
                           const browse_page_post& post) {
    std::vector<details_file_tab> tabs;
    if (entries)
        for (size_t i = 0; i < entries->size(); ++i) {
            const substring path = display_path((*entries)[i]);
            auto tab = std::make_unique<tab_builder>(
                path_file_name(path).to_string(),
                select_file(post, tab_mode::commit_file, static_cast<int32_t>(i)));
            tab->tool_tip = path.to_string();
            tabs.push_back({std::move(tab), {}});
        }
    return render_details_tab_bar(summary_tab(post), std::move(tabs), page.details_view.index);
}

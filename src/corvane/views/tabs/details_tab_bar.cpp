// The details pane's tab bars and their file tabs.
#include "corvane/views/tabs/details_tab_bar.h"

#include "core/fs/path.h"
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/model/browse_page.h"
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

std::unique_ptr<control_builder> render_file_tab_badge(file_tab_badge badge) {
    switch (badge) {
    case file_tab_badge::unmerged:
        return render_unmerged_badge();
    case file_tab_badge::modified:
    case file_tab_badge::modified_deleted:
        return render_modified_badge(badge == file_tab_badge::modified_deleted);
    case file_tab_badge::untracked:
        return render_untracked_badge();
    case file_tab_badge::staged:
    case file_tab_badge::staged_deleted:
        return render_staged_badge(badge == file_tab_badge::staged_deleted);
    case file_tab_badge::none:
        break;
    }
    return nullptr;
}

// How a file tab stands to the selected one and to the end of the strip.
struct file_tab_place {
    bool selected = false;
    bool left_of_selected = false;
    bool right_of_selected = false;
    bool last = false;
    bool operator==(const file_tab_place&) const = default;
};

file_tab_place place_of_file_tab(int32_t k, int32_t selected, size_t count) {
    return {k == selected, k + 1 == selected, k - 1 == selected, size_t(k) + 1 == count};
}

// The separator before file tab k shows unless it touches the selected tab (the Summary tab is -1).
bool file_tab_separator_shown(int32_t k, int32_t selected) {
    return selected != k - 1 && selected != k;
}

std::unique_ptr<control_builder> render_file_tab(const file_tab_look& look, file_tab_place place,
                                                 resource_loader* menus, const browse_page_post& post) {
    std::unique_ptr<tab_builder> tab =
        look.badge == file_tab_badge::none
            ? std::make_unique<tab_builder>(look.title, select_file(post, look.mode, look.index))
            : render_commit_dialog_tab(look.mode, look.index, look.title, render_file_tab_badge(look.badge),
                                       post);
    tab->tool_tip = look.tool_tip;
    if (look.menu_name) {
        tab->menus = menus;
        tab->menu_name = look.menu_name;
    }
    tab->selected = place.selected;
    tab->left_of_selected = place.left_of_selected;
    tab->right_of_selected = place.right_of_selected;
    tab->theme_class = place.last ? "tab end" : "tab";
    if (look.path_variable.empty())
        return tab;
    return with_path(std::move(tab), look.path_variable);
}

// The row of file tabs with a separator before each (children: separator 0, tab 0, separator 1,
// tab 1, ...), and the looks and selection it was last brought up to date with.
class file_tab_strip_control : public linear_container_control {
public:
    file_tab_strip_control() : linear_container_control(row) {}

    std::vector<file_tab_look> shown;
    int32_t shown_selected = -2;
    resource_loader* shown_menus = nullptr;

protected:
    ~file_tab_strip_control() override = default;
};

// Brings the strip up to date child by child: a tab or separator the last update left as this one
// would is not touched. A tab kept this way keeps the click handler it was made with, which posts
// to the same page.
class file_tab_strip_builder : public basic_control_builder {
public:
    file_tab_strip_builder(std::vector<file_tab_look> tabs, int32_t selected, resource_loader* menus,
                           browse_page_post post)
        : tabs_(std::move(tabs)), selected_(selected), menus_(menus), post_(std::move(post)) {}

    SP<control> create() override {
        SP<file_tab_strip_control> made(new file_tab_strip_control);
        update(*made);
        return made;
    }

    bool can_update(control* existing) override { return dynamic_cast<file_tab_strip_control*>(existing); }

    void update(control& existing) override {
        auto& strip = static_cast<file_tab_strip_control&>(existing);
        update_basic(strip);
        const size_t count = tabs_.empty() ? 1 : 2 * tabs_.size();
        // Every child is centred; the mask's last bit stands for all from the 32nd on.
        strip.set_centred_children(count >= 32 ? ~0u : (1u << count) - 1);
        strip.set_fill_children(0);
        strip.set_fill_cross(false);
        const std::vector<file_tab_look>& old = strip.shown;
        const bool same_menus = strip.shown_menus == menus_;
        for (size_t position = 0; position < count; ++position) {
            const auto k = static_cast<int32_t>(position / 2);
            const auto& ordered = strip.ordered_children();
            control* current = position < ordered.size() ? ordered[position].get() : nullptr;
            std::unique_ptr<control_builder> b;
            if (position % 2 == 0) {
                const bool shown = file_tab_separator_shown(k, selected_);
                if (current && file_tab_separator_shown(k, strip.shown_selected) == shown)
                    continue;
                b = render_tab_separator(shown);
            } else {
                const file_tab_place place = place_of_file_tab(k, selected_, tabs_.size());
                const size_t i = size_t(k);
                if (current && same_menus && i < old.size() && old[i] == tabs_[i] &&
                    place_of_file_tab(k, strip.shown_selected, old.size()) == place)
                    continue;
                b = render_file_tab(tabs_[i], place, menus_, post_);
            }
            if (current && b->can_update(current)) {
                b->update(*current);
                continue;
            }
            if (current)
                strip.remove_child(current);
            strip.insert_child(b->create().get(), static_cast<int32_t>(position));
        }
        while (strip.ordered_children().size() > count)
            strip.remove_child(strip.ordered_children().back().get());
        strip.shown = std::move(tabs_);
        strip.shown_selected = selected_;
        strip.shown_menus = menus_;
    }

private:
    std::vector<file_tab_look> tabs_;
    int32_t selected_;
    resource_loader* menus_;
    browse_page_post post_;
};

} // namespace

std::unique_ptr<control_builder> render_tab_separator(bool visible) {
    auto icon = std::make_unique<icon_builder>("tab_separator", "");
    icon->visibility = visible ? visibility_shown : visibility_hidden;
    auto box = std::make_unique<min_size_themed_container_builder>(std::move(icon));
    box->theme_class = "tab_separator_container";
    return box;
}

std::unique_ptr<control_builder> render_details_tab_bar(std::unique_ptr<tab_builder> summary,
                                                        std::vector<file_tab_look> tabs, int32_t selected,
                                                        resource_loader* menus,
                                                        const browse_page_post& post) {
    summary->selected = selected == -1;
    summary->left_of_selected = selected == 0;

    auto strip = std::make_unique<file_tab_strip_builder>(std::move(tabs), selected, menus, post);
    strip->theme_class = "file_tabs_container";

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

std::unique_ptr<control_builder> render_commit_dialog_tabs(const browse_page& page, resource_loader* menus,
                                                           const browse_page_post& post) {
    const table_of_contents_model& contents = page.table_of_contents;
    std::vector<file_tab_look> tabs;
    tabs.reserve(contents.unmerged_entries.size() + contents.modified_entries.size() +
                 contents.staged_entries.size() + 1);
    const auto add_file = [&](tab_mode mode, size_t index, const std::string& path, file_tab_badge badge,
                              const char* menu) {
        tabs.push_back({mode, static_cast<int32_t>(index), path_file_name(substring(path)).to_string(), path,
                        path, badge, menu});
    };

    for (size_t i = 0; i < contents.unmerged_entries.size(); ++i)
        add_file(tab_mode::unmerged, i, contents.unmerged_entries[i].path, file_tab_badge::unmerged,
                 "Unmerged File.velvane-menu");

    for (size_t i = 0; i < contents.modified_entries.size(); ++i) {
        const file_tree_entry& entry = contents.modified_entries[i];
        bool deleted = false;
        if (entry.item >= 0 && static_cast<size_t>(entry.item) < page.modified_files.size()) {
            const ostrel::working_diff_entry& file = page.modified_files[static_cast<size_t>(entry.item)];
            deleted = !ostrel::object_id_is_zero(file.old_id) && !file.exists;
        }
        add_file(tab_mode::modified, i, entry.path,
                 deleted ? file_tab_badge::modified_deleted : file_tab_badge::modified,
                 "Modified File.velvane-menu");
    }

    if (!page.untracked_files.empty())
        tabs.push_back({tab_mode::untracked,
                        -1,
                        "Untracked Files (" + std::to_string(page.untracked_files.size()) + ")",
                        {},
                        {},
                        file_tab_badge::untracked,
                        "Untracked File Section.velvane-menu"});

    for (size_t i = 0; i < contents.staged_entries.size(); ++i) {
        const file_tree_entry& entry = contents.staged_entries[i];
        bool deleted = false;
        if (entry.item >= 0 && static_cast<size_t>(entry.item) < page.staged_files.size()) {
            const ostrel::diff_summary_entry& file = page.staged_files[static_cast<size_t>(entry.item)];
            deleted = !ostrel::object_id_is_zero(file.old_id) && ostrel::object_id_is_zero(file.new_id);
        }
        add_file(tab_mode::staged, i, entry.path,
                 deleted ? file_tab_badge::staged_deleted : file_tab_badge::staged,
                 "Index File.velvane-menu");
    }

    int32_t selected = -2;
    if (page.details_view == file_selection_target::none()) {
        selected = -1;
    } else {
        for (size_t k = 0; k < tabs.size(); ++k)
            if (file_selection_target{static_cast<int32_t>(tabs[k].mode), tabs[k].index} ==
                page.details_view) {
                selected = static_cast<int32_t>(k);
                break;
            }
    }
    return render_details_tab_bar(summary_tab(post), std::move(tabs), selected, menus, post);
}

std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_page& page, const std::vector<ostrel::diff_summary_entry>* entries,
                           const browse_page_post& post) {
    std::vector<file_tab_look> tabs;
    if (entries) {
        tabs.reserve(entries->size());
        for (size_t i = 0; i < entries->size(); ++i) {
            const substring path = display_path((*entries)[i]);
            tabs.push_back({tab_mode::commit_file,
                            static_cast<int32_t>(i),
                            path_file_name(path).to_string(),
                            path.to_string(),
                            {},
                            file_tab_badge::none,
                            nullptr});
        }
    }
    return render_details_tab_bar(summary_tab(post), std::move(tabs), page.details_view.index, nullptr, post);
}

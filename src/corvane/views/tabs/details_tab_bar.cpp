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
#include "ui/builders/protocol/child_list.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

namespace {

std::function<void()> select_file(const browse_page_post& post, tab_mode mode, int32_t index) {
    return [post, mode, index] {
        post(
            browse_messages::set_details_view{file_selection_target{static_cast<file_section>(mode), index}});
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

// The key of a file tab: its section and its file, which the tab's tool tip names (the untracked
// section's one tab has none). A file modified and staged at once has a tab in each section. The
// separators are alike but for their visibility, so they go by their place, unkeyed.
struct file_tab_key {
    tab_mode mode;
    std::string path;

    bool operator==(const file_tab_key&) const = default;
};

size_t key_hash(const file_tab_key& key) {
    return combine_key_hashes(std::hash<std::string>{}(key.path), size_t(key.mode));
}

control_key file_tab_key_of(const file_tab_look& look) {
    return control_key::of(file_tab_key{look.mode, look.tool_tip});
}

// One child of the strip: a file tab keyed as above, so the shared reconcile finds the control the
// tab had wherever it moved, or a separator. A child whose control already shows what this render
// would make is left as it is; for anything else the child's real builder is made, and only then:
// with thousands of files, making every tab's builders at every render costs more than a frame.
class strip_child_builder final : public control_builder {
public:
    // How the control this builder takes stands to what this render makes of it.
    enum class taken_state : uint8_t {
        as_made,   // shows what this render would make
        same_kind, // made by a builder of the kind the real one is, so that one can update it
        unknown,   // the real builder decides
    };

    // look: a file tab's, null for a separator.
    strip_child_builder(const file_tab_look* look, file_tab_place place, bool separator_shown,
                        resource_loader* menus, const browse_page_post& post)
        : look_(look), place_(place), separator_shown_(separator_shown), menus_(menus), post_(post) {}

    void set_taken_state(taken_state state) { state_ = state; }

    void update(control& existing) override {
        if (state_ == taken_state::as_made)
            return;
        real().update(existing);
        real_.reset();
    }

protected:
    // The real builder is made only when needed and goes as soon as its child is made or brought up
    // to date: the builders of thousands of tabs held at once would leave the heap strewn with their
    // freed blocks between the controls, and every later render pays for that in the allocator.
    SP<control> make() override {
        SP<control> made = real().create();
        real_.reset();
        return made;
    }

    bool accepts(control* existing) override {
        return existing && (state_ != taken_state::unknown || real().can_update(existing));
    }

private:
    control_builder& real() {
        if (!real_) {
            real_ = look_ ? render_file_tab(*look_, place_, menus_, post_)
                          : render_tab_separator(separator_shown_);
            real_->key = key;
        }
        return *real_;
    }

    const file_tab_look* look_;
    file_tab_place place_;
    bool separator_shown_;
    taken_state state_ = taken_state::unknown;
    resource_loader* menus_;
    const browse_page_post& post_;
    std::unique_ptr<control_builder> real_;
};

// Tabs made at first, and made more at a time when the strip is scrolled near its last made tab: a
// bar over thousands of files makes the tabs the screen shows, not every file's.
constexpr size_t tabs_made_at_once = 64;

// The room left for the tabs not made yet: their number times the mean width of the made ones.
class unmade_tabs_control : public control {
public:
    measure_result measure(vec2) override {
        measure_result result;
        result.preferred = result.minimum = {width, 0};
        return result;
    }
    double width = 0;

protected:
    ~unmade_tabs_control() override = default;
};

// The row of file tabs with a separator before each (children: separator 0, tab 0, separator 1,
// tab 1, ...), made for the first `made` tabs only, then the room of the others; and the looks and
// selection it was last brought up to date with.
class file_tab_strip_control : public linear_container_control, public scroll_target {
public:
    file_tab_strip_control() : linear_container_control(row) {}

    std::vector<file_tab_look> shown;
    int32_t shown_selected = -2;
    resource_loader* shown_menus = nullptr;
    browse_page_post post;
    // The tabs with controls: shown[0, made).
    size_t made = 0;
    // Null while every tab is made.
    SP<unmade_tabs_control> unmade;

    // The children the made tabs and their separators take.
    size_t made_children() const { return shown.empty() ? 1 : 2 * made; }

    // Sizes the room of the tabs not made after the made ones, adding or dropping it.
    void size_unmade_room() {
        if (made >= shown.size()) {
            if (unmade) {
                remove_child(unmade.get());
                unmade = nullptr;
            }
            return;
        }
        double made_width = 0;
        for (size_t i = 0; i < made_children() && i < ordered_children().size(); ++i)
            made_width += ordered_children()[i]->measure({0, 0}).preferred.x;
        const double mean = made ? made_width / double(made) : 0;
        if (!unmade) {
            unmade = new unmade_tabs_control;
            insert_child(unmade.get(), INT32_MAX);
        }
        unmade->width = mean * double(shown.size() - made);
        child_measure_changed(unmade.get());
    }

    // --- scroll_target: the scroll area says what it shows of the strip ---
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect& visible, const rect&) override {
        // Within a screen's width of the room of the tabs not made: make the next ones.
        if (!unmade || visible.x1 + (visible.x1 - visible.x0) < unmade->bounds().x0)
            return;
        make_more(std::min(shown.size(), made + tabs_made_at_once));
    }
    void set_scroll_position(vec2 position) override { scroll_position_ = position; }
    vec2 scroll_position() override { return scroll_position_; }
    bool scrolls_horizontally() override { return true; }
    bool scrolls_vertically() override { return false; }

    // Makes the tabs up to `end` with the looks they were last brought up to date with.
    void make_more(size_t end);

protected:
    ~file_tab_strip_control() override = default;

private:
    vec2 scroll_position_;
};

// Brings the strip up to date through the keyed reconcile: each tab whose file had a tab before
// keeps that tab's control (and the separator before it), wherever the file moved to, so a moved
// tab keeps its focus; a tab or separator the last update left as this one would is not touched.
// A tab kept as it was keeps the click handler it was made with, which posts to the same page.
class file_tab_strip_builder : public basic_control_builder {
public:
    file_tab_strip_builder(std::vector<file_tab_look> tabs, int32_t selected, resource_loader* menus,
                           browse_page_post post)
        : tabs_(std::move(tabs)), selected_(selected), menus_(menus), post_(std::move(post)) {}

    void update(control& existing) override {
        auto& strip = static_cast<file_tab_strip_control&>(existing);
        update_basic(strip);
        // The tabs made so far stay made, and so does the selected one with a screen of tabs after
        // it, so that it can scroll into view.
        size_t made = std::max(strip.made, tabs_made_at_once);
        if (selected_ >= 0)
            made = std::max(made, size_t(selected_) + tabs_made_at_once);
        made = std::min(made, tabs_.size());
        const size_t count = tabs_.empty() ? 1 : 2 * made;
        // Every child is centred; the mask's last bit stands for all from the 32nd on.
        strip.set_centred_children(count >= 32 ? ~0u : (1u << count) - 1);
        strip.set_fill_children(0);
        strip.set_fill_cross(false);
        strip.post = post_;
        // Most renders change nothing here; such a render leaves every child alone.
        const size_t children = strip.ordered_children().size() - (strip.unmade ? 1 : 0);
        if (strip.shown_menus == menus_ && strip.shown_selected == selected_ && strip.made == made &&
            children == count && strip.shown == tabs_)
            return;
        reconcile_strip(strip, made, count);
        strip.shown = std::move(tabs_);
        strip.made = made;
        strip.shown_selected = selected_;
        strip.shown_menus = menus_;
        strip.size_unmade_room();
    }

protected:
    SP<control> make() override {
        SP<file_tab_strip_control> made(new file_tab_strip_control);
        update(*made);
        return made;
    }
    bool accepts(control* existing) override { return dynamic_cast<file_tab_strip_control*>(existing); }

private:
    // Brings the children up to date through the shared keyed reconcile: each tab whose file had a
    // tab keeps that tab's control, wherever the file moved, and each separator the one at its
    // place; a child the last update left as this one would make it is not touched.
    void reconcile_strip(file_tab_strip_control& strip, size_t made_tabs, size_t count) {
        // The room of the tabs not made takes no part: it is added back after them.
        if (strip.unmade) {
            strip.remove_child(strip.unmade.get());
            strip.unmade = nullptr;
        }
        const std::vector<SP<control>> old = strip.ordered_children();
        std::vector<strip_child_builder> builders;
        builders.reserve(count);
        std::vector<control_builder*> pointers;
        pointers.reserve(count);
        for (size_t position = 0; position < count; ++position) {
            const auto k = static_cast<int32_t>(position / 2);
            if (position % 2 == 0) {
                builders.emplace_back(nullptr, file_tab_place{}, file_tab_separator_shown(k, selected_),
                                      menus_, post_);
            } else {
                builders.emplace_back(&tabs_[size_t(k)], place_of_file_tab(k, selected_, tabs_.size()), false,
                                      menus_, post_);
                builders.back().key = file_tab_key_of(tabs_[size_t(k)]);
            }
            pointers.push_back(&builders.back());
        }
        const std::vector<size_t> match = match_children(old, pointers);
        // What each taken child was made from: the old tab at its old place.
        const size_t old_tabs = std::min(strip.made, strip.shown.size());
        const bool same_menus = strip.shown_menus == menus_;
        for (size_t position = 0; position < count; ++position) {
            const size_t from = match[position];
            if (from == no_child)
                continue;
            const auto k = static_cast<int32_t>(position / 2);
            const auto was = static_cast<int32_t>(from / 2);
            strip_child_builder& builder = builders[position];
            if (position % 2 == 0) {
                // Every separator is made by the same builder.
                builder.set_taken_state(file_tab_separator_shown(was, strip.shown_selected) ==
                                                file_tab_separator_shown(k, selected_)
                                            ? strip_child_builder::taken_state::as_made
                                            : strip_child_builder::taken_state::same_kind);
                continue;
            }
            if (size_t(was) >= old_tabs)
                continue;
            const file_tab_look& old_look = strip.shown[size_t(was)];
            const file_tab_look& look = tabs_[size_t(k)];
            // render_file_tab wraps a tab in a context container exactly when it sets a path.
            if (same_menus && old_look == look &&
                place_of_file_tab(was, strip.shown_selected, strip.shown.size()) ==
                    place_of_file_tab(k, selected_, tabs_.size()))
                builder.set_taken_state(strip_child_builder::taken_state::as_made);
            else if (old_look.path_variable.empty() == look.path_variable.empty())
                builder.set_taken_state(strip_child_builder::taken_state::same_kind);
        }
        const std::vector<SP<control>> made = reconcile_matched(old, pointers, match);
        remove_children_not_in(strip, old, made);
        // Then the children in the builders' order, moving only those out of place.
        for (size_t position = 0; position < made.size(); ++position) {
            control* child = made[position].get();
            const std::vector<SP<control>>& ordered = strip.ordered_children();
            if (position < ordered.size() && ordered[position].get() == child)
                continue;
            if (child->parent() == &strip)
                strip.move_child(child, static_cast<int32_t>(position));
            else
                strip.insert_child(child, static_cast<int32_t>(position));
        }
    }

    std::vector<file_tab_look> tabs_;
    int32_t selected_;
    resource_loader* menus_;
    browse_page_post post_;
};

void file_tab_strip_control::make_more(size_t end) {
    if (end <= made || shown.empty())
        return;
    for (size_t k = made; k < end; ++k) {
        const auto tab = static_cast<int32_t>(k);
        const SP<control> separator =
            render_tab_separator(file_tab_separator_shown(tab, shown_selected))->create();
        std::unique_ptr<control_builder> tab_builder = render_file_tab(
            shown[k], place_of_file_tab(tab, shown_selected, shown.size()), shown_menus, post);
        tab_builder->key = file_tab_key_of(shown[k]);
        const SP<control> made_tab = tab_builder->create();
        insert_child(separator.get(), static_cast<int32_t>(2 * k));
        insert_child(made_tab.get(), static_cast<int32_t>(2 * k + 1));
    }
    made = end;
    const size_t count = made_children();
    set_centred_children(count >= 32 ? ~0u : (1u << count) - 1);
    size_unmade_room();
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
            if (file_selection_target{static_cast<file_section>(tabs[k].mode), tabs[k].index} ==
                page.details_view) {
                selected = static_cast<int32_t>(k);
                break;
            }
    }
    return render_details_tab_bar(summary_tab(post), std::move(tabs), selected, menus, post);
}

std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_history_state& page,
                           const std::vector<ostrel::diff_summary_entry>* entries,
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

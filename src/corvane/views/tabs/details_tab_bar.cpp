// The details pane's tab bars and their file tabs.
#include "corvane/views/tabs/details_tab_bar.h"

#include "core/fs/path.h"
#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/views/tabs/file_badges.h"
#include "ostrel/diff/tree_diff.h"
#include "platform/pixel_snap.h"
#include "render/text/invisible_characters.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/builders/protocol/child_list.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <span>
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
    std::string title =
        inert_display_text(look.path.empty() ? look.title : path_file_name(substring(look.path)).to_string());
    std::unique_ptr<tab_builder> tab =
        look.badge == file_tab_badge::none
            ? std::make_unique<tab_builder>(std::move(title), select_file(post, look.mode, look.index))
            : render_commit_dialog_tab(look.mode, look.index, std::move(title),
                                       render_file_tab_badge(look.badge), post);
    tab->tool_tip = inert_display_text(look.path);
    if (look.menu_name) {
        tab->menus = menus;
        tab->menu_name = look.menu_name;
    }
    tab->selected = place.selected;
    tab->left_of_selected = place.left_of_selected;
    tab->right_of_selected = place.right_of_selected;
    tab->theme_class = place.last ? "tab end" : "tab";
    if (!look.path_variable)
        return tab;
    return with_path(std::move(tab), look.path);
}

// The key of a file tab: its section and its file (the untracked section's one tab has none). A file modified
// and staged at once has a tab in each section. The separators are alike but for their visibility, so they go
// by their place, unkeyed.
struct file_tab_key {
    tab_mode mode;
    std::string path;

    bool operator==(const file_tab_key&) const = default;
};

size_t key_hash(const file_tab_key& key) {
    return combine_key_hashes(std::hash<std::string>{}(key.path), size_t(key.mode));
}

control_key file_tab_key_of(const file_tab_look& look) {
    return control_key::of(file_tab_key{look.mode, look.path});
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

// The tabs a strip makes at first: a bar over thousands of files makes the tabs the screen shows and
// a margin, not every file's; the others are made as the strip scrolls towards them.
constexpr size_t tabs_made_at_once = 64;
// The tabs made on each side of a selected tab the strip had not made; more when a screen holds more.
constexpr size_t tabs_around_selected = 16;

// The room of the tabs not made, before or after the made ones.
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

// The row of file tabs with a separator before each, made for a window of the tabs only: the room
// of the tabs before the window, then separator k and tab k for each tab k of the window, then the
// room of the tabs after it; and the looks and selection it was last brought up to date with.
class file_tab_strip_control : public linear_container_control, public scroll_target {
public:
    file_tab_strip_control() : linear_container_control(row) {}

    std::vector<file_tab_look> shown;
    // The revision of the list the looks were read from; 0 when it could not tell.
    uint64_t shown_revision = 0;
    int32_t shown_selected = -2;
    resource_loader* shown_menus = nullptr;
    browse_page_post post;
    // The tabs with controls: shown[first, end).
    size_t first = 0;
    size_t end = 0;
    // The selected tab is new in the strip: it scrolls into view once laid out.
    bool reveal_selected = false;
    int reveal_tries_ = 0;

    // The selected tab's control, if made.
    control* selected_control() const {
        if (shown_selected < 0 || size_t(shown_selected) < first || size_t(shown_selected) >= end)
            return nullptr;
        const std::vector<SP<control>> made = made_controls();
        const size_t i = 2 * (size_t(shown_selected) - first) + 1;
        return i < made.size() ? made[i].get() : nullptr;
    }

    // Where the made children start among the children.
    size_t made_offset() const { return before_ ? 1 : 0; }

    // The made tabs' children in order, without the rooms.
    std::vector<SP<control>> made_controls() const {
        std::vector<SP<control>> out = ordered_children();
        std::erase_if(out, [this](const SP<control>& c) {
            return c.get() == before_.get() || c.get() == after_.get();
        });
        return out;
    }

    double before_width() const { return before_ ? before_->width : 0; }
    double after_width() const { return after_ ? after_->width : 0; }

    // The tabs to make around a selected tab the strip had not made.
    size_t margin_around_selected() const {
        if (tab_width_ <= 0 || screen_ <= 0)
            return tabs_around_selected;
        return std::max(tabs_around_selected, static_cast<size_t>(std::ceil(screen_ / tab_width_)));
    }

    // The mean width of a made tab with its separator, as the rooms take it: measured on the first
    // tabs made, then kept.
    double measure_tab_width() {
        if (tab_width_ <= 0 && end > first) {
            double made_width = 0;
            for (const SP<control>& child : made_controls())
                made_width += width_of(*child);
            if (made_width > 0)
                tab_width_ = made_width / double(end - first);
        }
        return tab_width_;
    }

    // Rooms of the given widths for the tabs before and after the made ones, where there are any.
    void set_rooms(double before, double after);

    // The separator and the tab of shown[k] as the strip shows them: made, or the given controls of
    // another tab's (either may be null) brought up to date through the builders, the tab taking
    // the key of shown[k] so that later renders find it.
    std::pair<SP<control>, SP<control>> make_tab(size_t k, control* old_separator = nullptr,
                                                 control* old_tab = nullptr) const;

    // Puts the made children in this order after the room before them, moving only those out of
    // place.
    void place_made(const std::vector<SP<control>>& made);

    // Where tab k starts from the first child's start, a room spreading its width evenly on its
    // tabs; k = the number of tabs: the strip's length.
    double position_of(size_t k);

    // Makes the tabs of [new_first, new_end) that lack controls and drops the others, the rooms
    // growing and shrinking by the width of what went and came so that the tabs left do not move.
    void move_window(size_t new_first, size_t new_end);

    // Makes the tabs of [new_first, new_end), none of them made, out of the controls of the made
    // ones, each brought up to date for its new tab; only the surplus is made or dropped. A focused
    // tab is never taken for another file. Answers the width of the new tabs.
    double remake_window(size_t new_first, size_t new_end);

    // --- scroll_target: the scroll area says what it shows of the strip ---
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect& visible, const rect&) override;
    void set_scroll_position(vec2 position) override { scroll_position_ = position; }
    vec2 scroll_position() override { return scroll_position_; }
    bool scrolls_horizontally() override { return true; }
    bool scrolls_vertically() override { return false; }

    void on_layout() override;

protected:
    ~file_tab_strip_control() override = default;

private:
    // The length a child takes in the row.
    double width_of(control& child) { return child.measure({0, 0}).preferred.x + spacing(); }
    // The tab at x (the strip's coordinates), a room spreading its width evenly on its tabs.
    size_t index_at(double x);
    // Every child centred across the row; the mask's last bit stands for all from the 32nd on.
    void centre_all() {
        const size_t count = ordered_children().size();
        set_centred_children(count >= 32 ? ~0u : (1u << count) - 1);
    }

    SP<unmade_tabs_control> before_;
    SP<unmade_tabs_control> after_;
    double tab_width_ = 0;
    // The width of the strip the scroll area last showed.
    double screen_ = 0;
    vec2 scroll_position_;
};

void file_tab_strip_control::set_rooms(double before, double after) {
    const auto place = [this](SP<unmade_tabs_control>& room, bool wanted, double width, int32_t at) {
        if (!wanted) {
            if (room) {
                remove_child(room.get());
                room = nullptr;
            }
            return;
        }
        if (!room) {
            room = new unmade_tabs_control;
            insert_child(room.get(), at);
        }
        if (room->width != width) {
            room->width = width;
            child_measure_changed(room.get());
        }
    };
    place(before_, first > 0, std::max(before, 0.0), 0);
    place(after_, end < shown.size(), std::max(after, 0.0), INT32_MAX);
    centre_all();
}

std::pair<SP<control>, SP<control>> file_tab_strip_control::make_tab(size_t k, control* old_separator,
                                                                     control* old_tab) const {
    const auto tab = static_cast<int32_t>(k);
    const std::unique_ptr<control_builder> separator =
        render_tab_separator(file_tab_separator_shown(tab, shown_selected));
    const std::unique_ptr<control_builder> builder =
        render_file_tab(shown[k], place_of_file_tab(tab, shown_selected, shown.size()), shown_menus, post);
    builder->key = file_tab_key_of(shown[k]);
    if (old_tab)
        old_tab->set_key(builder->key);
    return {create_or_update_child(separator.get(), old_separator),
            create_or_update_child(builder.get(), old_tab)};
}

void file_tab_strip_control::place_made(const std::vector<SP<control>>& made) {
    const size_t offset = made_offset();
    for (size_t position = 0; position < made.size(); ++position) {
        control* child = made[position].get();
        const std::vector<SP<control>>& ordered = ordered_children();
        const size_t at = offset + position;
        if (at < ordered.size() && ordered[at].get() == child)
            continue;
        if (child->parent() == this)
            move_child(child, static_cast<int32_t>(at));
        else
            insert_child(child, static_cast<int32_t>(at));
    }
}

double file_tab_strip_control::position_of(size_t k) {
    if (k < first)
        return first ? before_width() * double(k) / double(first) : 0;
    double x = before_width();
    const std::vector<SP<control>> made = made_controls();
    const size_t made_tabs = std::min(k, end) - first;
    for (size_t i = 0; i < 2 * made_tabs && i < made.size(); ++i)
        x += width_of(*made[i]);
    if (k <= end || end >= shown.size())
        return x;
    return x + after_width() * double(k - end) / double(shown.size() - end);
}

size_t file_tab_strip_control::index_at(double x) {
    const size_t n = shown.size();
    if (n == 0)
        return 0;
    const std::vector<SP<control>>& children = ordered_children();
    double at = x - (children.empty() ? 0 : children.front()->bounds().x0);
    if (at < before_width())
        return at <= 0 ? 0 : std::min(first - 1, static_cast<size_t>(at / before_width() * double(first)));
    at -= before_width();
    const std::vector<SP<control>> made = made_controls();
    for (size_t k = first; k < end; ++k) {
        const size_t i = 2 * (k - first);
        if (i + 1 >= made.size())
            break;
        at -= width_of(*made[i]) + width_of(*made[i + 1]);
        if (at < 0)
            return k;
    }
    if (end >= n || after_width() <= 0)
        return n - 1;
    return std::min(n - 1, end + static_cast<size_t>(at / after_width() * double(n - end)));
}

void file_tab_strip_control::move_window(size_t new_first, size_t new_end) {
    const size_t n = shown.size();
    new_end = std::min(new_end, n);
    if (n == 0 || new_first >= new_end || (new_first == first && new_end == end))
        return;
    // Makes [from, to) at child `at` onward; answers their width.
    const auto make_range = [this](size_t from, size_t to, size_t at) {
        double width = 0;
        for (size_t k = from; k < to; ++k) {
            auto [separator, tab] = make_tab(k);
            insert_child(separator.get(), static_cast<int32_t>(at++));
            insert_child(tab.get(), static_cast<int32_t>(at++));
            width += width_of(*separator) + width_of(*tab);
        }
        return width;
    };
    // Drops the made [from, to); answers their width.
    const auto drop_range = [this](size_t from, size_t to) {
        const std::vector<SP<control>> made = made_controls();
        double width = 0;
        for (size_t i = 2 * (from - first); i < 2 * (to - first); ++i) {
            width += width_of(*made[i]);
            remove_child(made[i].get());
        }
        return width;
    };
    double before = before_width();
    double after = after_width();
    if (new_end <= first || new_first >= end) {
        // Nothing made is kept: the new tabs start where the rooms had them, and the strip keeps its
        // length.
        const double total = position_of(n);
        before = position_of(new_first);
        const double made = remake_window(new_first, new_end);
        after = total - before - made;
    } else {
        if (new_first > first)
            before += drop_range(first, new_first);
        else if (new_first < first)
            before -= make_range(new_first, first, made_offset());
        first = new_first;
        if (new_end < end)
            after += drop_range(new_end, end);
        else if (new_end > end)
            after -= make_range(end, new_end, made_offset() + 2 * (end - first));
        end = new_end;
    }
    set_rooms(before, after);
}

double file_tab_strip_control::remake_window(size_t new_first, size_t new_end) {
    const std::vector<SP<control>> old = made_controls();
    const control* focused = focused_child();
    std::vector<SP<control>> made;
    made.reserve(2 * (new_end - new_first));
    // The made children alternate: a separator, then its tab.
    size_t old_tab = 1;
    for (size_t k = new_first; k < new_end; ++k) {
        const size_t separator = 2 * (k - new_first);
        while (old_tab < old.size() && old[old_tab].get() == focused)
            old_tab += 2;
        control* const tab = old_tab < old.size() ? old[old_tab].get() : nullptr;
        // Brought up to date out of the strip, as a made tab is: a tab selected in place would scroll
        // itself into view at once.
        if (tab)
            remove_child(tab);
        auto [new_separator, new_tab] =
            make_tab(k, separator < old.size() ? old[separator].get() : nullptr, tab);
        old_tab += 2;
        made.push_back(std::move(new_separator));
        made.push_back(std::move(new_tab));
    }
    remove_children_not_in(*this, old, made);
    first = new_first;
    end = new_end;
    place_made(made);
    double width = 0;
    for (const SP<control>& child : made)
        width += width_of(*child);
    return width;
}

void file_tab_strip_control::set_visible_rect(const rect& visible, const rect&) {
    screen_ = visible.x1 - visible.x0;
    const size_t n = shown.size();
    // A selected tab on its way into view keeps the tabs around it, for a few passes at most: the
    // view may be held elsewhere.
    if (reveal_selected) {
        control* tab = selected_control();
        if (tab && ++reveal_tries_ < 4 && !(tab->bounds().x0 >= visible.x0 && tab->bounds().x1 <= visible.x1))
            return;
        reveal_selected = false;
    }
    if (n == 0 || screen_ <= 0 || (first == 0 && end == n))
        return;
    // The tabs a screen each side of the view are made, and those three screens away go.
    const size_t low = index_at(visible.x0 - screen_);
    const size_t high = index_at(visible.x1 + screen_) + 1;
    if (high <= first || low >= end) {
        move_window(low, high);
        return;
    }
    size_t new_first = std::max(std::min(first, low), index_at(visible.x0 - 3 * screen_));
    size_t new_end = std::min(std::max(end, high), index_at(visible.x1 + 3 * screen_) + 1);
    // A focused tab stays, with the tabs between it and the view.
    if (control* focused = focused_child()) {
        const std::vector<SP<control>> made = made_controls();
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i].get() == focused) {
                new_first = std::min(new_first, first + i / 2);
                new_end = std::max(new_end, first + i / 2 + 1);
            }
    }
    move_window(new_first, new_end);
}

void file_tab_strip_control::on_layout() {
    linear_container_control::on_layout();
    if (!reveal_selected)
        return;
    control* tab = selected_control();
    if (!tab) {
        reveal_selected = false;
        return;
    }
    if (scroll_area_control* area = find_enclosing_scroll_area(tab)) {
        rect r = visible_rect_in_scroll_areas(area, tab);
        const double room = ui_scaled(48);
        r.x0 -= room;
        r.x1 += room;
        area->scroll_rect_into_view(r, 1, false, true);
    }
}

// The first tab whose look differs from the one the strip keeps; the shorter list's length when
// the looks are the same as far as both go.
size_t first_changed_look(const std::vector<file_tab_look>& kept, const file_tab_list& tabs) {
    const size_t common = std::min(kept.size(), tabs.size());
    for (size_t k = 0; k < common; ++k)
        if (!(kept[k] == tabs.at(k)))
            return k;
    return common;
}

void assign_look(file_tab_look& look, const file_tab_view& view) {
    look.mode = view.mode;
    look.index = view.index;
    look.path.assign(view.path);
    look.title.assign(view.title);
    look.path_variable = view.path_variable;
    look.badge = view.badge;
    look.menu_name = view.menu_name;
}

// Brings the looks the strip keeps up to date from tab `from` on. A look that stayed keeps its
// strings, and a changed one reuses their room: a render over thousands of files allocates only
// for what grew.
void update_looks(std::vector<file_tab_look>& kept, const file_tab_list& tabs, size_t from) {
    const size_t kept_before = kept.size();
    kept.resize(tabs.size());
    for (size_t k = from; k < kept.size(); ++k) {
        const file_tab_view view = tabs.at(k);
        if (k >= kept_before || !(kept[k] == view))
            assign_look(kept[k], view);
    }
}

// Brings the strip up to date through the keyed reconcile: each tab whose file had a tab before
// keeps that tab's control (and the separator before it), wherever the file moved to, so a moved
// tab keeps its focus; a tab or separator the last update left as this one would is not touched.
// A tab kept as it was keeps the click handler it was made with, which posts to the same page.
class file_tab_strip_builder : public basic_control_builder {
public:
    file_tab_strip_builder(std::unique_ptr<file_tab_list> tabs, int32_t selected, resource_loader* menus,
                           browse_page_post post)
        : tabs_(std::move(tabs)), selected_(selected), menus_(menus), post_(std::move(post)) {}

    void update(control& existing) override {
        auto& strip = static_cast<file_tab_strip_control&>(existing);
        update_basic(strip);
        strip.set_fill_children(0);
        strip.set_fill_cross(false);
        strip.post = post_;
        const size_t n = tabs_->size();
        // The window of made tabs stays where it was, at least a first screen's worth; a selected tab
        // outside it moves it to the selected tab, so that the tab can scroll into view.
        size_t first = 0;
        size_t end = 0;
        if (n > 0) {
            end = std::min(strip.end, n);
            first = std::min(strip.first, end);
            // A window that reached the last tab reaches the tabs added after it; one past the last
            // tab takes the last ones.
            if (strip.end >= strip.shown.size())
                end = std::min(n, std::max(end, first + tabs_made_at_once));
            if (first == end)
                first = end - std::min(end, tabs_made_at_once);
            const auto selected = static_cast<size_t>(selected_);
            if (selected_ >= 0 && selected < n && (selected < first || selected >= end)) {
                const size_t margin = strip.margin_around_selected();
                first = selected > margin ? selected - margin : 0;
                end = std::min(n, selected + margin + 1);
            }
        }
        const size_t count = n == 0 ? 1 : 2 * (end - first);
        // A list at the revision the looks were read from is not read again: over thousands of
        // files, that comparison is most of a render.
        const uint64_t revision = tabs_->revision();
        const bool same_revision =
            revision != 0 && revision == strip.shown_revision && strip.shown.size() == n;
        const size_t changed_from = same_revision ? n : first_changed_look(strip.shown, *tabs_);
        const bool same_looks = strip.shown.size() == n && changed_from == n;
        strip.shown_revision = revision;
        // Most renders change nothing here; such a render leaves every child alone.
        if (same_looks && strip.shown_menus == menus_ && strip.shown_selected == selected_ &&
            strip.first == first && strip.end == end && strip.made_controls().size() == count)
            return;
        // The rooms keep their widths while they stand for the same tabs, and the tabs the strip
        // keeps making stay where they were; a window moved to tabs not made is placed by the mean
        // width of a tab.
        const bool same_count = strip.shown.size() == n;
        const bool overlaps = first < strip.end && strip.first < end;
        const double before = !same_count            ? -1
                              : first == strip.first ? strip.before_width()
                              : overlaps             ? strip.position_of(first)
                                                     : -1;
        const double after = same_count && end == strip.end ? strip.after_width() : -1;
        const std::vector<SP<control>> old = strip.made_controls();
        strip_before was{strip.first, strip.shown.size(), strip.shown_selected, !same_looks, {}};
        if (!same_looks) {
            was.made_looks.assign(strip.shown.begin() + std::min(strip.first, strip.shown.size()),
                                  strip.shown.begin() + std::min(strip.end, strip.shown.size()));
            update_looks(strip.shown, *tabs_, changed_from);
        }
        // A window moved clear of the made tabs keeps none of them by key unless files moved: the
        // tabs it dropped are brought up to date for the new ones rather than dropped and made anew.
        const std::vector<control*> retaken =
            reconcile_strip(strip, old, first, count, was, /*retake_dropped_tabs=*/!overlaps);
        strip.first = first;
        strip.end = end;
        strip.shown_selected = selected_;
        strip.shown_menus = menus_;
        const double tab_width = strip.measure_tab_width();
        strip.set_rooms(before >= 0 ? before : tab_width * double(first),
                        after >= 0 ? after : tab_width * double(n - end));
        // A selected tab made anew, or taken over from another file, scrolls itself into view only once
        // the strip has laid it out.
        control* const selected = strip.selected_control();
        const bool was_made =
            std::any_of(old.begin(), old.end(), [&](const SP<control>& c) { return c.get() == selected; });
        if (selected && (!was_made || std::find(retaken.begin(), retaken.end(), selected) != retaken.end())) {
            strip.reveal_selected = true;
            strip.reveal_tries_ = 0;
            strip.mark_layout_dirty();
        }
    }

protected:
    SP<control> make() override {
        SP<file_tab_strip_control> made(new file_tab_strip_control);
        update(*made);
        return made;
    }
    bool accepts(control* existing) override { return dynamic_cast<file_tab_strip_control*>(existing); }

private:
    // How the strip stood before this update: its first made tab, its number of tabs, the selected
    // one, and what its made tabs were made from.
    struct strip_before {
        size_t first;
        size_t count;
        int32_t selected;
        // When the update changes the looks, the made tabs' looks are copied first into made_looks;
        // else the strip's own looks are still theirs.
        bool looks_changed;
        std::vector<file_tab_look> made_looks;

        // The look tab k was made from; null for a tab without one.
        const file_tab_look* look_of(size_t k, const std::vector<file_tab_look>& shown) const {
            if (!looks_changed)
                return k < shown.size() ? &shown[k] : nullptr;
            return k >= first && k - first < made_looks.size() ? &made_looks[k - first] : nullptr;
        }
    };

    // Brings the made children up to date through the shared keyed reconcile: each tab whose file
    // had a tab keeps that tab's control, wherever the file moved, and each separator the one at its
    // place; a child the last update left as this one would make it is not touched. With
    // retake_dropped_tabs, a tab no file kept is given, in order, to a tab that found none, taking
    // its key, unless it is focused. Answers the controls so given.
    std::vector<control*> reconcile_strip(file_tab_strip_control& strip, const std::vector<SP<control>>& old,
                                          size_t first, size_t count, const strip_before& was,
                                          bool retake_dropped_tabs) {
        const std::vector<file_tab_look>& tabs = strip.shown;
        std::vector<strip_child_builder> builders;
        builders.reserve(count);
        std::vector<control_builder*> pointers;
        pointers.reserve(count);
        for (size_t position = 0; position < count; ++position) {
            const auto k = static_cast<int32_t>(first + position / 2);
            if (position % 2 == 0) {
                builders.emplace_back(nullptr, file_tab_place{}, file_tab_separator_shown(k, selected_),
                                      menus_, post_);
            } else {
                builders.emplace_back(&tabs[size_t(k)], place_of_file_tab(k, selected_, tabs.size()), false,
                                      menus_, post_);
                builders.back().key = file_tab_key_of(tabs[size_t(k)]);
            }
            pointers.push_back(&builders.back());
        }
        std::vector<size_t> match = match_children(old, pointers);
        const std::vector<control*> retaken =
            retake_dropped_tabs ? retake_unmatched_tabs(strip, old, pointers, match, first, was)
                                : std::vector<control*>();
        // What each taken child was made from: the old tab at its old place.
        const bool same_menus = strip.shown_menus == menus_;
        for (size_t position = 0; position < count; ++position) {
            const size_t from = match[position];
            if (from == no_child)
                continue;
            const auto k = static_cast<int32_t>(first + position / 2);
            const auto old_k = static_cast<int32_t>(was.first + from / 2);
            strip_child_builder& builder = builders[position];
            if (position % 2 == 0) {
                // Every separator is made by the same builder.
                builder.set_taken_state(file_tab_separator_shown(old_k, was.selected) ==
                                                file_tab_separator_shown(k, selected_)
                                            ? strip_child_builder::taken_state::as_made
                                            : strip_child_builder::taken_state::same_kind);
                continue;
            }
            const file_tab_look* old_look = was.look_of(size_t(old_k), tabs);
            // A tab taken over from another file is the real builder's to judge.
            if (!old_look || old_look->mode != tabs[size_t(k)].mode || old_look->path != tabs[size_t(k)].path)
                continue;
            const file_tab_look& look = tabs[size_t(k)];
            // render_file_tab wraps a tab in a context container exactly when it sets a path.
            if (same_menus && *old_look == look &&
                place_of_file_tab(old_k, was.selected, was.count) ==
                    place_of_file_tab(k, selected_, tabs.size()))
                builder.set_taken_state(strip_child_builder::taken_state::as_made);
            else if (old_look->path_variable == look.path_variable)
                builder.set_taken_state(strip_child_builder::taken_state::same_kind);
        }
        const std::vector<SP<control>> made = reconcile_matched(old, pointers, match);
        remove_children_not_in(strip, old, made);
        strip.place_made(made);
        return retaken;
    }

    // Gives each tab no builder took, but a focused one, to a builder of a tab that took none, under
    // that builder's key, taking it out of the strip until it is placed; answers them. A tab goes
    // first to a builder whose tab shows the same badge, which its update then keeps rather than
    // making the badge anew; what is left goes in order.
    std::vector<control*> retake_unmatched_tabs(file_tab_strip_control& strip,
                                                const std::vector<SP<control>>& old,
                                                std::span<control_builder* const> builders,
                                                std::vector<size_t>& match, size_t first,
                                                const strip_before& was) const {
        std::vector<bool> taken(old.size(), false);
        for (const size_t from : match)
            if (from != no_child)
                taken[from] = true;
        const control* focused = strip.focused_child();
        const auto free_tab = [&](size_t from) {
            return !taken[from] && !old[from]->key().empty() && old[from].get() != focused;
        };
        const auto shape_of_old = [&](size_t from) {
            const file_tab_look* look = was.look_of(was.first + from / 2, strip.shown);
            return look ? std::optional(std::pair(look->badge, look->path_variable)) : std::nullopt;
        };
        std::vector<control*> retaken;
        const auto retake = [&](size_t position, size_t from) {
            // Brought up to date out of the strip, as a made tab is: a tab selected in place would
            // scroll itself into view at once.
            strip.remove_child(old[from].get());
            old[from]->set_key(builders[position]->key);
            match[position] = from;
            taken[from] = true;
            retaken.push_back(old[from].get());
        };
        for (size_t position = 1; position < builders.size(); position += 2) {
            if (match[position] != no_child)
                continue;
            const file_tab_look& look = strip.shown[first + position / 2];
            for (size_t from = 0; from < old.size(); ++from)
                if (free_tab(from) && shape_of_old(from) == std::pair(look.badge, look.path_variable)) {
                    retake(position, from);
                    break;
                }
        }
        size_t from = 0;
        for (size_t position = 1; position < builders.size(); position += 2) {
            if (match[position] != no_child)
                continue;
            while (from < old.size() && !free_tab(from))
                ++from;
            if (from == old.size())
                break;
            retake(position, from);
        }
        return retaken;
    }

    std::unique_ptr<file_tab_list> tabs_;
    int32_t selected_;
    resource_loader* menus_;
    browse_page_post post_;
};

// The commit dialog's file tabs: the unmerged, modified and staged lists of the table of contents
// (all entries, whatever its filter shows) with the untracked files' one tab between the modified
// and the staged ones.
class commit_dialog_tab_list final : public file_tab_list {
public:
    explicit commit_dialog_tab_list(const browse_working_state& working)
        : working_(working), contents_(working.table_of_contents),
          untracked_title_(working.untracked_files.empty()
                               ? std::string()
                               : "Untracked Files (" + std::to_string(working.untracked_files.size()) + ")") {
    }

    size_t size() const override {
        return untracked_at() + untracked_tabs() + contents_.staged_entries.size();
    }

    // The looks come from the working lists and their records, which the page replaces together.
    uint64_t revision() const override { return contents_.working_revision(); }

    file_tab_view at(size_t k) const override {
        if (k < contents_.unmerged_entries.size())
            return file_view(tab_mode::unmerged, k, contents_.unmerged_entries[k].path,
                             file_tab_badge::unmerged, "Unmerged File.velvane-menu");
        k -= contents_.unmerged_entries.size();
        if (k < contents_.modified_entries.size())
            return file_view(tab_mode::modified, k, contents_.modified_entries[k].path, modified_badge(k),
                             "Modified File.velvane-menu");
        k -= contents_.modified_entries.size();
        if (k < untracked_tabs())
            return {tab_mode::untracked,
                    -1,
                    {},
                    untracked_title_,
                    false,
                    file_tab_badge::untracked,
                    "Untracked File Section.velvane-menu"};
        k -= untracked_tabs();
        return file_view(tab_mode::staged, k, contents_.staged_entries[k].path, staged_badge(k),
                         "Index File.velvane-menu");
    }

    // The position of the tab that selects the file; -1 for the summary, -2 for no tab.
    int32_t position_of(const file_selection_target& file) const {
        if (file == file_selection_target::none())
            return -1;
        const auto in = [&](size_t list_at, size_t list_size) {
            return file.index >= 0 && size_t(file.index) < list_size
                       ? static_cast<int32_t>(list_at + size_t(file.index))
                       : -2;
        };
        switch (file.section) {
        case section_unmerged:
            return in(0, contents_.unmerged_entries.size());
        case section_modified:
            return in(contents_.unmerged_entries.size(), contents_.modified_entries.size());
        case section_untracked:
            return file.index == -1 && untracked_tabs() ? static_cast<int32_t>(untracked_at()) : -2;
        case section_staged:
            return in(untracked_at() + untracked_tabs(), contents_.staged_entries.size());
        case section_none:
        case section_commit_changes:
        case section_commit_tree:
            break;
        }
        return -2;
    }

private:
    size_t untracked_at() const {
        return contents_.unmerged_entries.size() + contents_.modified_entries.size();
    }
    size_t untracked_tabs() const { return working_.untracked_files.empty() ? 0 : 1; }

    static file_tab_view file_view(tab_mode mode, size_t index, const std::string& path, file_tab_badge badge,
                                   const char* menu) {
        return {mode, static_cast<int32_t>(index), path, {}, true, badge, menu};
    }

    // A modified file gone from the work tree shows the deleted form.
    file_tab_badge modified_badge(size_t i) const {
        const int32_t item = contents_.modified_entries[i].item;
        if (item < 0 || size_t(item) >= working_.modified_files.size())
            return file_tab_badge::modified;
        const ostrel::working_diff_entry& file = working_.modified_files[size_t(item)];
        return !ostrel::object_id_is_zero(file.old_id) && !file.exists ? file_tab_badge::modified_deleted
                                                                       : file_tab_badge::modified;
    }

    // A staged change that deletes the file shows the deleted form.
    file_tab_badge staged_badge(size_t i) const {
        const int32_t item = contents_.staged_entries[i].item;
        if (item < 0 || size_t(item) >= working_.staged_files.size())
            return file_tab_badge::staged;
        const ostrel::diff_summary_entry& file = working_.staged_files[size_t(item)];
        return !ostrel::object_id_is_zero(file.old_id) && ostrel::object_id_is_zero(file.new_id)
                   ? file_tab_badge::staged_deleted
                   : file_tab_badge::staged;
    }

    const browse_working_state& working_;
    const table_of_contents_model& contents_;
    std::string untracked_title_;
};

// The commit details' file tabs: one per changed file, named by its new path (its old one when
// deleted), without badge or menu.
class commit_file_tab_list final : public file_tab_list {
public:
    explicit commit_file_tab_list(const std::vector<ostrel::diff_summary_entry>* entries)
        : entries_(entries) {}

    size_t size() const override { return entries_ ? entries_->size() : 0; }

    file_tab_view at(size_t k) const override {
        return {tab_mode::commit_file,
                static_cast<int32_t>(k),
                display_path((*entries_)[k]).view(),
                {},
                false,
                file_tab_badge::none,
                nullptr};
    }

private:
    const std::vector<ostrel::diff_summary_entry>* entries_;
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
                                                        std::unique_ptr<file_tab_list> tabs, int32_t selected,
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
    // The strip's length changes as tabs are made and their rooms measured again: an area held at
    // its right end would pull the view back there after a selected tab scrolled into view.
    area->stick_to_right = 0;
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

std::unique_ptr<control_builder> render_commit_dialog_tabs(const browse_working_state& working,
                                                           const file_selection_target& details_view,
                                                           resource_loader* menus,
                                                           const browse_page_post& post) {
    auto tabs = std::make_unique<commit_dialog_tab_list>(working);
    const int32_t selected = tabs->position_of(details_view);
    return render_details_tab_bar(summary_tab(post), std::move(tabs), selected, menus, post);
}

std::unique_ptr<control_builder>
render_commit_details_tabs(const browse_history_state& page,
                           const std::vector<ostrel::diff_summary_entry>* entries,
                           const browse_page_post& post) {
    return render_details_tab_bar(summary_tab(post), std::make_unique<commit_file_tab_list>(entries),
                                  page.details_view.index, nullptr, post);
}

// The window's tabs: selection, strip, title, showing and closing the window.
#include "corvane/app/windows/root_control.h"

#include "core/memory/memory_arena.h"
#include "corvane/app/windows/root_tabs.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/px_menu.h"
#include "platform/px_placement.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <cstdlib>
#include <string>

namespace {

// Until the first page is ready the root looks again this often; the window shows at the latest
// after the fallback, ready or not.
constexpr int show_poll_ms = 10;
constexpr int show_fallback_ms = 250;
// The delay puts the close on a later turn of the queue, after the call that removed the tab has
// returned.
constexpr int close_delay_ms = 1;

SP<button_control> make_strip_button(const char* button_class, const char* icon_class) {
    SP<button_control> button(new button_control);
    button->set_class(button_class);
    SP<themed_control> icon(new themed_control);
    icon->set_class(icon_class);
    button->add_child(icon.get());
    return button;
}

// Reads the chosen entry's identifier as a tab index.
class tab_menu_delegate final : public px_menu_delegate {
public:
    // The strong reference keeps the root alive for as long as the menu holds its delegate, so a
    // choice made late still finds it.
    explicit tab_menu_delegate(SP<root_control> root) : root_(std::move(root)) {}
    void run(const char* command, px_window_t*, void*, bool, bool) override {
        root_->tab_menu_chosen(command);
    }
    void query(const char*, px_window_t*, void*, menu_item_state&, std::vector<keystroke>&) override {}

private:
    SP<root_control> root_;
};

} // namespace

root_control::root_control(window_factory* factory, bool allow_multiple_tabs, root_callbacks callbacks)
    : factory_(factory), allow_multiple_tabs_(allow_multiple_tabs), callbacks_(std::move(callbacks)) {
    // Only queues a timer; the poll runs later, when the constructor is done.
    maybe_schedule_show_window();
    // Held weakly: a window closed before the fallback fires must not live on in the queue, past
    // the timers its controls were built with.
    px_set_timeout(
        [weak = weak_ref<root_control>(this)] {
            // Unlike the poll, this asks neither for a selected tab nor for a ready page, so a
            // slow page cannot keep the window hidden. Without a window it does nothing and
            // polling goes on.
            if (SP<root_control> self = weak.lock(); self && !self->window_shown_)
                self->show_window_now();
        },
        show_fallback_ms);

    source_ = SP<root_data_source>(new root_data_source(*this));
    SP<root_tabset_control> strip(new root_tabset_control(factory_, source_.get()));
    strip->set_handler(this);
    strip_ = strip.get();
    SP<scroll_area_control> scroll(new scroll_area_control(strip.get(), strip.get()));
    scroll->show_bars = false;
    scroll->horizontal_wheel = true;

    SP<button_control> dropdown = make_strip_button("tab_dropdown_button", "tab_select_dropdown_icon");
    dropdown->set_on_click([this] { show_tab_menu(); });
    dropdown_ = dropdown.get();
    SP<button_control> new_tab = make_strip_button("new_tab_button", "new_tab_icon");
    new_tab->set_on_click([this] {
        if (callbacks_.new_tab)
            callbacks_.new_tab(*this);
    });

    root_tabs_ = SP<linear_container_control>(new linear_container_control(linear_container_control::row));
    root_tabs_->set_class("root_tabs");
    root_tabs_->insert_child(scroll.get(), 0);
    root_tabs_->insert_child(dropdown.get(), 1);
    root_tabs_->insert_child(new_tab.get(), 2);
    root_tabs_->set_fill_children(1);
    add_child(root_tabs_.get());
}

// The source was built with a reference to this root and is counted, so it may live longer and
// must be cut off. Tabs can outlive the root too; one that already listens to another root is left
// alone.
root_control::~root_control() {
    source_->detach();
    for (const SP<repo_client_control>& tab : tabs_) {
        if (tab->listener() == this)
            tab->set_listener(nullptr);
    }
}

// Null both for a selection of -1 and for an index past the end, so callers need only the null
// check.
repo_client_control* root_control::selected_tab() const {
    return selected_ >= 0 && selected_ < int32_t(tabs_.size()) ? tabs_[size_t(selected_)].get() : nullptr;
}

// Compares addresses only, so any control may be passed; one that is not a tab itself gives -1.
int32_t root_control::index_of(const control* tab) const {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].get() == tab)
            return int32_t(i);
    }
    return -1;
}

// All tabs get the same rectangle below the strip and only the selected one is visible. With the
// strip hidden h stays 0 and the tab fills the window.
void root_control::on_layout() {
    const rect own = local_rect();
    const double width = own.x1 - own.x0;
    const double height = own.y1 - own.y0;
    double h = 0;
    if (tab_strip_visible_) {
        h = root_tabs_->measure({width, height}).preferred.y;
        root_tabs_->set_bounds({0, 0, width, h});
    } else {
        root_tabs_->set_bounds({});
    }
    for (size_t i = 0; i < tabs_.size(); ++i) {
        tabs_[i]->set_bounds({0, h, width, height});
        tabs_[i]->set_visible(int32_t(i) == selected_);
    }
}

// --- Adding and removing ---

void root_control::add_tab(repo_client_control* tab, bool select) {
    // Holds the tab through the call, so that a caller passing its only reference by pointer does
    // not lose it.
    SP<repo_client_control> held(tab);
    if (!tab)
        return;
    // A root limited to one tab drops a second one without a word to the caller.
    if (!allow_multiple_tabs_ && !tabs_.empty())
        return;
    const int32_t index = int32_t(tabs_.size());
    insert_tab(index, tab);
    // The subscriber hears of the row only after tabs_ holds it, so that what it reads back
    // already matches the message.
    if (table_data_source::subscriber* strip = source_->current_subscriber()) {
        strip->begin_changes();
        strip->rows_inserted(index, 1, true);
        strip->end_changes();
    }
    // The new index is never the selected one, so select_tab cannot return early here.
    if (select)
        select_tab(index);
    update_tab_strip_visibility();
}

void root_control::insert_tab(int32_t index, repo_client_control* tab) {
    // Leaving the previous parent may drop the last other reference to the tab; this one carries
    // it over.
    SP<repo_client_control> held(tab);
    // A tab dragged in from another window still hangs in that window's tree until its strip
    // lets it go.
    if (control* previous = tab->parent())
        previous->remove_child(tab);
    // Keeps the selection on the same tab: with tab 1 selected, an insertion at 1 moves it to 2.
    if (selected_ != -1 && selected_ >= index)
        ++selected_;
    tabs_.insert(tabs_.begin() + index, held);
    add_child(tab);
    // Taking over parent and listener here is what lets the old root's detach, if it runs later,
    // find nothing of its own to undo.
    tab->set_listener(this);
    update_tab_strip_visibility();
    update_tab_visibility();
    remember_repository(*tab);
}

// An index equal to the tab count appends; anything beyond is refused.
void root_control::insert_and_select_tab(int32_t index, repo_client_control* tab) {
    if (!tab || index < 0 || index > int32_t(tabs_.size()))
        return;
    insert_tab(index, tab);
    if (table_data_source::subscriber* strip = source_->current_subscriber()) {
        strip->begin_changes();
        strip->rows_inserted(index, 1, false);
        strip->end_changes();
    }
    // insert_tab has moved any selection at or after index up by one, so index is not selected yet
    // and this takes full effect.
    select_tab(index);
}

// Swaps the selected tab for another in the same place; with nothing selected it does nothing.
void root_control::replace_tab(repo_client_control* tab) {
    SP<repo_client_control> held(tab);
    const int32_t index = selected_;
    if (!tab || index < 0)
        return;
    // Deselecting first matters twice: the old tab's row is unmarked while the tab is still there,
    // and select_tab(index) below would return at once if index were still selected.
    select_tab(-1);
    SP<repo_client_control> old = tabs_[size_t(index)];
    detach(*old);
    if (control* previous = tab->parent())
        previous->remove_child(tab);
    tabs_[size_t(index)] = held;
    add_child(tab);
    tab->set_listener(this);
    remember_repository(*tab);
    select_tab(index);
    if (table_data_source::subscriber* strip = source_->current_subscriber()) {
        strip->begin_changes();
        strip->rows_changed(index, 1);
        strip->end_changes();
    }
}

void root_control::remove_tab(repo_client_control* tab) {
    const int32_t index = index_of(tab);
    if (index >= 0)
        remove_tab_at(index);
}

// Each link is undone only if it still points here, because a tab that has moved to another window
// already has a new parent and listener.
void root_control::detach(repo_client_control& tab) {
    if (tab.parent() == this)
        remove_child(&tab);
    if (tab.listener() == this)
        tab.set_listener(nullptr);
}

// Expects a valid index; remove_tab and close_tab check it first. The local reference keeps the
// tab alive after the vector lets it go.
void root_control::remove_tab_at(int32_t index) {
    SP<repo_client_control> tab = tabs_[size_t(index)];
    detach(*tab);
    tabs_.erase(tabs_.begin() + index);
    if (table_data_source::subscriber* strip = source_->current_subscriber()) {
        strip->begin_changes();
        strip->rows_removed(index, 1, true);
        strip->end_changes();
    }
    // Comes after the erase, because the new selection is judged by the new tab count.
    adjust_selection_after_removal(index);
    maybe_close_window();
    update_tab_strip_visibility();
}

// Lets a tab go without closing it: unlike remove_tab_at it sends the strip no rows_removed, and
// unlike close_tab it does not call tab_closed.
void root_control::take_tab(int32_t index) {
    if (index < 0 || index >= int32_t(tabs_.size()))
        return;
    SP<repo_client_control> tab = tabs_[size_t(index)];
    detach(*tab);
    tabs_.erase(tabs_.begin() + index);
    adjust_selection_after_removal(index);
    update_tab_strip_visibility();
    update_tab_visibility();
    maybe_close_window();
}

// --- Selection ---

void root_control::adjust_selection_after_removal(int32_t index) {
    if (selected_ == -1)
        return;
    // Removing the selected tab needs a new choice. Removing one before it only shifts the number:
    // with tab 2 selected, taking out tab 0 makes it 1 and the same page stays up. A later tab
    // changes nothing.
    if (index == selected_)
        reselect_after_removal();
    else if (index < selected_)
        --selected_;
}

void root_control::reselect_after_removal() {
    // The index stays, so the right-hand neighbour moves into it; only at the end does it step
    // back. With three tabs, removing selected tab 1 selects the former tab 2, while removing
    // selected tab 2 selects tab 1. Removing the last remaining tab gives -1.
    if (selected_ >= int32_t(tabs_.size()))
        --selected_;
    update_tab_visibility();
    if (repo_client_control* tab = selected_tab()) {
        mark_row(selected_, true);
        focus(*tab);
    }
    mark_layout_dirty();
    update_window_title();
}

// An index of -1 clears the selection. Selecting the current tab again returns at once, without
// moving the focus.
void root_control::select_tab(int32_t index) {
    if (index == selected_ || index < -1 || index >= int32_t(tabs_.size()))
        return;
    const int32_t previous = selected_;
    // Set before the calls below, since selected_tab, the visibility and the title all read it.
    selected_ = index;
    if (previous != -1)
        mark_row(previous, false);
    update_tab_visibility();
    if (repo_client_control* tab = selected_tab()) {
        mark_row(index, true);
        if (table_data_source::subscriber* strip = source_->current_subscriber())
            strip->show_row(index, false, true);
        focus(*tab);
    }
    mark_layout_dirty();
    update_window_title();
}

// The strip may have no subscriber, or count fewer tabs than the root for a moment; such marks are
// dropped.
void root_control::mark_row(int32_t index, bool selected) {
    table_data_source::subscriber* strip = source_->current_subscriber();
    if (!strip || index < 0 || index >= strip_->tab_count())
        return;
    if (selected)
        strip->row_selected(index);
    else
        strip->row_deselected(index);
}

// Climbs from any control inside a page to the tab that holds it. If no ancestor is a tab, the
// selection stays.
void root_control::select_tab_control(control* c) {
    for (; c; c = c->parent()) {
        const int32_t index = index_of(c);
        if (index >= 0) {
            select_tab(index);
            return;
        }
    }
}

void root_control::select_adjacent_tab(bool forward) {
    const int32_t n = int32_t(tabs_.size());
    if (n == 0)
        return;
    const int32_t d = forward ? 1 : -1;
    // Wraps at both ends. The second addition of n is needed because % keeps the sign: with three
    // tabs, going back from 0 gives -1 % 3 = -1, then 3 - 1 = 2.
    select_tab((n + (selected_ + d) % n) % n);
}

// --- What the tabs tell ---

void root_control::title_changed(repo_client_control& tab) {
    const int32_t index = index_of(&tab);
    if (index < 0)
        return;
    if (table_data_source::subscriber* strip = source_->current_subscriber()) {
        strip->begin_changes();
        strip->rows_changed(index, 1);
        strip->end_changes();
    }
    update_window_title();
    remember_repository(tab);
}

void root_control::local_changes_changed(repo_client_control& tab) {
    const int32_t index = index_of(&tab);
    if (index < 0)
        return;
    if (table_data_source::subscriber* strip = source_->current_subscriber()) {
        strip->begin_changes();
        strip->rows_changed(index, 1);
        strip->end_changes();
    }
}

// Shows the window without waiting for the next poll, but maybe_show_window still checks that the
// selected tab is the ready one.
void root_control::ready() {
    if (!window_shown_)
        maybe_show_window();
}

// --- Strip, visibility and title ---

void root_control::update_tab_strip_visibility() {
    // One tab needs no strip; it appears with the second. The early return spares a layout when
    // the answer is unchanged.
    const bool visible = tabs_.size() > 1;
    if (visible == tab_strip_visible_)
        return;
    if (control* p = parent())
        p->set_attributes(root_attribute::panel_visible, visible, false);
    tab_strip_visible_ = visible;
    mark_layout_dirty();
}

void root_control::update_tab_visibility() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        tabs_[i]->set_visible(int32_t(i) == selected_);
        tabs_[i]->mark_state_dirty();
    }
}

// Without a window nothing is stored in window_title_, so the title still counts as new on a later
// call. With no tab selected the window keeps its last title.
void root_control::update_window_title() {
    repo_client_control* tab = selected_tab();
    if (!window() || !tab)
        return;
    const tab_title& title = tab->title();
    if (title == window_title_)
        return;
    window_title_ = title;
    if (px_window_t* native = window()->native_window())
        px_set_window_title(native, title.subtitle.c_str(), nullptr, title.flags);
}

void root_control::remember_repository(const repo_client_control& tab) {
    auto& model = const_cast<repo_client_control&>(tab).model();
    // Only browse pages count as visits to a repository, and a page whose path is not known yet is
    // passed over.
    if (model.arguments().kind() != repo_client_page_kind::browse)
        return;
    const std::string& path = tab.title().path;
    if (!path.empty())
        repository_history_.add(path);
}

// --- Showing and closing the window ---

void root_control::maybe_schedule_show_window() {
    if (window_shown_)
        return;
    px_set_timeout(
        [weak = weak_ref<root_control>(this)] {
            if (SP<root_control> self = weak.lock()) {
                self->maybe_show_window();
                self->maybe_schedule_show_window();
            }
        },
        show_poll_ms);
}

void root_control::maybe_show_window() {
    repo_client_control* tab = selected_tab();
    if (window_shown_ || !window() || !tab)
        return;
    if (tab->model().is_ready())
        show_window_now();
}

// The flag makes showing a one-time step, whichever of the poll, ready or the fallback comes
// first.
void root_control::show_window_now() {
    if (window_shown_ || !window())
        return;
    window_shown_ = true;
    window()->show();
}

void root_control::maybe_close_window() {
    // Weak: a window closed meanwhile takes its root along; a strong hold would keep the root, its
    // tabs and what they hold until the queue runs or drops the call, past the services they use.
    px_set_timeout(
        [weak = weak_ref<root_control>(this)] {
            const SP<root_control> self = weak.lock();
            if (!self)
                return;
            // As the window's own close button does: the owner is asked first.
            if (self->tabs_.empty() && self->window() && self->window()->native_window())
                px_close_window(self->window()->native_window());
        },
        close_delay_ms);
}

// --- The strip's requests ---

void root_control::close_tab(int32_t index) {
    if (index < 0 || index >= int32_t(tabs_.size()))
        return;
    // The callback may drop the tab from this root, and it is still needed for the lookup below.
    SP<repo_client_control> tab = tabs_[size_t(index)];
    if (callbacks_.tab_closed)
        callbacks_.tab_closed(*tab, window());
    // The callback may have moved the tabs.
    const int32_t now = index_of(tab.get());
    if (now >= 0)
        remove_tab_at(now);
}

// False tells the strip that nobody took the drop, either because the payload is no tab or because
// the owner set no callback.
bool root_control::tab_dropped_outside(vec2 point, ref_counted* payload) {
    repo_client_control* tab = dragged_tab(payload);
    if (!tab || !callbacks_.tab_dropped_outside)
        return false;
    callbacks_.tab_dropped_outside(*tab, point);
    return true;
}

void root_control::strip_double_clicked() {
    if (callbacks_.new_tab)
        callbacks_.new_tab(*this);
}

// Pairs each caption with its index as text, the form tab_menu_chosen parses back.
std::vector<std::pair<std::string, std::string>> root_control::tab_menu_entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (size_t i = 0; i < tabs_.size(); ++i)
        entries.emplace_back(tabs_[i]->title().title, std::to_string(i));
    return entries;
}

void root_control::tab_menu_chosen(const char* identifier) {
    // An empty identifier has to be refused here, since strtol would read it as 0 and the first
    // tab would be selected.
    if (!identifier || !*identifier)
        return;
    char* end = nullptr;
    const long index = std::strtol(identifier, &end, 10);
    // The whole text must be a number in range: "2" selects tab 2, while "2x" is ignored. The
    // range check also covers tabs closed while the menu was open.
    if (*end == '\0' && index >= 0 && index < long(tabs_.size()))
        select_tab(int32_t(index));
}

void root_control::show_tab_menu() {
    px_window_t* native = window() ? window()->native_window() : nullptr;
    if (!native || tabs_.empty())
        return;
    // The menu items hold bare C strings, while the entries they come from die with the loop.
    // Copies in the arena, handed over together with the menu, stay valid while it is open.
    auto arena = std::make_unique<memory_arena>(4096, 4096);
    menu_item_t root;
    for (const auto& [caption, identifier] : tab_menu_entries()) {
        menu_item_t item;
        item.caption = arena->copy_c_str(caption);
        item.command = arena->copy_c_str(identifier);
        root.children.push_back(std::move(item));
    }
    const rect button = dropdown_->bounds_in_window();
    // Opens at the button's lower left corner.
    px_show_context_menu_with(native, {button.x0, button.y1}, std::move(root), std::move(arena),
                              std::make_unique<tab_menu_delegate>(SP<root_control>(this)));
}

// The content of every top-level window under its title bar: the window's tabs, one shown at a
// time, with a tab strip above them while two or more are open. It keeps the selection, titles the
// window after the selected tab, shows the window once its first page is ready, asks the window
// to close when its last tab is gone, lists the tabs in a pop-up menu, carries tabs between windows
// by drag and drop, and remembers the repositories its tabs showed.
#pragma once

#include "core/history/text_history.h"
#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/pages/tab_page.h"
#include "platform/geometry.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/tabs/tabset_control.h"

#include <functional>
#include <vector>

class button_control;
class linear_container_control;
class root_data_source;
class root_tabset_control;
class window_factory;

namespace root_attribute {
// On a tab label whose repository has local changes, and on the tab made for it.
inline constexpr uint64_t dirty = 0x200;
// On the root's parent while the tab strip shows.
inline constexpr uint64_t panel_visible = 0x20000;
} // namespace root_attribute

// What the root asks of the application. std::functions: each is one notice, given as a lambda
// by the application that builds the window.
struct root_callbacks {
    // A tab dragged out of every strip, released at the screen point.
    std::function<void(repo_client_control& tab, vec2 screen_point)> tab_dropped_outside;
    std::function<void(class root_control& root)> new_tab;
    // Before the tab is removed.
    std::function<void(repo_client_control& tab, ::window* w)> tab_closed;
};

class root_control final : public control, public tab_listener, public tabset_control_handler {
public:
    // allow_multiple_tabs false: a window of one tab (the preferences window).
    root_control(window_factory* factory, bool allow_multiple_tabs, root_callbacks callbacks);

    // Appends the tab; without allow_multiple_tabs and with a tab open it is refused (and released).
    void add_tab(repo_client_control* tab, bool select);
    // The selected tab's place gets the new control; nothing without a selection.
    void replace_tab(repo_client_control* tab);
    void remove_tab(repo_client_control* tab);
    // Wraps around at both ends; with no selection forward selects the first tab.
    void select_adjacent_tab(bool forward);
    // The tab holding c (c or one of its ancestors among the tabs); nothing when none holds it.
    void select_tab_control(control* c);
    void select_tab(int32_t index);
    void insert_and_select_tab(int32_t index, repo_client_control* tab);
    // The tab leaves for another window: no row removal is told to the strip, which made it.
    void take_tab(int32_t index);

    const std::vector<SP<repo_client_control>>& tabs() const { return tabs_; }
    int32_t selected() const { return selected_; }
    repo_client_control* selected_tab() const;
    int32_t index_of(const control* tab) const;
    bool allow_multiple_tabs() const { return allow_multiple_tabs_; }
    bool tab_strip_visible() const { return tab_strip_visible_; }
    bool window_shown() const { return window_shown_; }
    const text_history& repository_history() const { return repository_history_; }
    root_tabset_control* tab_strip() const { return strip_; }
    // The pop-up menu of the tabs: captions and identifiers ("0", "1", ...), in tab order.
    std::vector<std::pair<std::string, std::string>> tab_menu_entries() const;
    // What choosing the menu entry with that identifier does.
    void tab_menu_chosen(const char* identifier);

    // --- control ---
    void on_layout() override;

    // --- tab_listener ---
    void title_changed(repo_client_control& tab) override;
    void local_changes_changed(repo_client_control& tab) override;
    void ready() override;

    // --- tabset_control_handler ---
    void close_tab(int32_t index) override;
    bool tab_dropped_outside(vec2 point, ref_counted* payload) override;
    void strip_double_clicked() override;

protected:
    ~root_control() override;

private:
    void insert_tab(int32_t index, repo_client_control* tab);
    void remove_tab_at(int32_t index);
    void detach(repo_client_control& tab);
    void adjust_selection_after_removal(int32_t index);
    void reselect_after_removal();
    void update_tab_strip_visibility();
    void update_tab_visibility();
    void update_window_title();
    void remember_repository(const repo_client_control& tab);
    void maybe_schedule_show_window();
    void maybe_show_window();
    void show_window_now();
    void maybe_close_window();
    void show_tab_menu();
    // The strip's selection marks follow selected_.
    void mark_row(int32_t index, bool selected);

    bool window_shown_ = false;
    tab_title window_title_;
    window_factory* factory_;
    std::vector<SP<repo_client_control>> tabs_;
    int32_t selected_ = -1;
    root_tabset_control* strip_ = nullptr;
    SP<linear_container_control> root_tabs_;
    SP<root_data_source> source_;
    bool allow_multiple_tabs_;
    bool tab_strip_visible_ = false;
    root_callbacks callbacks_;
    button_control* dropdown_ = nullptr;
    text_history repository_history_{text_history::no_duplicates};
};

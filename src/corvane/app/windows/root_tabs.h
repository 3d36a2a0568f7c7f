// The root control's tab strip and the data source it reads the tabs from, and the payload a tab
// carries while it is dragged between windows.
#pragma once

#include "corvane/client/loop/repo_client_control.h"
#include "ui/controls/data/table_data_source.h"
#include "ui/widgets/tabs/tabset_control.h"

class root_control;

// The dragged tab itself: the same control moves, nothing is copied.
class root_drag_data final : public ref_counted {
public:
    explicit root_drag_data(SP<repo_client_control> tab) : tab(std::move(tab)) {}
    SP<repo_client_control> tab;
};

// The tab a drag payload carries; none for a payload of any other kind.
repo_client_control* dragged_tab(ref_counted* payload);

// A tab's label: a folder icon for a repository, then its title, with its path as the tool tip;
// "dirty" while the repository has local changes.
SP<control> make_tab_label(const repo_client_control& tab);

class root_data_source final : public tabset_data_source {
public:
    explicit root_data_source(root_control& root) : root_(&root) {}
    // The root goes first: the strip may still ask afterwards.
    void detach() { root_ = nullptr; }
    subscriber* current_subscriber() const { return subscriber_; }

    void set_subscriber(subscriber* s) override { subscriber_ = s; }
    SP<control> create_cell(int32_t row, bool is_new) override;
    int32_t row_count() override;
    SP<ref_counted> drag_payload(int32_t row) override;
    int32_t drop_index(int32_t index, ref_counted* payload) override;
    void remove_row(int32_t index) override;
    void insert_row(int32_t index, ref_counted* payload) override;
    SP<control> create_drop_cell(ref_counted* payload) override;
    bool row_clicked(int32_t index, const px_mouse_button_event_t& event) override;
    bool is_selectable(int32_t) override { return true; }
    bool is_selected(int32_t row) override;
    void move_selection(int32_t, bool, bool) override {}
    void select_first() override {}
    void select_last() override {}

private:
    root_control* root_;
    subscriber* subscriber_ = nullptr;
};

// Tabs overlap by exactly one unit, whatever the theme says; a tab whose label is dirty is dirty.
class root_tabset_control final : public tabset_control {
public:
    root_tabset_control(window_factory* factory, root_data_source* source);
    void set_tab_overlap(double overlap) override;

protected:
    ~root_tabset_control() override = default;
    SP<tab_control> create_tab(control* cell) override;
};

// The root control's strip, its data source and the labels of its tabs.
#include "corvane/app/windows/root_tabs.h"

#include "core/fs/path.h"
#include "corvane/app/windows/root_control.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/tabs/tab_control.h"

repo_client_control* dragged_tab(ref_counted* payload) {
    // The cast gives null both for a null payload and for one of another kind, so callers need
    // only the one test. The pointer is borrowed: the payload keeps the reference.
    auto* data = dynamic_cast<root_drag_data*>(payload);
    return data ? data->tab.get() : nullptr;
}

SP<control> make_tab_label(const repo_client_control& tab) {
    SP<linear_container_control> box(new linear_container_control(linear_container_control::row));
    box->set_class("repository_tab_label_container");
    auto& model = const_cast<repo_client_control&>(tab).model();
    if (model.arguments().kind() == repo_client_page_kind::browse) {
        SP<control> icon(new icon_control);
        icon->set_class("icon_folder");
        box->insert_child(icon.get(), 1);
    }
    const tab_title& title = tab.title();
    SP<label_control> label(new label_control(title.title));
    label->set_class("tab_label");
    label->set_tool_tip(title.path);
    box->insert_child(label.get(), 2);
    // The mark goes on the label because root_tabset_control::create_tab sees nothing but the
    // label and copies it from there to the tab.
    if (tab.has_local_changes())
        box->add_attributes(root_attribute::dirty, false);
    return box;
}

// Rows are indexes into the root's own tab list, so no second list has to be kept in step. An
// index out of range or a detached root gives no cell.
SP<control> root_data_source::create_cell(int32_t row, bool) {
    if (!root_ || row < 0 || row >= int32_t(root_->tabs().size()))
        return nullptr;
    return make_tab_label(*root_->tabs()[size_t(row)]);
}

int32_t root_data_source::row_count() {
    return root_ ? int32_t(root_->tabs().size()) : 0;
}

SP<ref_counted> root_data_source::drag_payload(int32_t row) {
    if (!root_ || row < 0 || row >= int32_t(root_->tabs().size()))
        return nullptr;
    // The payload takes its own reference, so the tab lives on after the root it came from has let
    // go of it.
    return SP<ref_counted>(new root_drag_data(root_->tabs()[size_t(row)]));
}

// Refuses with -1 a payload that carries no tab, a window limited to one tab and a detached root;
// otherwise the proposed index stands.
int32_t root_data_source::drop_index(int32_t index, ref_counted* payload) {
    if (!root_ || !dragged_tab(payload) || !root_->allow_multiple_tabs())
        return -1;
    return index;
}

void root_data_source::remove_row(int32_t index) {
    if (root_)
        root_->take_tab(index);
}

void root_data_source::insert_row(int32_t index, ref_counted* payload) {
    repo_client_control* tab = dragged_tab(payload);
    if (!root_ || !tab)
        return;
    root_->insert_and_select_tab(index, tab);
}

SP<control> root_data_source::create_drop_cell(ref_counted* payload) {
    repo_client_control* tab = dragged_tab(payload);
    return tab ? make_tab_label(*tab) : nullptr;
}

// The selection lives in the root alone: a click changes it there and is_selected reads it back.
bool root_data_source::row_clicked(int32_t index, const px_mouse_button_event_t& event) {
    if (root_ && event.button == px_button_left && event.click_count > 0)
        root_->select_tab(index);
    return false;
}

bool root_data_source::is_selected(int32_t row) {
    return root_ && root_->selected() == row;
}

root_tabset_control::root_tabset_control(window_factory* factory, root_data_source* source)
    : tabset_control(factory, source) {
    set_tab_overlap(1);
}

// The requested value is dropped: asking for 5 still sets 1.
void root_tabset_control::set_tab_overlap(double) {
    tabset_control::set_tab_overlap(1);
}

// Dirtiness is read once, when the tab is made from its label.
SP<tab_control> root_tabset_control::create_tab(control* cell) {
    SP<tab_control> tab = tabset_control::create_tab(cell);
    if (cell && (cell->attributes() & root_attribute::dirty))
        tab->add_attributes(root_attribute::dirty, false);
    return tab;
}

// The Git Flow settings dialog's layout, check and answer.
#include "corvane/commands/dialogs/gitflow_config_window.h"

#include "corvane/browse/model/browse_page.h"
#include "platform/px_dialog.h"
#include "text/view/control/text_line_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <utility>

namespace {

// Shows the nine Git Flow settings as text fields and, on apply, reads them back into a new config
// for the callback. One table pairs each caption with a member pointer; the constructor fills the
// fields and entered() reads them by the same index, so the two directions stay in step. When the
// dialog was given a page, apply() first tests the master branch against that page's refs, and an
// error leaves the dialog open. Otherwise the callback gets the config and the window closes.
constexpr double gitflow_window_min_width = 450;

using config_field = std::string gitflow::config::*;

struct labelled_field {
    const char* label;
    config_field member;
};

// The order here is the order of the rows and of field(index), and entry 0 has to stay the master
// branch because the dialog opens with the focus on field(0). The loops run to fields_.size() and
// index this table without a check, so its length, fields_ and the grid's nine rows must change
// together.
constexpr labelled_field labelled_fields[9] = {
    {"Master Branch:", &gitflow::config::master_branch},
    {"Development Branch:", &gitflow::config::develop_branch},
    {"Feature Branch Prefix:", &gitflow::config::feature_prefix},
    {"Bugfix Branch Prefix:", &gitflow::config::bugfix_prefix},
    {"Release Branch Prefix:", &gitflow::config::release_prefix},
    {"Hotfix Branch Prefix:", &gitflow::config::hotfix_prefix},
    {"Support Branch Prefix:", &gitflow::config::support_prefix},
    {"Version Tag Prefix:", &gitflow::config::version_tag_prefix},
    {"Git Hooks Path:", &gitflow::config::hooks_path},
};

bool has_branch_named(const std::vector<page_ref>& refs, const std::string& name) {
    for (const page_ref& ref : refs)
        if (ref.name == name)
            return true;
    return false;
}

} // namespace

std::string gitflow_master_branch_error(const browse_repository_state& repository,
                                        const browse_refs_state& refs, const std::string& master) {
    // A zero head means there is no commit for a branch to point to, so any name passes, even an
    // empty one.
    if (ostrel::object_id_is_zero(repository.head))
        return {};
    // Remote branches are matched with the remote's name in front: for "main", a local "main" or a
    // remote "origin/main" is enough, but "upstream/main" alone is not. The comparison is exact,
    // including case.
    if (has_branch_named(refs.local_branches, master) ||
        has_branch_named(refs.remote_branches, "origin/" + master))
        return {};
    return "Local master branch \"" + master + "\" does not exist.";
}

const control_class_info& gitflow_config_window::class_record() {
    static const control_class_info record = make_class_record("gitflow_config_window", property_table(),
                                                               &themed_container_control::class_record());
    return record;
}

const control_class_info& gitflow_config_window::get_class_record() const {
    return class_record();
}

gitflow_config_window::gitflow_config_window(text_control_environment& environment,
                                             std::optional<gitflow_dialog_reads> page,
                                             const gitflow::config& config, bool initialise,
                                             apply_callback on_apply)
    : page_(std::move(page)), on_apply_(std::move(on_apply)) {
    SP<grid_container_control> outer(new grid_container_control(2, 1));
    outer->set_inside_vspacing(12);
    outer->set_inside_hspacing(8);
    outer->column_weights() = {1};
    outer->row_weights() = {0, 1};

    SP<grid_container_control> grid(new grid_container_control(9, 2));
    grid->set_inside_vspacing(0);
    grid->set_inside_hspacing(8);
    grid->set_outside_spacing(0);
    grid->column_weights() = {0, 1};
    grid->row_weights().assign(9, 0);
    for (size_t i = 0; i < fields_.size(); ++i) {
        const int32_t row = static_cast<int32_t>(i);
        // The dialog keeps its own reference to each field besides the one in the grid, because
        // entered() and field() need them later.
        fields_[i] = make_sp<skyline_widget_control>(environment, 0, nullptr, true);
        fields_[i]->set_text(config.*labelled_fields[i].member, false);
        grid->add_child(new label_control(labelled_fields[i].label), row, 0, grid_alignment::right);
        grid->add_child(new_text_line_control(fields_[i]).get(), row, 1, grid_alignment::left);
    }
    outer->add_child(grid.get(), 0, 0, grid_alignment::top);

    SP<button_control> button(new button_control);
    button->set_label(initialise ? "Initialize" : "Update");
    // The handler holds a plain pointer. The dialog already keeps the button through the outer
    // grid, so a counted reference back to the dialog would form a cycle that is never freed.
    button->set_on_click([this] { apply(); });
    outer->add_child(button.get(), 1, 0, grid_alignment::bottom | grid_alignment::right);
    add_child(outer.get());
}

gitflow::config gitflow_config_window::entered() const {
    gitflow::config out;
    // Texts are taken as typed, without trimming, and an emptied field gives an empty setting.
    for (size_t i = 0; i < fields_.size(); ++i)
        out.*labelled_fields[i].member = fields_[i]->text();
    return out;
}

void gitflow_config_window::apply() {
    // Keeps the dialog alive to the end of the call, since the callback or closing the window may
    // release the last other reference while members are still in use.
    const SP<gitflow_config_window> self(this);
    const gitflow::config config = entered();
    // Without a page there is nothing to test the branch against, so the config goes straight to
    // the callback.
    if (page_) {
        const std::string error =
            gitflow_master_branch_error(page_->repository(), page_->refs(), config.master_branch);
        if (!error.empty()) {
            ::window* w = window();
            px_show_error_message(w ? w->native_window() : nullptr, substring(error));
            return;
        }
    }
    // An empty callback is skipped, and the dialog still closes.
    if (on_apply_)
        on_apply_(config);
    close_window();
}

window* show_gitflow_config_window(text_control_environment& environment, window* parent,
                                   window_factory& factory, theme* t,
                                   std::optional<gitflow_dialog_reads> page, const gitflow::config& config,
                                   bool initialise, gitflow_config_window::apply_callback on_apply) {
    // This reference keeps the dialog valid for the focus call below and releases it on return
    // when no window took it.
    const SP<gitflow_config_window> dialog(
        new gitflow_config_window(environment, std::move(page), config, initialise, std::move(on_apply)));
    window* w = show_dialog_window(*dialog, parent, factory, t, gitflow_window_min_width,
                                   initialise ? "Initialize Git Flow" : "Edit Git Flow Configuration");
    if (w)
        focus(dialog->field(0));
    return w;
}

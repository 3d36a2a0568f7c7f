// The Git user dialog's layout and answer.
#include "corvane/commands/dialogs/git_user_window.h"

#include "text/view/control/text_line_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/toggles/radio_button_list_control.h"

#include <utility>

namespace {

// Builds the form for a user's name and email address, with a choice of where they apply, and
// hands the answer to a callback. The constructor lays out all the content and fills in the
// starting values; Enter and the Update button both lead to apply, which reports the fields and
// closes the window. Closing in another way never calls the callback. show_git_user_window creates
// the dialog, has the shared frame show it and then puts the focus in the name field.
constexpr double git_user_window_min_width = 350;

} // namespace

const control_class_info& git_user_window::class_record() {
    static const control_class_info record =
        make_class_record("git_user_window", property_table(), &themed_container_control::class_record());
    return record;
}

const control_class_info& git_user_window::get_class_record() const {
    return class_record();
}

git_user_window::git_user_window(text_control_environment& environment, const std::string& name,
                                 const std::string& email, bool global, bool before_commit,
                                 apply_callback on_apply)
    : on_apply_(std::move(on_apply)) {
    // The rows are the notice, if wanted, then the fields, then the button. The counter below must
    // end on the last of them.
    const int32_t rows = before_commit ? 3 : 2;
    SP<grid_container_control> outer(new grid_container_control(rows, 1));
    outer->set_inside_vspacing(12);
    outer->set_inside_hspacing(8);
    outer->column_weights() = {1};
    outer->row_weights().assign(static_cast<size_t>(rows), 0);
    // Only the last row has a weight, so extra height goes to the button's row and the fields stay
    // together at the top.
    outer->row_weights().back() = 1;
    int32_t row = 0;
    if (before_commit)
        outer->add_child(new label_control("Please set your name and email address before committing."),
                         row++, 0, grid_alignment::top | grid_alignment::left);

    SP<grid_container_control> fields(new grid_container_control(3, 2));
    fields->set_inside_vspacing(0);
    fields->set_inside_hspacing(8);
    fields->set_outside_spacing(0);
    fields->column_weights() = {0, 1};
    fields->row_weights() = {0, 0, 0};
    name_ = make_sp<skyline_widget_control>(environment, 0, nullptr, true);
    name_->set_text(name, false);
    email_ = make_sp<skyline_widget_control>(environment, 0, nullptr, true);
    email_->set_text(email, false);
    // Button 0 is the global choice. The labels below and the test in apply depend on that order.
    scope_ = make_sp<radio_button_list_control>(2, global ? 0 : 1);
    scope_->set_label(0, "Apply to global configuration");
    scope_->set_label(1, "Apply to local repository only");
    fields->add_child(new label_control("Name:"), 0, 0, grid_alignment::right);
    fields->add_child(new_text_line_control(name_).get(), 0, 1, grid_alignment::left);
    fields->add_child(new label_control("Email:"), 1, 0, grid_alignment::right);
    fields->add_child(new_text_line_control(email_).get(), 1, 1, grid_alignment::left);
    fields->add_child(scope_.get(), 2, 1, grid_alignment::right);
    outer->add_child(fields.get(), row++, 0, grid_alignment::top);

    SP<button_control> update(new button_control);
    update->set_label("Update");
    update->set_on_click([this] { apply(); });
    // The row is 2 with the notice and 1 without it, the last one in both cases.
    outer->add_child(update.get(), row, 0, grid_alignment::bottom | grid_alignment::right);
    add_child(outer.get());
}

void git_user_window::apply() {
    // The window may close while the callback runs: keep the dialog until this returns.
    const SP<git_user_window> self(this);
    // An empty callback is allowed: the window then just closes. The texts are passed on as typed,
    // even when empty.
    if (on_apply_)
        on_apply_(name_->text(), email_->text(), scope_->selected() == 0);
    close_window();
}

window* show_git_user_window(text_control_environment& environment, window* parent, window_factory& factory,
                             theme* t, const std::string& name, const std::string& email, bool global,
                             bool before_commit, git_user_window::apply_callback on_apply) {
    // This reference holds the dialog while the window is being made. If none is made, it is
    // released on return.
    const SP<git_user_window> dialog(
        new git_user_window(environment, name, email, global, before_commit, std::move(on_apply)));
    window* w = show_dialog_window(*dialog, parent, factory, t, git_user_window_min_width, "Edit User");
    // Done after the window exists and has the keys, so that typing starts in the name field.
    if (w)
        focus(dialog->name_field());
    return w;
}

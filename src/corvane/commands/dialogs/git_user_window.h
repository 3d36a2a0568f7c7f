// The "Edit User" dialog: the name and e-mail address git records in commits, for the global
// configuration or this repository only. It only collects the answer; the page writes it.
#pragma once

#include "corvane/commands/dialogs/dialog_window_frame.h"

#include <functional>
#include <string>

class radio_button_list_control;
class skyline_widget_control;
class text_control_environment;

// Main thread. Class record "git_user_window" (parent "themed_container_control").
class git_user_window : public dialog_window_frame {
public:
    // Name, e-mail address and whether the global configuration is meant.
    using apply_callback = std::function<void(std::string, std::string, bool)>;

    // With before_commit, a notice above the fields asks for an identity first.
    git_user_window(text_control_environment& environment, const std::string& name, const std::string& email,
                    bool global, bool before_commit, apply_callback on_apply);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Answers the fields' texts and global = the first item chosen, then closes.
    void apply() override;

    skyline_widget_control& name_field() const { return *name_; }
    skyline_widget_control& email_field() const { return *email_; }
    radio_button_list_control& scope_list() const { return *scope_; }

protected:
    ~git_user_window() override = default;

private:
    apply_callback on_apply_;
    SP<skyline_widget_control> name_;
    SP<skyline_widget_control> email_;
    SP<radio_button_list_control> scope_;
};

// Builds the dialog and shows it in its own window titled "Edit User", at least 350 scaled units
// wide; the name field has the focus. Null when no window was made.
window* show_git_user_window(text_control_environment& environment, window* parent, window_factory& factory,
                             theme* t, const std::string& name, const std::string& email, bool global,
                             bool before_commit, git_user_window::apply_callback on_apply);

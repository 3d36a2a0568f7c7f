// One row per changed file of the commit dialog: its header with the file's badge, name and action
// buttons, its diff once delivered, the commands it adds, and the messages and git commands its
// clicks post.
#pragma once

#include "corvane/views/commit_dialog/disclosure_button_style.h"
#include "corvane/views/commit_dialog/working_rows_context.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>
#include <vector>

class control_builder;
class file_diff_builder;
namespace ostrel {
struct diff_summary_entry;
struct unmerged_file;
struct working_diff_entry;
} // namespace ostrel

// The callbacks the dialog hands the sections and the rows; an empty one removes its action.
struct working_row_callbacks {
    diff_stage_callback stage;
    diff_stage_callback unstage;
    diff_discard_callback discard;
    diff_file_mode_callback set_file_mode;
    diff_expand_context_callback hunk_context;
};

// The staged row's "Unstage": the row path, and a rename's old path too, so that neither side of
// the rename stays staged.
std::vector<git_command> unstage_row_commands(const ostrel::diff_summary_entry& entry);
// The path a staged row is shown and keyed under: the new path, else the old one.
const std::string& staged_row_path(const ostrel::diff_summary_entry& entry);

std::unique_ptr<file_diff_builder> render_unmerged_file(const ostrel::unmerged_file& entry,
                                                        const working_row_callbacks& callbacks,
                                                        disclosure_button_style style,
                                                        const working_rows_context& context);
std::unique_ptr<file_diff_builder> render_modified_file(const ostrel::working_diff_entry& entry,
                                                        const working_row_callbacks& callbacks,
                                                        disclosure_button_style style,
                                                        const working_rows_context& context);
// recent: the section's recently-modified test (may be empty).
std::unique_ptr<file_diff_builder>
render_untracked_file(const ostrel::working_diff_entry& entry,
                      const std::function<bool(const ostrel::working_diff_entry&)>& recent,
                      const working_row_callbacks& callbacks, disclosure_button_style style,
                      bool collapsed_by_default, const working_rows_context& context);
std::unique_ptr<file_diff_builder> render_staged_file(const ostrel::diff_summary_entry& entry,
                                                      const working_row_callbacks& callbacks,
                                                      disclosure_button_style style,
                                                      const working_rows_context& context);

// The body shown while a row's diff has not been delivered: the loading indicator at once. Keyed
// by the row's path, the key the file diff gives its deferred body, so that it never changes.
std::unique_ptr<control_builder> render_diff_loading_body(timer_scheduler* timers, const std::string& path);

// An invisible control that shows nothing; kept across renders.
class noop_control_builder : public control_builder {
public:
    void update(control&) override {}

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

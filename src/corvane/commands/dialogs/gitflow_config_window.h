// The Git Flow settings dialog: the nine settings as fields, applied on "Initialize" or "Update"
// once the master branch is known to exist (or the repository has no commit yet).
#pragma once

#include "corvane/browse/effects/app_effect.h"
#include "corvane/commands/dialogs/dialog_window_frame.h"
#include "corvane/operations/commands/gitflow.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

struct browse_refs_state;
struct browse_repository_state;
class skyline_widget_control;
class text_control_environment;

// Main thread. Class record "gitflow_config_window" (parent "themed_container_control").
class gitflow_config_window : public dialog_window_frame {
public:
    using apply_callback = std::function<void(gitflow::config)>;

    gitflow_config_window(text_control_environment& environment, std::optional<gitflow_dialog_reads> page,
                          const gitflow::config& config, bool initialise, apply_callback on_apply);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Answers the fields and closes, unless the master branch exists neither locally nor on
    // "origin" in a repository with commits: then an error box shows and the dialog stays.
    void apply() override;
    gitflow::config entered() const;

    // The fields in the settings' order, master branch first.
    skyline_widget_control& field(size_t index) const { return *fields_[index]; }

protected:
    ~gitflow_config_window() override = default;

private:
    std::optional<gitflow_dialog_reads> page_;
    apply_callback on_apply_;
    std::array<SP<skyline_widget_control>, 9> fields_;
};

// The error text for a master branch that does not exist; empty when it may be applied.
std::string gitflow_master_branch_error(const browse_repository_state& repository,
                                        const browse_refs_state& refs, const std::string& master);

// Builds the dialog and shows it in its own window, titled "Initialize Git Flow" or "Edit Git Flow
// Configuration", at least 450 scaled units wide; the master branch field has the focus.
window* show_gitflow_config_window(text_control_environment& environment, window* parent,
                                   window_factory& factory, theme* t,
                                   std::optional<gitflow_dialog_reads> page, const gitflow::config& config,
                                   bool initialise, gitflow_config_window::apply_callback on_apply);

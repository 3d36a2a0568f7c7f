/*
 * Builds the bar above the merge tool as a tree of control builders and supplies the button type
 * used in it. The bar is described afresh from a status snapshot: the remaining conflicts become
 * the label, unsaved changes pick the kind of Cancel button, and a fully resolved merge highlights
 * saving. The conflict and save buttons hold no callback from the caller; they send a command name
 * to the default menu delegate together with their window. Cancel alone runs the function passed
 * in.
 */
#include "corvane/diff/merge/merge_tool_header.h"

#include "platform/menu/px_menu.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/hazard_button.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/info/info_area_builder.h"
#include "ui/builders/layout/group_layout.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/menus/split_button_builder.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_control.h"

// A new button goes through the same update as a reused one, so a property set there holds for
// both.
SP<control> command_button_builder::make() {
    SP<control> made(new button_control);
    update(*made);
    return made;
}

// The cast relies on accepts() having admitted nothing but an exact button_control.
void command_button_builder::update(control& existing) {
    update_basic(existing);
    auto& button = static_cast<button_control&>(existing);
    button.set_label(caption);
    // Set in both directions, so a reused button loses the highlight once the builder no longer
    // asks for it.
    button.set_attributes(theme_attribute::highlighted, highlighted, false);
    button_control* self = &button;
    // Copied into the handler, because a click can come long after this builder is gone.
    const std::string name = command;
    button.set_on_click([self, name] {
        px_menu_delegate* delegate = px_default_menu_delegate();
        // Looked up at click time, since the button may not be in a window yet; without one the
        // click does nothing.
        px_window_t* native = self->window() ? self->window()->native_window() : nullptr;
        if (delegate && native)
            delegate->run(name.c_str(), native, nullptr, false, false);
    });
    button.tool_tip_command = command;
    button.tool_tip = tool_tip;
}

// An exact type match: a subclass of button_control is refused, as is null.
bool command_button_builder::accepts(control* existing) {
    return existing && typeid(*existing) == typeid(button_control);
}

std::string merge_status_text(const std::string& title, const merge_status& status) {
    if (status.conflicts == 0)
        return title;
    std::string text = title;
    if (!text.empty())
        text += " - ";
    // The min keeps the unsigned result from wrapping: 3 conflicts with 1 resolved leave 2, and a
    // resolved count above 3 still gives 0.
    const uint64_t remaining = status.conflicts - std::min(status.resolved, status.conflicts);
    if (remaining == 0)
        text += "all conflicts resolved";
    else if (remaining == 1)
        text += "1 conflict remaining";
    else
        text += std::to_string(remaining) + " conflicts remaining";
    return text;
}

std::unique_ptr<control_builder>
create_merge_tool_header_builder(const std::string& title, const merge_status& status,
                                 text_control_environment* environment, timer_scheduler* timers,
                                 std::function<void()> on_cancel, bool save_and_stage) {
    window_factory* windows = environment ? environment->windows : nullptr;
    resource_loader* resources = environment ? environment->resources : nullptr;
    auto group = std::make_unique<group_layout_builder>();
    group->spacing = 4;
    group->margin = 4;
    group->add(std::make_unique<command_button_builder>("Prev Conflict", "prev_conflict"));
    group->add(std::make_unique<command_button_builder>("Next Conflict", "next_conflict"));
    auto info = std::make_unique<info_area_builder>(
        windows, timers, std::make_unique<label_builder>(merge_status_text(title, status)));
    info->theme_class = "info_area";
    group->add(std::move(info));
    group->add(std::make_unique<dropdown_menu_icon_button_builder>(
        resources, "icon_more", "More Actions…", "Merge Tool Action.velvane-menu", nullptr));
    // Only one branch runs, so on_cancel is moved once.
    if (status.dirty)
        group->add(std::make_unique<hazard_button_builder>(windows, timers, "Cancel", std::move(on_cancel)));
    else
        group->add(std::make_unique<button_builder>("Cancel", std::move(on_cancel)));
    // A merge that never had conflicts is not highlighted, although its counts are equal too.
    const bool highlighted = status.conflicts > 0 && status.resolved == status.conflicts;
    if (save_and_stage) {
        auto main = std::make_unique<command_button_builder>("Save and Stage", "save");
        main->tool_tip = "git add -- " + title;
        main->highlighted = highlighted;
        auto side = std::make_unique<dropdown_menu_icon_button_builder>(
            resources, "icon_options_dropdown", "Save options…", "Save Unmerged File.velvane-menu", nullptr);
        side->highlighted = highlighted;
        auto split = std::make_unique<split_button_builder>(std::move(main), std::move(side));
        // Both halves and the split button around them carry the same flag, so they change
        // together.
        split->highlighted = highlighted;
        group->add(std::move(split));
    } else {
        auto save = std::make_unique<command_button_builder>("Save", "save");
        save->highlighted = highlighted;
        group->add(std::move(save));
    }
    // These counts follow the order of the add calls: the two conflict buttons in front, Cancel
    // and the save control at the end. The split button counts as one.
    group->leading_count = 2;
    group->trailing_count = 2;
    auto bar = std::make_unique<linear_container_builder>(linear_container_control::row);
    bar->add_expanding(std::move(group));
    return bar;
}

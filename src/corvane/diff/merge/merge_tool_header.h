// The bar above the merge tool: previous and next conflict, the file and how many conflicts
// remain, a menu of further actions, Cancel and Save (or "Save and Stage" with its options).
#pragma once

#include "corvane/browse/model/browse_page_state_records.h"
#include "ui/builders/protocol/control_builder.h"

#include <functional>
#include <memory>
#include <string>

class text_control_environment;
class timer_scheduler;

// A button that runs a command by name, as a menu entry of its window would.
class command_button_builder : public basic_control_builder {
public:
    command_button_builder(std::string caption, std::string command)
        : caption(std::move(caption)), command(std::move(command)) {}

    std::string caption;
    std::string command;
    std::string tool_tip;
    bool highlighted = false;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The title, then " - " and what remains: "all conflicts resolved", "1 conflict remaining" or
// "N conflicts remaining"; the title alone without conflicts.
std::string merge_status_text(const std::string& title, const merge_status& status);

std::unique_ptr<control_builder>
create_merge_tool_header_builder(const std::string& title, const merge_status& status,
                                 text_control_environment* environment, timer_scheduler* timers,
                                 std::function<void()> on_cancel, bool save_and_stage);

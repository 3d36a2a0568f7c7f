// Builds a file diff: its header, its body (always there, or made only while expanded) and its
// collapsed state, keeping the focus at the same place when the body is replaced.
#pragma once

#include "corvane/diff/file/file_diff_control.h"
#include "ui/builders/protocol/control_builder.h"

#include <functional>
#include <memory>
#include <string>

class file_diff_builder : public control_builder {
public:
    file_diff_builder(std::string path, std::unique_ptr<control_builder> header,
                      std::unique_ptr<control_builder> body, std::function<void(bool)> on_toggle,
                      bool collapsed);

    std::string path;
    // Normally a file_diff_header_builder; null: no header.
    std::unique_ptr<control_builder> header;
    // A body that exists whether the file diff is collapsed or not.
    std::unique_ptr<control_builder> body;
    // Used only without body: a body that exists only while expanded (normally a lazy container,
    // keyed by the path).
    std::unique_ptr<control_builder> deferred_body;
    std::function<void(bool)> on_toggle;
    added_commands_function added_commands;
    bool collapsed = false;
    bool visible = true;
    bool is_staged = false;
    bool is_submodule = false;
    bool zero_width_measure = true;
    // Not copied. Callers also give "file_diff_control deleted" and "file_diff_control modified".
    const char* theme_class = "file_diff_control";

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The positions of the focused child among its siblings at every level below c, down the focus
// path.
std::vector<size_t> focus_positions_below(control& c);
// Follows the positions down from c (the last child where a level has fewer) and focuses the
// control reached within c; nothing when a level has no children or the walk ends at c.
void focus_at_positions(control& c, const std::vector<size_t>& positions);

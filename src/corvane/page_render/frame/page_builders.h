// The small builders every section of the repository page uses: the labelled check box row, the
// loading indicator and the builder of a bare, invisible control.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <functional>
#include <memory>
#include <string>

// A row of a check box, a link label with the label and a link label with the help text. Clicking
// either text calls on_change with `checked` as passed in, unless disabled; the check box calls it
// when toggled. The check box takes the focus when the row is made.
std::unique_ptr<control_builder> render_checkbox(bool checked, std::function<bool(bool)> on_change,
                                                 std::string label, std::string help, bool disabled);

class linear_container_builder;

// A column of class "terminator_container" with the "loading" icon centred in its width.
std::unique_ptr<control_builder> render_loading_indicator();
// In place of content that cannot be read: a column of class "failed_read_container" with the
// heading above the read's error, which has class "label_control failed_label".
std::unique_ptr<control_builder> render_failed_read_message(std::string heading, std::string error);
// The same as its own builder type, for places that take a plainly themed builder.
std::unique_ptr<linear_container_builder> make_loading_indicator();

// A plain control that shows nothing; kept across renders.
class noop_builder : public control_builder {
public:
    void update(control&) override {}

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

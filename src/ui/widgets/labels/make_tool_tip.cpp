// Building tool-tip trees.
#include "ui/widgets/labels/make_tool_tip.h"

#include <string>
#include <vector>

#include "core/text/substring.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/widgets/labels/label_control.h"

namespace {

SP<label_control> line_label(std::string text) {
    SP<label_control> label(new label_control(std::move(text)));
    label->set_class("tool_tip_label_control");
    return label;
}

} // namespace

SP<control> make_tool_tip(theme* t, std::string_view text) {
    if (text.empty())
        return nullptr;
    SP<control> container;
    // One newline anywhere chooses the column, even when a single line is left: "a\n" gives a
    // column with one label, and "\n" alone a column with none.
    if (text.find('\n') != std::string_view::npos) {
        const SP<linear_container_control> column(
            new linear_container_control(linear_container_control::column));
        column->set_class("tool_tip_control");
        std::vector<substring> lines;
        split_nonempty(substring(text.data(), text.size()), '\n', lines);
        // The position counts the kept lines, so "a\n\nb" puts its labels at 0 and 1. The
        // temporary holding a label lives until the call ends; by then the column must hold a
        // reference of its own.
        for (size_t i = 0; i < lines.size(); ++i)
            column->insert_child(line_label(lines[i].to_string()).get(), int32_t(i));
        container = column;
    } else {
        const SP<themed_container_control> box(new themed_container_control);
        box->set_class("tool_tip_control");
        box->add_child(line_label(std::string(text)).get());
        container = box;
    }
    container->set_theme(t);
    return container;
}

// A control tree read back for assertions: one line per control with its depth, class, theme
// class, text (labels and icon tool tips) and visibility, in tree order.
#pragma once

#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/labels/label_control.h"

#include <string>
#include <vector>

namespace page_test {

struct dumped_control {
    int depth = 0;
    std::string class_name;
    std::string theme_class;
    std::string text;
    bool visible = true;
    control* self = nullptr;
};

inline void dump_into(control& c, int depth, std::vector<dumped_control>& out) {
    dumped_control line;
    line.depth = depth;
    line.class_name = c.get_class_record().name();
    line.theme_class = c.class_text() ? c.class_text() : "";
    if (auto* label = dynamic_cast<label_control*>(&c))
        line.text = label->text();
    else if (auto* icon = dynamic_cast<icon_control*>(&c))
        line.text = icon->tool_tip;
    line.visible = c.visible();
    line.self = &c;
    out.push_back(line);
    for (control* child = c.first_child(); child; child = child->next_sibling())
        dump_into(*child, depth + 1, out);
}

inline std::vector<dumped_control> dump(control& root) {
    std::vector<dumped_control> out;
    dump_into(root, 0, out);
    return out;
}

// The controls of that theme class, in tree order.
inline std::vector<control*> with_theme_class(control& root, const std::string& theme_class) {
    std::vector<control*> found;
    for (const dumped_control& line : dump(root))
        if (line.theme_class == theme_class)
            found.push_back(line.self);
    return found;
}

// The dump as text, for failure messages.
inline std::string dump_text(control& root) {
    std::string text;
    for (const dumped_control& line : dump(root)) {
        text += std::string(static_cast<size_t>(line.depth) * 2, ' ') + line.class_name;
        if (!line.theme_class.empty())
            text += " ." + line.theme_class;
        if (!line.text.empty())
            text += " \"" + line.text + "\"";
        if (!line.visible)
            text += " hidden";
        text += "\n";
    }
    return text;
}

} // namespace page_test

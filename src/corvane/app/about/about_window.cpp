// The about dialog and its window.
#include "corvane/app/about/about_window.h"

#include "core/system/build_number.h"
#include "corvane/app_core/command_line/command_line.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/px_window.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/impl/window_factory.h"

namespace {

// Both sizes are unscaled; ui_scaled is applied where they are used.
constexpr double extra_height = 16;
constexpr double window_width = 325;

} // namespace

about_window::about_window() {
    set_class("dialog window");
    SP<grid_container_control> grid(new grid_container_control(3, 1));
    grid->set_outside_spacing(12);
    grid->set_inside_spacing(4);
    grid->column_weights()[0] = 1.0f;
    grid->row_weights() = {0.0f, 0.75f, 0.25f};
    const SP<label_control> name(new label_control("Corvane"));
    name->set_class("title_label_control");
    const SP<label_control> notice(new label_control(about_legal_notice));
    const SP<label_control> channel(
        new label_control(std::string("Stable Channel") + ", Build " + program_build));
    // The notice sits at the bottom of its row and the channel at the top of the next, so the two
    // lines stay together however high the rows become.
    grid->add_child(name.get(), 0, 0, grid_alignment::top);
    grid->add_child(notice.get(), 1, 0, grid_alignment::bottom);
    grid->add_child(channel.get(), 2, 0, grid_alignment::top);
    add_child(grid.get());
}

const control_class_info& about_window::class_record() {
    // The record is built on the first call and lives until the program ends, so references to it
    // may be kept.
    static const control_class_info record =
        make_class_record("about_window", property_table(), &themed_container_control::class_record());
    return record;
}

const control_class_info& about_window::get_class_record() const {
    return class_record();
}

void about_window::close_window() {
    // The type needs its :: because the member function window() hides the name. A dialog that is
    // in no window ignores the request.
    if (::window* w = window())
        w->close();
}

bool about_window::preview_event(const px_event_t& event) {
    // Anything but Escape is reported as not handled.
    if (event.kind != px_event_key || event.key.key_code != px_key_escape)
        return false;
    if (event.key.down)
        close_window();
    return true;
}

measure_result about_window::measure(vec2 available) {
    const double extra = ui_scaled(extra_height);
    // The extra height is taken off the offer before the content is measured and added to both
    // results afterwards, so the content is not offered space that the margin will use.
    measure_result m = themed_container_control::measure({available.x, available.y - extra});
    m.minimum.y += extra;
    m.preferred.y += extra;
    return m;
}

void about_window::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_container_control::create_commands(list);
    // The commands capture this, so they must not be run after the dialog is gone. They come after
    // those of the base class in the list.
    for (const char* name : {"cancel", "close_window", "close"})
        list.push_back(std::make_unique<bound_command>(name, [this] { close_window(); }));
}

window* show_about_window(window* owner, window_factory& factory, theme* t) {
    const SP<about_window> dialog(new about_window);
    const SP<control> bar(new title_bar_control(dialog.get()));
    bar->set_theme(t);
    // The window does not exist yet and create_window needs its height, so the dialog is measured
    // on its own. The result already includes the scaled margin and is not scaled again, unlike
    // the width.
    const double height = dialog->measure({0, 0}).preferred.y;
    window* w = factory.create_window(owner, ui_scaled(window_width), height, "Corvane",
                                      px_window_dialog | px_window_fixed_size, bar.get());
    if (w)
        w->show();
    return w;
}

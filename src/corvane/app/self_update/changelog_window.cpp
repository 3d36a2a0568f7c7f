// The release-notes window.
#include "corvane/app/self_update/changelog_window.h"

#include "core/base/log.h"
#include "core/fs/async_file_system.h"
#include "core/fs/path.h"
#include "corvane/app/windows/secondary_window_list.h"
#include "corvane/folders/data_folders.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/window.h"
#include "ui/html/color/color_palette.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/widgets/html/html_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/impl/window_factory.h"

namespace {

// Finds the release notes on disk, has them read in the background and shows them as HTML in a new
// window styled by the current theme. show_changelog only picks the path; show_changelog_file
// starts the read, and its completion on the main queue builds the HTML control, puts it in a
// scroll area inside a changelog_window and hands the result to the factory. The content is built
// only after a successful read, so an unreadable file puts nothing on screen. The factory and the
// list are held as bare pointers across the read and must outlive it.
constexpr std::uint64_t notes_limit = 1ull << 30;

} // namespace

changelog_window::changelog_window() {
    set_class("changelog_window window");
}

const control_class_info& changelog_window::class_record() {
    // Built once, on the first call, and shared by all instances. Reaching the parent through its
    // own class_record makes sure that the parent's record exists first.
    static const control_class_info record =
        make_class_record("changelog_window", property_table(), &themed_container_control::class_record());
    return record;
}

const control_class_info& changelog_window::get_class_record() const {
    return class_record();
}

bool changelog_window::preview_event(const px_event_t& event) {
    // The key-up of Escape is taken too, though it closes nothing, so that half a key press is not
    // passed on.
    if (event.kind != px_event_key || event.key.key_code != px_key_escape)
        return false;
    if (event.key.down) {
        // The global qualifier is needed because the member function window() hides the class name
        // here. The null test covers a control that sits in no window.
        if (::window* w = window())
            w->close();
    }
    return true;
}

void changelog_window::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_container_control::create_commands(list);
    for (const char* name : {"cancel", "close_window", "close"}) {
        // The command holds a bare this, so the list must not outlive the control.
        list.push_back(std::make_unique<bound_command>(name, [this] {
            if (::window* w = window())
                w->close();
        }));
    }
}

std::string changelog_path(const data_folders& folders, const char* channel, const char* folder) {
    // The parts are joined without separators, so they must bring their own slashes: "/src/res",
    // "/notes/" and "stable" give "/src/res/notes/stable_release_notes.html".
    if (folders.development_build)
        return folders.shipped_packages_directory + folder + channel + "_release_notes.html";
    // An empty folder in the settings falls back to the one the running program is in; channel and
    // folder play no part on this branch.
    const std::string program =
        folders.executable_directory.empty() ? executable_directory() : folders.executable_directory;
    return program + "/changelog.txt";
}

html_control_style_info changelog_style(theme* t) {
    html_control_style_info style;
    // A null theme stays null through the cast and takes the light branch, as does a theme of
    // another type, which leaves the CSS without palette variables.
    const auto* compiled = dynamic_cast<const compiled_theme*>(t);
    if (compiled) {
        const color_palette palette = compiled->css_palette();
        write_root_css_variables(palette, style.css);
        style.classes = dark_or_light(palette.background);
    } else {
        style.classes = "light";
    }
    // Zero stands for no font options: a null theme or a value of -1 gives 0, while 3 stays 3.
    style.font_options = t && t->font_options() > 0 ? t->font_options() : 0;
    return style;
}

void show_changelog(async_file_system& files, window_factory* factory, secondary_window_list* list,
                    SP<theme> current_theme, const char* channel, const char* folder) {
    show_changelog_file(files, factory, list, std::move(current_theme),
                        changelog_path(data_directories(), channel, folder));
}

void show_changelog_file(async_file_system& files, window_factory* factory, secondary_window_list* list,
                         SP<theme> current_theme, const std::string& path) {
    // The callback runs after this function has returned, so the path is copied and the theme is
    // kept alive by its own reference.
    sched_assign_then(px_main_queue, files.read_file(path, notes_limit),
                      [factory, list, current_theme, path](const optional<std::string>& text) {
                          if (!text) {
                              log_stream() << "changelog: unable to read " << path;
                              return;
                          }
                          SP<html_control> notes = make_sp<html_control>();
                          // The notes are shipped text, but links in them run no program command.
                          notes->set_document_is_own(false);
                          notes->set_html(*text);
                          notes->set_style(changelog_style(current_theme.get()));
                          SP<scroll_area_control> area =
                              make_sp<scroll_area_control>(notes.get(), notes.get());
                          SP<changelog_window> content = make_sp<changelog_window>();
                          content->add_child(area.get());
                          SP<control> bar(make_secondary_window_content(content.get(), current_theme.get()));
                          window* w = factory
                                          ? factory->create_window(nullptr, ui_scaled(800), ui_scaled(700),
                                                                   "Changelog", px_window_dialog, bar.get())
                                          : nullptr;
                          // Without a window the local references are the last ones, and the
                          // controls built above go away with them.
                          if (!w)
                              return;
                          if (list)
                              list->add(*w);
                          w->show();
                      });
}

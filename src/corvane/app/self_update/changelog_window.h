// The release notes in a window of their own: HTML in a scroll area, closed by Escape or its
// commands, restyled with the theme like every secondary window.
#pragma once

#include "core/memory/ref_counted.h"
#include "ui/controls/containers/themed_container_control.h"

#include <string>

class async_file_system;
class secondary_window_list;
class theme;
class window_factory;
struct data_folders;
struct html_control_style_info;

// Main thread.
class changelog_window : public themed_container_control {
public:
    changelog_window();
    // "changelog_window" (parent "themed_container_control").
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Escape is taken; its key-down closes the window.
    bool preview_event(const px_event_t& event) override;
    // "cancel", "close_window" and "close" close the window.
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~changelog_window() override = default;
};

// The notes' file: "changelog.txt" beside the program, or in a development build the channel's
// notes in the source tree (the resource folder, then folder, then channel + "_release_notes.html").
std::string changelog_path(const data_folders& folders, const char* channel, const char* folder);

// The style the theme gives HTML: its palette as CSS variables, "dark" or "light" from its
// background and its font options.
html_control_style_info changelog_style(theme* t);

// Reads the notes on the file system's workers and opens a new window with them on the main
// thread; a file that cannot be read logs "changelog: unable to read " and its path.
void show_changelog(async_file_system& files, window_factory* factory, secondary_window_list* list,
                    SP<theme> current_theme, const char* channel, const char* folder);
// The same for a file named by its path.
void show_changelog_file(async_file_system& files, window_factory* factory, secondary_window_list* list,
                         SP<theme> current_theme, const std::string& path);

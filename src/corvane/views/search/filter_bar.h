// The filter controls of the side bar and the tables of contents: the filter toggle button, the
// filter text field with its close button, the tables of contents' filter bar, and a close button
// beside a selected file row.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

#include <functional>
#include <memory>
#include <string>

class control_builder;
class icon_button_builder;
class linear_container_builder;
class themed_container_builder;
struct repo_view_context;

// The filter toggle, marked selected while the filter is shown. binding_command names the command
// whose key binding the tool tip shows; the control keeps the pointer, so it must be a literal.
std::unique_ptr<icon_button_builder> render_filter_button(bool active, std::function<void()> on_click,
                                                          const char* binding_command);

// A filter field with the text and placeholder, telling on_change the whole text after each edit,
// and a close button calling on_close. text_theme_class and close_binding_command are kept by the
// controls, so they must be literals.
std::unique_ptr<themed_container_builder>
render_filter_input(const std::string& text, const std::string& placeholder,
                    std::function<void(const std::string&)> on_change, const char* text_theme_class,
                    std::function<void()> on_close, const char* close_binding_command,
                    const repo_view_context& context);

// The tables of contents' filter bar over the model's filter text: edits post the new filter,
// closing posts the filter's toggle.
std::unique_ptr<control_builder> render_filter_bar(const std::string& text, const repo_view_context& context,
                                                   const browse_page_post& post);

// builder, taking the spare width, and a close button that clears the selected file.
std::unique_ptr<linear_container_builder> wrap_with_close_button(const browse_page_post& post,
                                                                 std::unique_ptr<control_builder> builder);

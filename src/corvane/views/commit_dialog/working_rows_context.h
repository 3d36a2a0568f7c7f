// What the page lends the commit dialog's sections and file rows for one render: the work tree,
// how diffs are shown, the page's per-file choices and the message function. Copied into every
// callback, so a callback stays valid after the render that made it.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/diff/container/create_diff_builder.h"
#include "ui/builders/lists/row_changes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class image_diff_table;
class resource_loader;
class text_control_environment;
class timer_scheduler;
struct loaded_file_diff;

// std::function for each per-file question: one question, answered from the page by a lambda.
struct working_rows_context {
    std::string working_dir;
    file_diff_style diff_style = file_diff_style::inline_hunks;
    // (file key, default) → collapsed: the user's choice when there is one, else the default.
    std::function<bool(const std::string& key, bool collapsed_by_default)> is_file_collapsed;
    std::function<bool(const std::string& key)> has_full_context;
    // (file key, file name) → the size limit.
    std::function<int32_t(const std::string& key, const std::string& name)> diff_size_limit;
    // Asks for the file's diff despite its size.
    std::function<void(const std::string& key)> load_large_diff;
    const std::vector<loaded_file_diff>* file_diffs = nullptr;
    const image_diff_table* image_diffs = nullptr;
    text_control_environment* environment = nullptr;
    timer_scheduler* timers = nullptr;
    resource_loader* menus = nullptr;
    // The row changes of each section since the previous render, by section number (1 to 4).
    std::function<row_change_list(file_section section)> changes;
    browse_page_post post;
};

// Posts a message through a copy of the context's function; nothing without one.
void post_message(const browse_page_post& post, browse_page_message&& message);
// Posts a request to run a git command.
void post_command(const browse_page_post& post, git_command command);

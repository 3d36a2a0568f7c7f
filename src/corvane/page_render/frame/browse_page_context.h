// The read-only record one render of the page hands to every section: where the repository is,
// who commits, how diffs are shown and which file is selected, with the page's per-file choices
// as functions and the message function.
#pragma once

#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/browse_page_message.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class text_control_environment;
class timer_scheduler;
struct repo_client_context;

// Copied by value into the sections and their callbacks; the pointers point into the page's parts,
// which outlive every render.
// std::function for the per-file questions: each one job, answered from the page by a lambda.
struct browse_page_context {
    std::string working_dir;
    std::string user_name;
    std::optional<std::string> user_email;
    const std::vector<loaded_file_diff>* file_diffs = nullptr;
    file_selection_target selected_file;
    file_diff_style diff_style = file_diff_style::inline_hunks;
    // (file key, default) → collapsed: the user's choice when there is one, else the default.
    std::function<bool(const std::string& key, bool collapsed_by_default)> is_file_collapsed;
    std::function<bool(const std::string& key)> has_full_context;
    // (file key, file name) → the size limit: 1 images, 3 loaded anyway, else 4.
    std::function<int32_t(const std::string& key, const std::string& name)> diff_size_limit;
    // Posts that the file's diff loads despite its size.
    std::function<void(const std::string& key)> load_large_diff;
    // The per-file image diff styles, changed through the page's messages.
    const ::image_diff_table* image_diff_table = nullptr;
    timer_scheduler* timers = nullptr;
    text_control_environment* environment = nullptr;
    const browse_page_changes* changes = nullptr;
    browse_page_post post;
};

// The parts of the page the context reads.
using page_context_reads = page_parts<const browse_location_state, const browse_history_state,
                                      const browse_delivered_state, const browse_file_view_state>;
browse_page_context make_browse_page_context(page_context_reads page, const repo_client_context& context,
                                             const browse_page_changes& changes, const browse_page_post& post,
                                             file_diff_style diff_style);

// The commit details' variant: with more than `many_files` files every diff starts collapsed.
browse_page_context with_collapsed_default(browse_page_context context, uint64_t file_count,
                                           uint64_t many_files);

// The commit details page: a scrolling list whose first row is the commit's header (metadata grid,
// message, actions) and whose further rows are the changed files, each with its header and diff.
// Rows are made on demand from one record that the render stores.
#pragma once

#include "core/base/context_variables.h"
#include "core/text/substring.h"
#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/file_diff_style.h"
#include "corvane/browse/records/browse_page_records.h"
#include "corvane/operations/dates/date_text.h"
#include "corvane/operations/operations/verify_signature_operation.h"
#include "corvane/operations/reads/load_commit_operation.h"
#include "ostrel/objects/object_id.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class commit_annotations_builder;
class control_builder;
class image_diff_table;
class memory_arena;
class resource_loader;
class text_control_environment;
class timer_scheduler;
struct diff_line_bounds;
struct loaded_file_diff;
struct menu_item_t;
namespace ostrel {
struct diff_summary_entry;
}

// What the page lends the details of its render: the delivered diffs, the selected file, its
// per-file choices and services. Pointers point into the page or the tab, which outlive a render.
struct commit_details_context {
    std::string working_dir;
    const std::vector<loaded_file_diff>* file_diffs = nullptr;
    file_selection_target selected_file;
    file_diff_style diff_style = file_diff_style::inline_hunks;
    // (file key, default) → collapsed.
    std::function<bool(const std::string& key, bool collapsed_by_default)> is_file_collapsed;
    const image_diff_table* image_diffs = nullptr;
    timer_scheduler* timers = nullptr;
    text_control_environment* environment = nullptr;
    resource_loader* menus = nullptr;
    browse_page_post post;
};

using commit_badges_function =
    std::function<std::unique_ptr<commit_annotations_builder>(const ostrel::object_id&)>;
using commit_menu_function = std::function<void(menu_item_t*, memory_arena*)>;
using signature_answer = std::pair<ostrel::signature_verify_status, std::string>;

// Everything the page decides for one render of the details, in the page's terms.
struct commit_details_inputs {
    const commit* shown = nullptr;
    // Null while the check has not answered.
    const signature_answer* signature = nullptr;
    bool highlight_missing_key = false;
    bool show_unsigned = false;
    std::string selection_description;
    bool show_diffing_from = false;
    ostrel::object_id diffing_from;
    // Null while not loaded.
    const std::vector<ostrel::diff_summary_entry>* files = nullptr;
    // Why the changed files could not be listed (a parent that cannot be read); empty otherwise.
    std::string files_error;
    // One per parent, empty for a parent outside the loaded history.
    std::vector<std::string> parent_subjects;
    uint64_t changed_file_count = 0;
    commit_menu_function customise_menu;
    // The files' key prefix: commit hex, "-", diffing-from hex, "-".
    std::string key_prefix;
    uint64_t collapse_threshold = 400;
    commit_badges_function branches;
    commit_badges_function tags;
    context_variable_map arguments;
    bool is_stash = false;
    bool editing = false;
    std::string edited_text;
    clock_format clock = clock_format::system;
    commit_details_context context;
};

// What the row function reads; copied into it and into the click callbacks.
struct commit_details_record {
    commit shown;
    int32_t selected_index = -1;
    commit_badges_function branches;
    commit_badges_function tags;
    bool highlight_missing_key = false;
    bool show_unsigned = false;
    bool show_diffing_from = false;
    bool is_stash = false;
    bool editing = false;
    bool too_many_files = false;
    context_variable_map arguments;
    commit_details_context context;
    ostrel::object_id diffing_from;
    std::string date_text;
    std::vector<std::string> parent_subjects;
    const signature_answer* signature = nullptr;
    uint64_t changed_file_count = 0;
    uint64_t file_rows = 0;
    bool stats_complete = false;
    uint64_t lines_deleted = 0;
    uint64_t lines_inserted = 0;
    std::string edited_text;
    std::string selection_description;
    commit_menu_function customise_menu;
    const std::vector<ostrel::diff_summary_entry>* files = nullptr;
    std::string files_error;
    bool no_file_selected = false;
    std::string key_prefix;
    uint64_t collapse_threshold = 400;
};

// More files than this show none until one is picked.
constexpr uint64_t commit_details_file_limit = 1000;

// The record the rows read, derived from the inputs.
commit_details_record make_commit_details_record(commit_details_inputs inputs);
// The page's root: a scroll area over the list of the header, the files and the end row.
std::unique_ptr<control_builder> render_commit_details(commit_details_inputs inputs);
// Row 0 the header, then the file entries, then the end-of-list row; null beyond.
std::unique_ptr<control_builder> render_commit_details_body(const commit_details_record& record,
                                                            uint64_t row);
std::unique_ptr<control_builder> render_commit_details_header(const commit_details_record& record);
// One changed file: its header and its delivered diff, or a loading placeholder.
std::unique_ptr<control_builder> render_commit_file_entry(const commit_details_record& record, uint64_t file);
// "(End of List)" under a terminator icon.
std::unique_ptr<control_builder> render_end_of_list_row();

// The delivered diff of the entry: the record at `position` when it is the entry's, else the first
// whose paths and ids are the entry's; null when none is.
const loaded_file_diff* find_delivered_diff(const std::vector<loaded_file_diff>* diffs, uint64_t position,
                                            const ostrel::diff_summary_entry& entry);

// The search for the history of the selected lines of path at the commit.
std::string line_history_query(substring path, const std::vector<diff_line_bounds>& bounds,
                               const ostrel::object_id& commit);
// The search for commits by one person ("author:" and the quoted, escaped text).
std::string author_query(substring person);

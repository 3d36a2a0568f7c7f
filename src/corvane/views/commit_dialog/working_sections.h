// The commit dialog's file sections: unmerged, modified, untracked and staged files, the combined
// Working Directory section, the summaries that stand in for more than 1000 files, and the buttons
// that act on a whole section.
#pragma once

#include "corvane/browse/records/browse_page_records.h"
#include "corvane/views/commit_dialog/working_file_rows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// These types are only named here, in smart pointer returns and reference parameters, so
// declarations are enough. Code that destroys a returned pointer must include the builder's full
// definition, because unique_ptr's default deleter needs the complete type.
class control_builder;
class button_builder;
struct menu_item_t;
class memory_arena;

// Sections of more files than this show a summary instead of their rows.
inline constexpr size_t many_section_files = 1000;

using recent_file_test = std::function<bool(const ostrel::working_diff_entry&)>;
// Given whether the staged section has open files, its header's label.
using staged_header_text = std::function<std::string(bool has_open_files)>;

// Every menu item's arguments have their first "filtered": true made false, so a menu standing in
// for a whole section acts on every file.
void rewrite_filtered_arguments(menu_item_t& menu, memory_arena& arena);

// Returns the concrete button type rather than a plain control_builder, so the caller can still
// set button fields before handing it on. Ownership passes to the caller, as with the other render
// functions here.
std::unique_ptr<button_builder> render_show_files_button(file_section section, const browse_page_post& post);

// The section and its body take the same four arguments, while the summary takes neither a style
// nor row callbacks. A callback added to working_row_callbacks therefore reaches the section and
// the body, but not the summary.
std::unique_ptr<control_builder>
render_unmerged_files_section(const std::vector<ostrel::unmerged_file>& files, disclosure_button_style style,
                              const working_row_callbacks& callbacks, const working_rows_context& context);
std::unique_ptr<control_builder>
render_unmerged_files_summary(const std::vector<ostrel::unmerged_file>& files,
                              const working_rows_context& context);
std::unique_ptr<control_builder> render_unmerged_files_body(const std::vector<ostrel::unmerged_file>& files,
                                                            disclosure_button_style style,
                                                            const working_row_callbacks& callbacks,
                                                            const working_rows_context& context);

// Modified and untracked files share the entry type working_diff_entry, so passing the wrong list
// here compiles without complaint. Unmerged files have a type of their own.
std::unique_ptr<control_builder>
render_modified_files_section(const std::vector<ostrel::working_diff_entry>& files,
                              disclosure_button_style style, const working_row_callbacks& callbacks,
                              const working_rows_context& context);
std::unique_ptr<control_builder>
render_modified_files_summary(const std::vector<ostrel::working_diff_entry>& files,
                              const working_rows_context& context);
std::unique_ptr<control_builder>
render_modified_files_body(const std::vector<ostrel::working_diff_entry>& files,
                           disclosure_button_style style, const working_row_callbacks& callbacks,
                           const working_rows_context& context);

// Unlike the modified and unmerged sections, this one takes no disclosure style. It takes the
// recent test instead, which judges one entry at a time and returns a plain yes or no.
std::unique_ptr<control_builder>
render_untracked_files_section(const std::vector<ostrel::working_diff_entry>& files,
                               const working_row_callbacks& callbacks, const recent_file_test& recent,
                               const working_rows_context& context);
// The two flags are adjacent bools, so swapping them compiles: untracked_expanded comes first,
// then too_many. The caller decides both.
std::unique_ptr<control_builder>
render_untracked_files_summary_section(const std::vector<ostrel::working_diff_entry>& files,
                                       disclosure_button_style style, const working_row_callbacks& callbacks,
                                       bool untracked_expanded, bool too_many, const recent_file_test& recent,
                                       const working_rows_context& context);
std::unique_ptr<control_builder>
render_untracked_files_body(const std::vector<ostrel::working_diff_entry>& files,
                            disclosure_button_style style, const working_row_callbacks& callbacks,
                            const recent_file_test& recent, const working_rows_context& context);

// The first two lists have the same type and are told apart by position alone: modified, then
// untracked. The flags follow the same order as in render_untracked_files_summary_section.
std::unique_ptr<control_builder>
render_working_directory_section(const std::vector<ostrel::working_diff_entry>& modified,
                                 const std::vector<ostrel::working_diff_entry>& untracked,
                                 const std::vector<ostrel::unmerged_file>& unmerged,
                                 disclosure_button_style style, const working_row_callbacks& callbacks,
                                 bool untracked_expanded, bool too_many, const recent_file_test& recent,
                                 const working_rows_context& context);

// Staged files arrive as diff_summary_entry, so a working directory list cannot be passed by
// mistake. The header's label comes from a function rather than a finished string, because it
// depends on whether the section has open files.
std::unique_ptr<control_builder>
render_staged_files_section(const std::vector<ostrel::diff_summary_entry>& files,
                            disclosure_button_style style, const working_row_callbacks& callbacks,
                            bool too_many, const staged_header_text& header_text,
                            const working_rows_context& context);

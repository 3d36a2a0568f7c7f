// The ordered table of the text control's commands and their factories.
#pragma once

#include "ui/controls/commands/command.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Declares how the text control's command list is put together. Each table entry ties a command
// name to a kind, a widget flag and a factory; append_text_commands goes through the entries in
// order and adds what the factories make for one control. The caller's list owns the resulting
// commands, while the commands built on text_command or xbound_command keep a bare pointer to the
// control, which must therefore outlive the list. A new command needs both a factory declaration
// here and a table entry.
class skyline_text_control;

// What decides whether the frame wraps a command.
enum class text_command_kind : uint8_t { bound, xbound, plain, text };

using text_command_factory = std::unique_ptr<command> (*)(skyline_text_control* control);

// A plain aggregate with a bare function pointer, so entries can be constant data; a lambda that
// captures something does not fit in make.
struct text_command_entry {
    // Separate from the string that the command's own name() returns, so a rename has to change
    // both.
    const char* name;
    // Does not alter what make returns, as the factory receives only the control. The base class
    // is picked there: wrap_lines derives from text_command, single_selection is a
    // bound_text_command, glue_marked_undo_groups an xbound_command, and set_setting derives from
    // command with no frame.
    text_command_kind kind;
    // Left out of single-line input fields.
    bool hidden_in_widget;
    // Every entry has one.
    text_command_factory make;
};

// A span owns nothing, so the entries behind it must outlive every use of the result.
std::span<const text_command_entry> text_command_table();

// Appends, in table order, every command; the marked ones only outside widgets.
void append_text_commands(skyline_text_control* control, bool is_widget,
                          std::vector<std::unique_ptr<command>>& list);

// The factories the table refers to.
std::unique_ptr<command> make_insert_command(skyline_text_control* control);
std::unique_ptr<command> make_append_command(skyline_text_control* control);
std::unique_ptr<command> make_overwrite_command(skyline_text_control* control);
std::unique_ptr<command> make_left_delete_command(skyline_text_control* control);
std::unique_ptr<command> make_right_delete_command(skyline_text_control* control);
std::unique_ptr<command> make_delete_word_command(skyline_text_control* control);
std::unique_ptr<command> make_select_all_command(skyline_text_control* control);
std::unique_ptr<command> make_invert_selection_command(skyline_text_control* control);
std::unique_ptr<command> make_move_command(skyline_text_control* control);
std::unique_ptr<command> make_move_to_command(skyline_text_control* control);
std::unique_ptr<command> make_scroll_lines_command(skyline_text_control* control);
std::unique_ptr<command> make_select_lines_command(skyline_text_control* control);
std::unique_ptr<command> make_undo_command(skyline_text_control* control);
std::unique_ptr<command> make_redo_command(skyline_text_control* control);
std::unique_ptr<command> make_soft_undo_command(skyline_text_control* control);
std::unique_ptr<command> make_soft_redo_command(skyline_text_control* control);
std::unique_ptr<command> make_redo_or_repeat_command(skyline_text_control* control);
std::unique_ptr<command> make_repeat_command(skyline_text_control* control);
// Snippets, settings, syntax, line endings and encodings.
std::unique_ptr<command> make_insert_snippet_command(skyline_text_control* control);
// Takes no arguments: the snippet is looked up from the text at the caret.
std::unique_ptr<command> make_expand_snippet_command(skyline_text_control* control);
// Enabled only while the view has a following field, so its key can serve other commands at other
// times.
std::unique_ptr<command> make_next_field_command(skyline_text_control* control);
std::unique_ptr<command> make_prev_field_command(skyline_text_control* control);
// Enabled when there is a next or a previous field.
std::unique_ptr<command> make_clear_fields_command(skyline_text_control* control);
// Needs "setting" and "value", for example {"setting": "tab_size", "value": 4}; disabled in
// widgets.
std::unique_ptr<command> make_set_setting_command(skyline_text_control* control);
// Needs only "setting". A stored value that is not a boolean counts as off and is replaced by
// true.
std::unique_ptr<command> make_toggle_setting_command(skyline_text_control* control);
// Takes "syntax", which may also start with "scope:".
std::unique_ptr<command> make_set_file_type_command(skyline_text_control* control);
// Enabled only for a buffer with a file path, because the assignment is keyed by the file's
// extension or name.
std::unique_ptr<command> make_assign_file_type_command(skyline_text_control* control);
// Takes the name of the line ending in "type".
std::unique_ptr<command> make_set_line_ending_command(skyline_text_control* control);
// Disabled while the buffer is reloading or has no file path. Unlike reopen, it asks for no
// confirmation itself.
std::unique_ptr<command> make_revert_command(skyline_text_control* control);
// Takes "encoding" and changes the buffer in place; reopen takes the same argument but reads the
// file again.
std::unique_ptr<command> make_set_encoding_command(skyline_text_control* control);
// May return before the work is done: with unsaved changes the reopening waits for the answer to a
// dialog.
std::unique_ptr<command> make_reopen_command(skyline_text_control* control);
// Line editing, white space and indentation.
std::unique_ptr<command> make_indent_command(skyline_text_control* control);
std::unique_ptr<command> make_unindent_command(skyline_text_control* control);
std::unique_ptr<command> make_join_lines_command(skyline_text_control* control);
std::unique_ptr<command> make_duplicate_line_command(skyline_text_control* control);
std::unique_ptr<command> make_swap_line_up_command(skyline_text_control* control);
std::unique_ptr<command> make_swap_line_down_command(skyline_text_control* control);
std::unique_ptr<command> make_trim_trailing_white_space_command(skyline_text_control* control);
std::unique_ptr<command> make_ensure_newline_at_eof_command(skyline_text_control* control);
std::unique_ptr<command> make_detect_indentation_command(skyline_text_control* control);
// Takes the optional booleans "single_line" and "force_indent", both true when absent.
std::unique_ptr<command> make_reindent_command(skyline_text_control* control);
// Takes the optional boolean "insert_slash", false when absent.
std::unique_ptr<command> make_close_tag_command(skyline_text_control* control);
// Ignores its arguments and folds across the whole buffer.
std::unique_ptr<command> make_fold_tag_attributes_command(skyline_text_control* control);
// Selection, paragraph and undo-gluing commands.
std::unique_ptr<command> make_expand_selection_command(skyline_text_control* control);
// Takes the optional boolean "markup_aware", false when absent.
std::unique_ptr<command> make_expand_selection_to_paragraph_command(skyline_text_control* control);
std::unique_ptr<command> make_split_selection_into_lines_command(skyline_text_control* control);
std::unique_ptr<command> make_single_selection_command(skyline_text_control* control);
// Changes the control's mode and not the text, yet runs inside the frame; as keeps_unchanged_group
// is false, its group is not kept when nothing changed.
std::unique_ptr<command> make_toggle_overwrite_command(skyline_text_control* control);
// Takes an optional "width". With none given, a "wrap_width" of 100 beats rulers of [80], and with
// neither set the width is 78.
std::unique_ptr<command> make_wrap_lines_command(skyline_text_control* control);
// The gluing commands work as a bracket over several other commands: mark first, run the edits,
// then glue, or unmark to drop the mark. None of them opens a group, so they add no undo step
// between the edits.
std::unique_ptr<command> make_mark_undo_groups_for_gluing_command(skyline_text_control* control);
std::unique_ptr<command> make_maybe_mark_undo_groups_for_gluing_command(skyline_text_control* control);
std::unique_ptr<command> make_unmark_undo_groups_for_gluing_command(skyline_text_control* control);
std::unique_ptr<command> make_glue_marked_undo_groups_command(skyline_text_control* control);
// Folding.
std::unique_ptr<command> make_fold_command(skyline_text_control* control);
std::unique_ptr<command> make_fold_all_command(skyline_text_control* control);
std::unique_ptr<command> make_fold_by_level_command(skyline_text_control* control);
std::unique_ptr<command> make_unfold_command(skyline_text_control* control);
std::unique_ptr<command> make_unfold_all_command(skyline_text_control* control);
// The completion list and popup commands.
std::unique_ptr<command> make_auto_complete_command(skyline_text_control* control);
std::unique_ptr<command> make_auto_complete_prev_command(skyline_text_control* control);
std::unique_ptr<command> make_commit_completion_command(skyline_text_control* control);
std::unique_ptr<command> make_insert_completion_command(skyline_text_control* control);
std::unique_ptr<command> make_hide_auto_complete_command(skyline_text_control* control);
std::unique_ptr<command> make_replace_completion_with_tab_command(skyline_text_control* control);
std::unique_ptr<command> make_replace_completion_with_auto_complete_command(skyline_text_control* control);
std::unique_ptr<command> make_replace_completion_with_next_completion_command(skyline_text_control* control);
std::unique_ptr<command> make_replace_completion_with_prev_completion_command(skyline_text_control* control);
std::unique_ptr<command> make_auto_complete_open_link_command(skyline_text_control* control);
std::unique_ptr<command> make_hide_popup_command(skyline_text_control* control);
// The clipboard, the selection clipboard at the pointer, copies as HTML and macros.
std::unique_ptr<command> make_cut_command(skyline_text_control* control);
std::unique_ptr<command> make_copy_command(skyline_text_control* control);
std::unique_ptr<command> make_paste_command(skyline_text_control* control);
std::unique_ptr<command> make_paste_and_indent_command(skyline_text_control* control);
std::unique_ptr<command> make_paste_selection_clipboard_command(skyline_text_control* control);
std::unique_ptr<command> make_copy_as_html_command(skyline_text_control* control);
std::unique_ptr<command> make_start_record_macro_command(skyline_text_control* control);
std::unique_ptr<command> make_stop_record_macro_command(skyline_text_control* control);
std::unique_ptr<command> make_toggle_record_macro_command(skyline_text_control* control);
std::unique_ptr<command> make_run_macro_command(skyline_text_control* control);
std::unique_ptr<command> make_save_macro_command(skyline_text_control* control);
std::unique_ptr<command> make_run_macro_file_command(skyline_text_control* control);
std::unique_ptr<command> make_run_inline_macro_command(skyline_text_control* control);
// The pointer commands.
std::unique_ptr<command> make_drag_select_command(skyline_text_control* control);
// Bookmarks, spelling, the context menu, changes against the reference and links.
std::unique_ptr<command> make_toggle_bookmark_command(skyline_text_control* control);
std::unique_ptr<command> make_next_bookmark_command(skyline_text_control* control);
std::unique_ptr<command> make_prev_bookmark_command(skyline_text_control* control);
std::unique_ptr<command> make_clear_bookmarks_command(skyline_text_control* control);
std::unique_ptr<command> make_select_all_bookmarks_command(skyline_text_control* control);
std::unique_ptr<command> make_select_bookmark_command(skyline_text_control* control);
std::unique_ptr<command> make_context_menu_command(skyline_text_control* control);
std::unique_ptr<command> make_correct_spelling_command(skyline_text_control* control);
std::unique_ptr<command> make_add_word_command(skyline_text_control* control);
std::unique_ptr<command> make_ignore_word_command(skyline_text_control* control);
std::unique_ptr<command> make_next_misspelling_command(skyline_text_control* control);
std::unique_ptr<command> make_prev_misspelling_command(skyline_text_control* control);
std::unique_ptr<command> make_next_modification_command(skyline_text_control* control);
std::unique_ptr<command> make_prev_modification_command(skyline_text_control* control);
std::unique_ptr<command> make_revert_modification_command(skyline_text_control* control);
std::unique_ptr<command> make_revert_hunk_command(skyline_text_control* control);
std::unique_ptr<command> make_toggle_inline_diff_command(skyline_text_control* control);
std::unique_ptr<command> make_open_context_url_command(skyline_text_control* control);

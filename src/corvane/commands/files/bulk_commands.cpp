// The working-directory bulk commands.
#include "corvane/commands/files/bulk_commands.h"

#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/browse_page_message_builders.h"
#include "corvane/commands/arguments/command_arguments.h"

#include <utility>

namespace {

// Turns an action on a whole working-directory list into one git command message, or into a
// confirmation that carries the command. The action picks a row of the text table and, through
// section(), the list that count() and paths() read. count() feeds the caption and the visibility,
// while run() chooses between naming the paths and a single command for the whole list. The page's
// lists are read afresh on each call; no count or path is kept in between.
struct bulk_texts {
    const char* name;
    const char* verb;
    const char* noun; // empty: none
};

// Indexed by the action's integer value, so the rows must follow the order of the enum:
// action::clean is 3 and gets "clean_working_dir", "Delete" and "Untracked".
constexpr bulk_texts texts[] = {
    {"stage_all_modified", "Stage", "Modified"},   {"discard_all_modified", "Discard", "Modified"},
    {"stage_all_untracked", "Stage", "Untracked"}, {"clean_working_dir", "Delete", "Untracked"},
    {"stage_all_unmerged", "Stage", "Unmerged"},   {"unstage_all", "Unstage", ""},
};

const std::vector<file_tree_entry>& entries_of(const table_of_contents_model& contents,
                                               file_section section) {
    // Staged entries share the fallback below with the sections that have no bulk list; section()
    // returns only unmerged, modified, untracked or staged. Having no default case lets the
    // compiler warn about a section that is not listed.
    switch (section) {
    case section_unmerged:
        return contents.unmerged_entries;
    case section_modified:
        return contents.modified_entries;
    case section_untracked:
        return contents.untracked_entries;
    case section_staged:
    case section_none:
    case section_commit_changes:
    case section_commit_tree:
        break; // the bulk commands act on the working directory's lists only
    }
    return contents.staged_entries;
}

} // namespace

const char* bulk_file_command::name() const {
    return texts[static_cast<int>(what_)].name;
}

file_section bulk_file_command::section() const {
    switch (what_) {
    case action::stage_modified:
    case action::discard_modified:
        return section_modified;
    case action::stage_untracked:
    case action::clean:
        return section_untracked;
    case action::stage_unmerged:
        return section_unmerged;
    case action::unstage_all:
        return section_staged;
    }
    return section_staged;
}

// Counts list entries, not the paths that will be sent: a staged rename is 1 here, though paths()
// gives two paths for it.
size_t bulk_file_command::count(const value& args) const {
    const table_of_contents_model& contents = page_->working().table_of_contents;
    if (read_bool(args, "filtered", false))
        return contents.visible_entries(section()).size();
    return entries_of(contents, section()).size();
}

// The argument alone is not enough. With no active filter, run() treats the command as one on the
// whole list and uses the matching question and payload.
bool bulk_file_command::filter_used(const value& args) const {
    return read_bool(args, "filtered", false) && page_->working().table_of_contents.filter_active();
}

std::vector<std::string> bulk_file_command::paths(bool filtered) const {
    const table_of_contents_model& contents = page_->working().table_of_contents;
    // Pointers to the model's entries let both sources share the loop below; they are used up
    // before the function returns, so the model must only stay unchanged during the call.
    std::vector<const file_tree_entry*> chosen;
    if (filtered) {
        chosen = contents.visible_entries(section());
    } else {
        for (const file_tree_entry& entry : entries_of(contents, section()))
            chosen.push_back(&entry);
    }
    std::vector<std::string> out;
    for (const file_tree_entry* entry : chosen) {
        // A staged rename is a deletion and an addition to git: unstaging only its new path would
        // leave the deletion staged and the new file untracked.
        if (section() == section_staged && entry->item >= 0 &&
            static_cast<size_t>(entry->item) < page_->working().staged_files.size()) {
            const ostrel::diff_summary_entry& staged =
                page_->working().staged_files[static_cast<size_t>(entry->item)];
            // Two different, non-empty paths mark the rename: a.txt renamed to b.txt gives a.txt,
            // then b.txt. The old path is added even when the filter shows only the new one. An
            // entry whose item is no valid index into staged_files skips this test and still adds
            // its own path.
            if (!staged.old_path.empty() && !staged.new_path.empty() && staged.old_path != staged.new_path)
                out.push_back(staged.old_path);
        }
        out.push_back(entry->path);
    }
    return out;
}

const char* bulk_file_command::caption_in_context(const value& args, const context_variable_map&,
                                                  inline_buffer* buffer) const {
    const bulk_texts& own = texts[static_cast<int>(what_)];
    const size_t number = count(args);
    std::string caption = std::string(own.verb) + " " + std::to_string(number);
    if (*own.noun)
        caption += std::string(" ") + own.noun;
    // Three modified files read "Stage 3 Modified Files"; one staged file reads "Unstage 1 File",
    // since that action has no noun.
    caption += number == 1 ? " File" : " Files";
    buffer->append(substring(caption));
    // The returned text belongs to the caller's buffer and lasts only as long as its contents do.
    return buffer->c_str();
}

bool bulk_file_command::is_visible(const value& args) const {
    return count(args) != 0;
}

void bulk_file_command::run(const value& args) {
    const bool filtered = filter_used(args);
    switch (what_) {
    // Without a filter, one stage-all command is used if nothing is unmerged or "include_unmerged"
    // is true, its default. With unmerged files and that argument false, the add is limited to the
    // paths of the modified list.
    case action::stage_modified:
        if (filtered)
            post(make_git_command_message(git_command::add(paths(true))));
        else if (page_->working().unmerged_files.empty() || read_bool(args, "include_unmerged", true))
            post(make_git_command_message({stage_all_payload{true}}));
        else
            post(make_git_command_message(git_command::add(paths(false))));
        return;
    // The question and the payload depend on the same test, so the text matches what will be
    // discarded. The filtered form fixes its paths when the question is posted, not when it is
    // answered.
    case action::discard_modified:
        if (filtered)
            post(make_confirm_git_command_message(
                "This will discard all unstaged changes to the filtered modified files.\n\nAre you sure you "
                "want to continue?",
                "Confirm Discard", "Discard", {discard_files_payload{paths(true)}}));
        else
            post(make_confirm_git_command_message(
                "This will discard all unstaged changes in the working directory.\n\nAre you sure you want "
                "to continue?",
                "Confirm Discard", "Discard", {discard_all_payload{true}}));
        return;
    case action::stage_untracked:
        // Tests the argument itself rather than filter_used(), because both forms name their paths
        // and there is no whole-list command to choose.
        post(make_git_command_message(git_command::add(paths(read_bool(args, "filtered", false)))));
        return;
    // The command and its question are built from the same filtered value. "prompt" set to false
    // posts the command at once; when the argument is absent, the user is asked.
    case action::clean: {
        git_command command = filtered ? git_command{delete_files_payload{paths(true)}}
                                       : git_command{clean_working_dir_payload{}};
        std::string text = filtered
                               ? "This will delete the filtered untracked files.\n\nAre you sure you want "
                                 "to continue?"
                               : "This will delete all untracked files in the working directory.\n\nAre "
                                 "you sure you want to continue?";
        if (read_bool(args, "prompt", true))
            post(make_confirm_git_command_message(std::move(text), "Confirm Delete", "Delete",
                                                  std::move(command)));
        else
            post(make_git_command_message(std::move(command)));
        return;
    }
    case action::stage_unmerged:
        post(make_git_command_message(git_command::add(paths(filtered))));
        return;
    // The filtered form relies on paths() to add the old paths of renames; the whole-list form
    // names no files and needs none.
    case action::unstage_all:
        if (filtered)
            post(make_git_command_message({unstage_files_payload{paths(true)}}));
        else
            post(make_git_command_message({unstage_all_payload{}}));
        return;
    }
}

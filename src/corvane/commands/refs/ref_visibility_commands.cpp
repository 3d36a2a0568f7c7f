// The ref visibility commands.
#include "corvane/commands/refs/ref_visibility_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/steps/ref_steps.h"

#include <utility>

namespace {

ostrel::owning_parsed_ref parsed(const std::string& full_name) {
    return ostrel::parse_ref(substring(full_name)).to_owning();
}

// A trailing slash is what marks a folder. The empty test must come first, because back() on an
// empty string is undefined.
bool is_folder(const std::string& ref) {
    return !ref.empty() && ref.back() == '/';
}

// "Hide Branches in feature/" for a folder, "Hide main" for one ref.
std::string ref_caption(const char* verb, const char* folder_words, const std::string& ref) {
    const std::string short_name = parsed(ref).name;
    if (is_folder(ref))
        return std::string(verb) + folder_words + short_name;
    return std::string(verb) + short_name;
}

// The focused ref's full name as the "ref" argument spells it: the stash is "refs/stash", an
// unclassified name stands for itself.
std::string full_name_of(const ostrel::owning_parsed_ref& ref) {
    // The spelling has to match the argument exactly, because is_focused compares the two as plain
    // strings. A stash ref named "x" becomes "refs/stash/x".
    if (ref.kind == ostrel::ref_kind::stash)
        return ref.name.empty() ? "refs/stash" : "refs/stash/" + ref.name;
    if (ref.kind == ostrel::ref_kind::other)
        return ref.name;
    return ref.full_name();
}

bool has_tip(const std::vector<page_ref>& refs, const ostrel::object_id& commit) {
    for (const page_ref& ref : refs)
        if (ref.id == commit)
            return true;
    return false;
}

// Not the opposite of has_tip: with one ref on the commit and one elsewhere both are true, and
// with an empty list both are false.
bool has_other_tip(const std::vector<page_ref>& refs, const ostrel::object_id& commit) {
    for (const page_ref& ref : refs)
        if (ref.id != commit)
            return true;
    return false;
}

} // namespace

std::unique_ptr<command_input_handler>
ref_visibility_command::input_in_context(const value& args, const context_variable_map& context) {
    std::string ref;
    // What counts is whether the argument can be read, not its text: one that reads as empty opens
    // no picker, and the run methods that take a ref then post nothing.
    if (read_ref(args, context, ref))
        return nullptr;
    return std::make_unique<select_ref_input_handler>(page_, "ref");
}

bool ref_visibility_command::read_ref(const value& args, const context_variable_map& context,
                                      std::string& out) const {
    return find_expanded_string(args, context, "ref", out);
}

// Looks at the full lists rather than the shown ones, so it stays true when all branches are
// hidden. Tags and stashes do not count.
bool ref_visibility_command::has_branches() const {
    return !page_->refs().local_branches.empty() || !page_->refs().remote_branches.empty();
}

bool ref_visibility_command::is_focused(const std::string& full_name) const {
    // Without a focused ref the answer is false before anything is dereferenced. A short name such
    // as "main" does not match "refs/heads/main".
    return page_->refs().solo_ref && full_name_of(*page_->refs().solo_ref) == full_name;
}

const char* set_ref_hidden_command::caption_in_context(const value& args, const context_variable_map& context,
                                                       inline_buffer* buffer) const {
    const std::string ref = expanded_text(args, context, "ref");
    return write_caption(ref_caption(hide_ ? "Hide " : "Show ", "Branches in ", ref), buffer);
}

void set_ref_hidden_command::run(const value& args, const context_variable_map& context) {
    std::string ref;
    if (!read_ref(args, context, ref) || ref.empty())
        return;
    // Hiding and showing share one message, and hide_ gives the direction.
    post(browse_messages::set_ref_hidden{parsed(ref), hide_});
}

bool set_ref_hidden_command::is_visible_in_context(const value& args,
                                                   const context_variable_map& context) const {
    std::string ref;
    // Without a ref the command is offered as soon as there is a branch to pick.
    if (!read_ref(args, context, ref))
        return has_branches();
    // For one ref exactly one of the pair is visible. If the ref is excluded, true != false shows
    // "show_ref" and true != true drops "hide_ref"; if it is not excluded, it is the other way
    // round.
    return page_->refs().is_ref_excluded(parsed(ref)) != hide_;
}

const char* hide_all_refs_except_command::caption_in_context(const value& args,
                                                             const context_variable_map& context,
                                                             inline_buffer* buffer) const {
    const std::string ref = expanded_text(args, context, "ref");
    // The folder words differ from those of hide_ref, so that a folder reads "Hide All Branches
    // Except in feature/".
    return write_caption(ref_caption("Hide All Branches Except ", "in ", ref), buffer);
}

void hide_all_refs_except_command::run(const value& args, const context_variable_map& context) {
    std::string ref;
    if (!read_ref(args, context, ref) || ref.empty())
        return;
    post(browse_messages::hide_all_refs_except{parsed(ref)});
}

bool hide_all_refs_except_command::is_visible_in_context(const value& args,
                                                         const context_variable_map& context) const {
    std::string ref;
    // The ref that is focused already is not offered again. A ref that cannot be read skips this
    // test, leaving the choice to has_branches.
    if (read_ref(args, context, ref) && is_focused(ref))
        return false;
    return has_branches();
}

const char* toggle_focus_ref_command::caption_in_context(const value& args,
                                                         const context_variable_map& context,
                                                         inline_buffer* buffer) const {
    const std::string ref = expanded_text(args, context, "ref");
    // The same test as in run, so the caption tells which of the two messages would be posted.
    if (is_focused(ref))
        return write_caption("Show All Branches", buffer);
    return write_caption(ref_caption("Hide All Branches Except ", "in ", ref), buffer);
}

void toggle_focus_ref_command::run(const value& args, const context_variable_map& context) {
    std::string ref;
    if (!read_ref(args, context, ref) || ref.empty())
        return;
    // The focus is read from the page at the time of the run and not remembered by the command, so
    // a second run undoes the first once the page has taken up the new focus.
    if (is_focused(ref))
        post(browse_messages::show_all_refs{});
    else
        post(browse_messages::hide_all_refs_except{parsed(ref)});
}

bool toggle_focus_ref_command::is_visible_in_context(const value&, const context_variable_map&) const {
    // The arguments play no part, since there is something to do both for a focused ref and for
    // another one.
    return has_branches();
}

const char* show_all_refs_command::caption(const value&, inline_buffer* buffer) const {
    return write_caption("Show All Hidden Branches", buffer);
}

void show_all_refs_command::run(const value&, const context_variable_map&) {
    post(browse_messages::show_all_refs{});
}

bool show_all_refs_command::is_visible_in_context(const value& args, const context_variable_map&) const {
    // The ref's text is not used, just its presence: with one the command appears when something
    // is excluded, without one it appears whenever there are branches, hidden or not.
    if (find_plain_string(args, "ref"))
        return page_->refs().has_excluded_refs();
    return has_branches();
}

std::string sole_visible_branch_at(const browse_refs_state& page, const ostrel::object_id& commit) {
    // The count and the last name are shared by both walks, so a local and a remote branch on the
    // same commit make two and give an empty result.
    int count = 0;
    std::string last;
    const auto walk = [&](const std::vector<page_ref>& refs, ostrel::ref_kind kind) {
        for (const page_ref& ref : refs) {
            // Two matches already settle that there is no sole branch, so the rest of this list
            // and the second walk are cut short.
            if (count >= 2)
                return;
            // The exclusion is tested here as well as by taking the shown lists. The kind comes
            // from the list being walked, so a local and a remote branch of the same name are told
            // apart.
            if (ref.id == commit && !page.is_ref_excluded({kind, ref.name})) {
                ++count;
                last = ref.name;
            }
        }
    };
    walk(page.shown_local_branches, ostrel::ref_kind::local_branch);
    walk(page.shown_remote_branches, ostrel::ref_kind::remote_branch);
    return count == 1 ? last : std::string();
}

const char* commit_refs_command::caption_in_context(const value& args, const context_variable_map& context,
                                                    inline_buffer* buffer) const {
    // With exactly one visible branch on the commit the caption names it, as in "Hide main"; with
    // none or several it speaks of the branches on the commit.
    const std::string sole = sole_visible_branch_at(*page_, expanded_id(args, context, "commit"));
    if (except_)
        return write_caption(sole.empty() ? "Hide All Branches Except Branches on Commit"
                                          : "Hide All Branches Except " + sole,
                             buffer);
    return write_caption(sole.empty() ? "Hide All Branches on Commit" : "Hide " + sole, buffer);
}

void commit_refs_command::run(const value& args, const context_variable_map& context) {
    const ostrel::object_id commit = expanded_id(args, context, "commit");
    // A zero id names no commit, so nothing is posted for it.
    if (ostrel::object_id_is_zero(commit))
        return;
    if (except_)
        post(browse_messages::hide_all_refs_except_commit_refs{commit});
    else
        post(browse_messages::hide_commit_refs{commit});
}

bool commit_refs_command::is_visible_in_context(const value& args,
                                                const context_variable_map& context) const {
    const ostrel::object_id commit = expanded_id(args, context, "commit");
    // Hiding needs a branch on the commit in the shown lists; if its branches appear just in the
    // full lists, the command is not offered.
    if (!except_)
        return has_tip(page_->refs().shown_local_branches, commit) ||
               has_tip(page_->refs().shown_remote_branches, commit);
    // Here the full lists are searched, so a commit whose branches are all hidden still qualifies.
    if (!has_tip(page_->refs().local_branches, commit) && !has_tip(page_->refs().remote_branches, commit))
        return false;
    // There must also be a shown branch elsewhere to hide. With main on A and dev on B both shown,
    // the command is offered for A; with main alone in the shown lists it is not.
    return has_other_tip(page_->refs().shown_local_branches, commit) ||
           has_other_tip(page_->refs().shown_remote_branches, commit);
}

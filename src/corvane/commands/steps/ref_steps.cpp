// The ref, branch and tag steps.
#include "corvane/commands/steps/ref_steps.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/ref_names.h"

#include <utility>

// Lists branches and tags for the palette and turns a picked row, a typed text or a preset name
// into the value a command receives. The general ref step adds local branches, remote branches and
// tags in that order and keeps running counts, from which item_value tells a row's group by its
// index; items therefore has to run first. The branch step reuses that listing without tags, while
// the tag step has its own, with a preview read from the graph.
item_kind local_branch_item_kind() {
    return {14, 'L', "Local Branch"};
}

item_kind remote_branch_item_kind() {
    return {15, 'R', "Remote Branch"};
}

item_kind tag_item_kind() {
    return {11, 'T', "Tag"};
}

select_ref_input_handler::select_ref_input_handler(std::optional<command_reads> page, std::string name,
                                                   std::string preselect)
    : page_(page), name_(std::move(name)), preselect_(std::move(preselect)) {}

int32_t select_ref_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.caption = skip_tags ? "Branch Name" : "Branch or Tag Name";
    // Kinds depend on the two branch groups alone: leaving out tags does not hide them.
    const bool with_kinds = !skip_local && !skip_remote;
    if (with_kinds)
        out.kinds.show = true;

    std::string wanted_name = preselect_;
    // With nothing preselected, the branch HEAD points to is marked. A detached HEAD is not
    // symbolic, so the wanted name stays empty.
    if (wanted_name.empty() && page_->repository().head_ref.symbolic)
        wanted_name = page_->repository().head_ref.target;
    const ostrel::parsed_ref wanted = ostrel::parse_ref(substring(wanted_name));

    const auto add_group = [&](const std::vector<page_ref>& refs, ostrel::ref_kind kind,
                               const item_kind& shown) {
        for (const page_ref& ref : refs) {
            if (is_excluded(kind, ref))
                continue;
            // The kind is compared as well as the name, so a branch and a tag both called "v1" are
            // told apart.
            if (wanted.kind == kind && wanted.name == substring(ref.name))
                out.selected = static_cast<int32_t>(out.items.size());
            out.items.push_back({ref.name, {}});
            // Pushed together with the item, so that kinds and items share their indexes.
            if (with_kinds)
                out.kinds.kinds.push_back(shown);
        }
    };
    const size_t first = out.items.size();
    if (!skip_local)
        add_group(page_->refs().local_branches, ostrel::ref_kind::local_branch, local_branch_item_kind());
    // Counted after the excluded refs are dropped, so the bounds fit the rows shown. With 3 local
    // and 2 remote branches the counts become 3 and 5: row 4 is a remote branch and row 5 the
    // first tag. A skipped group adds nothing.
    local_count_ = static_cast<int32_t>(out.items.size() - first);
    if (!skip_remote)
        add_group(page_->refs().remote_branches, ostrel::ref_kind::remote_branch, remote_branch_item_kind());
    local_and_remote_count_ = static_cast<int32_t>(out.items.size() - first);
    if (!skip_tags)
        add_group(page_->refs().tags, ostrel::ref_kind::tag, tag_item_kind());
    if (prefill && !wanted.name.empty())
        out.text = wanted.name.to_string();
    return 1;
}

value select_ref_input_handler::item_value(int32_t index, const std::string& text) {
    if (index < local_count_)
        return value("refs/heads/" + text);
    if (index >= local_and_remote_count_)
        return value("refs/tags/" + text);
    return value("refs/remotes/" + text);
}

namespace {

// Typed text is taken as it stands, with no "refs/" prefix added, and only when no row is shown;
// in other cases the value is null.
value unlisted_text(bool wanted, const std::string& text, bool rows_shown) {
    return wanted && !rows_shown && !text.empty() ? value(text) : value();
}

} // namespace

value select_ref_input_handler::typed_value(const std::string& text, bool rows_shown) {
    return unlisted_text(typed_when_unlisted, text, rows_shown);
}

value select_ref_input_handler::initial_value(const value&, const context_variable_map&) {
    // Only an explicit preselection is entered; HEAD's branch, which items marks as a fallback, is
    // not.
    if (!prefill || preselect_.empty())
        return value();
    const ostrel::owning_parsed_ref ref = resolve_ref_name(*page_, preselect_);
    // Local branches and refs of kind other go in by their name, remote branches and tags by their
    // full name.
    if (ref.kind == ostrel::ref_kind::local_branch || ref.kind == ostrel::ref_kind::other)
        return value(ref.name);
    return value(ref.full_name());
}

select_branch_input_handler::select_branch_input_handler(std::optional<command_reads> page, std::string name,
                                                         std::string preselect)
    : select_ref_input_handler(page, std::move(name), std::move(preselect)) {
    // item_value below has no range for tags and takes each row past the local branches as a
    // remote one, so tags must stay out of the list.
    skip_tags = true;
}

value select_branch_input_handler::item_value(int32_t index, const std::string& text) {
    // A local branch is stored by its short name, "main", where the base class would store
    // "refs/heads/main".
    if (index < local_count_)
        return value(text);
    return value("refs/remotes/" + text);
}

int32_t select_tag_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.caption = "Tag Name";
    for (const page_ref& tag : page_->refs().tags)
        out.items.push_back({tag.name, {}});
    return 1;
}

input_preview select_tag_input_handler::preview_in_context(const value&, const context_variable_map&,
                                                           const value& entry) {
    if (!entry.is_string())
        return {};
    const std::string& name = entry.string_value();
    bool known = false;
    // The page's own list is searched first, so a name still being typed does not take the graph's
    // lock.
    for (const page_ref& tag : page_->refs().tags)
        known = known || tag.name == name;
    if (!known)
        return {};
    // Held until the return, because tag and commit point to records found in the graph.
    const locked_graph graph = page_->mode().lock_graph();
    const tag_record* tag = graph.find_tag(substring(name));
    if (!tag || !tag->loaded || ostrel::object_id_is_zero(tag->target))
        return {};
    const commit_summary* commit = graph.find_commit(tag->target);
    if (!commit || !commit->is_loaded())
        return {};
    // A missing or empty subject falls back to the commit's id.
    if (commit->subject && *commit->subject)
        return {"Tag points to commit \"" + std::string(commit->subject) + "\"", true};
    return {"Tag points to commit " + ostrel::to_hex(commit->id), true};
}

value select_tag_input_handler::typed_value(const std::string& text, bool rows_shown) {
    return unlisted_text(typed_when_unlisted, text, rows_shown);
}

value select_tag_input_handler::item_value(int32_t, const std::string& text) {
    return value("refs/tags/" + text);
}

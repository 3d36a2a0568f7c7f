// The browse page's update for ref visibility, the refs filter and the location tree.
#include "corvane/browse/handlers/ref_visibility_updates.h"

#include "corvane/browse/effects/effect_builders.h"
#include "corvane/browse/model/browse_page.h"

namespace {

// The local branches at the commit, then the remote branches at it; tags are left alone.
std::vector<ostrel::owning_parsed_ref> branches_at(const browse_refs_state& page,
                                                   const ostrel::object_id& commit) {
    // The entries own their names, so the list does not depend on the page's ref lists once it is
    // built. Two local branches and one remote branch at the commit give three entries with the
    // local ones first; a commit without branches gives an empty list.
    std::vector<ostrel::owning_parsed_ref> out;
    for (const page_ref& ref : page.local_branches)
        if (ref.id == commit)
            out.push_back({ostrel::ref_kind::local_branch, ref.name});
    for (const page_ref& ref : page.remote_branches)
        if (ref.id == commit)
            out.push_back({ostrel::ref_kind::remote_branch, ref.name});
    return out;
}

} // namespace

void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::toggle_refs_filter&) {
    // The flag flips before the refs are filtered again, so the new pass sees the new visibility.
    // Focus is requested only on opening, as a follow-up message with its own handler.
    page.refs_filter_visible = !page.refs_filter_visible;
    page.refilter_refs(call.changes, row_animation::none);
    if (page.refs_filter_visible)
        call.follow_up(browse_messages::focus_refs_filter{});
}

void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::focus_refs_filter&) {
    // The filter may be hidden by the time this message is handled, and then there is no control
    // to focus.
    if (!page.refs_filter_visible)
        return;
    // Covers the whole text: a filter of "main" gives 0 to 4, and an empty one gives 0 to 0.
    const text_selection_range all{0, static_cast<int64_t>(page.refs_filter.size())};
    call.emit(app_effect{make_focus_and_select_effect(page_control::locations_filter, {all})});
}

void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::set_refs_filter& message) {
    // The text is moved out, so message.text must not be read after this line. The new filter has
    // to be in place before the refs are filtered.
    page.refs_filter = std::move(message.text);
    page.refilter_refs(call.changes, row_animation::none);
}

void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::set_ref_hidden& message) {
    // One message serves both directions, as message.hidden says whether the single ref is hidden
    // or shown.
    set_refs_excluded(page, {message.ref}, message.hidden, call.changes);
}

void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::hide_commit_refs& message) {
    set_refs_excluded(page, branches_at(page.refs(), message.commit), true, call.changes);
}

void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::hide_all_refs_except& message) {
    set_refs_excluded_except(page, {message.ref}, call.changes);
}

void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::hide_all_refs_except_commit_refs& message) {
    // The commit's local and remote branches are the exceptions here; a tag at the commit is not
    // among them.
    set_refs_excluded_except(page, branches_at(page.refs(), message.commit), call.changes);
}

void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::show_all_refs&) {
    // Exclusions are held both as exact refs and as prefixes. Both sets must be emptied before the
    // relayout, or a ref under an excluded prefix would stay hidden.
    page.refs().excluded_refs.clear();
    page.refs().excluded_ref_prefixes.clear();
    relayout_history_keeping_selection(page, call.changes);
}

void handle_message(browse_refs_state& page, const browse_page_update_call&,
                    browse_messages::set_ref_expanded& message) {
    // Erasing leaves the name with no entry at all, which is a different state from an entry that
    // holds false.
    if (message.erase)
        page.expanded_refs.erase(message.name);
    else
        page.expanded_refs.insert(message.name, message.expanded);
}

// Clicks, expansion and menus of the Locations tree's rows.
#include "corvane/views/sidebar/location_actions.h"

#include "core/concurrency/locks.h"
#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/browse_page_message_builders.h"
#include "corvane/views/sidebar/location_rows.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/menu_parse.h"
#include "text/builders/menus/menu_expansion.h"
#include "ui/resources/values/load_value_operation.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shift, Ctrl, Alt, Super and the bit after it.
constexpr uint32_t click_modifiers = 0x3e0;

// Accepts the left button with none of the masked modifiers held and a click count other than
// zero. Modifier bits outside the mask do not matter: 0x20 is refused, while 0x400 passes. Double
// clicks pass too, so callers that treat them differently test the count afterwards.
bool plain_click(const px_mouse_button_event_t& event) {
    return event.button == px_button_left && (event.modifiers & click_modifiers) == 0 &&
           event.click_count != 0;
}

// Linear search by exact name. The result points into refs, so it is valid only while that vector
// is unchanged; null means no such ref.
const page_ref* find_ref(const std::vector<page_ref>& refs, const std::string& name) {
    const auto found =
        std::find_if(refs.begin(), refs.end(), [&](const page_ref& r) { return r.name == name; });
    return found == refs.end() ? nullptr : &*found;
}

// Shows a hidden ref again, then takes the history to its commit.
void unhide_and_navigate(const browse_refs_state& page, ostrel::ref_kind kind, const std::string& name,
                         const ostrel::object_id& commit, const browse_page_post& post) {
    ostrel::owning_parsed_ref ref{kind, name};
    // The unhide is posted before the navigation, so that the ref is visible again by the time the
    // history goes to its commit. A ref that is not excluded posts only the navigation.
    if (page.is_ref_excluded(ref))
        post(browse_messages::set_ref_hidden{std::move(ref), false});
    post(browse_messages::navigate_to_commit{commit});
}

// A whole hidden group is shown again first.
void unhide_group(const browse_refs_state& page, ostrel::ref_kind kind, const browse_page_post& post) {
    // An empty name with a kind stands for every ref of that kind, the same form the headings use
    // for their visibility button.
    ostrel::owning_parsed_ref group{kind, ""};
    if (page.is_ref_prefix_excluded(group))
        post(browse_messages::set_ref_hidden{std::move(group), false});
}

bool local_branch_clicked(const location_reads& page, const std::string& name,
                          const px_mouse_button_event_t& event, const browse_page_post& post) {
    const page_ref* branch = find_ref(page.refs.local_branches, name);
    if (!branch || !plain_click(event))
        return false;
    // Only a count of exactly 2 checks out; a single click, or a count of 3 or more, navigates
    // instead.
    if (event.click_count == 2) {
        git_command checkout{checkout_payload{name}};
        // A non-zero revert_head means that a revert is in progress and would be lost by the
        // checkout, so the command is wrapped in a confirmation. Otherwise it is posted directly.
        if (!ostrel::object_id_is_zero(page.repository.revert_head))
            post(make_confirm_git_command_message(
                "This will abort the in-progress revert and clear the revert "
                "message.\n\nAre you sure you want to continue?",
                "Confirm Checkout Branch", "Checkout Branch", std::move(checkout)));
        else
            post(make_git_command_message(std::move(checkout)));
        return true;
    }
    unhide_and_navigate(page.refs, ostrel::ref_kind::local_branch, name, branch->id, post);
    return true;
}

bool remote_branch_clicked(const browse_refs_state& page, const std::string& name,
                           const px_mouse_button_event_t& event, const browse_page_post& post) {
    const page_ref* branch = find_ref(page.remote_branches, name);
    if (!branch || !plain_click(event))
        return false;
    if (event.click_count == 2) {
        // The local name is what follows the first slash: "origin/feat/login" gives "feat/login".
        // A name without a slash is used whole.
        const size_t slash = name.find('/');
        std::string local = slash == std::string::npos ? name : name.substr(slash + 1);
        // An existing local branch of that name is checked out without a question; only creating
        // one needs confirmation.
        if (find_ref(page.local_branches, local)) {
            post(make_git_command_message(git_command{checkout_payload{std::move(local)}}));
        } else {
            // The message is completed first, because local is moved into the payload below.
            std::string message =
                "No local branch exists for " + name + ". Create local branch " + local + "?";
            post(make_confirm_git_command_message(
                std::move(message), "Confirm Create Local Branch", "Create Local Branch",
                git_command{create_branch_payload{std::move(local), name}}));
        }
        return true;
    }
    unhide_and_navigate(page, ostrel::ref_kind::remote_branch, name, branch->id, post);
    return true;
}

bool tag_clicked(const location_reads& page, const std::string& name, const px_mouse_button_event_t& event,
                 const browse_page_post& post) {
    if (!plain_click(event))
        return false;
    // The graph lock is held by a temporary and ends with this statement, so nothing is posted
    // while it is held.
    const ostrel::object_id commit = page.mode.lock_graph().resolve_tag(substring(name));
    // Tags are shown again as a whole group and not one by one, which matches the rows: only the
    // Tags heading has a visibility button.
    unhide_group(page.refs, ostrel::ref_kind::tag, post);
    post(browse_messages::navigate_to_commit{commit});
    return true;
}

} // namespace

bool location_row_clicked(const location_rows& rows, int32_t row, const px_mouse_button_event_t& event,
                          const browse_page_post& post) {
    const location_reads& page = rows.page();
    const location_place at = rows.place(row);
    // A negative index marks a section heading. Headings and folders return false, which leaves
    // the click unclaimed here.
    if (!at.valid || at.index < 0)
        return false;
    if (const location_node* node = rows.node(at)) {
        if (node->folder)
            return false;
        switch (at.section) {
        case location_section::branches:
            return local_branch_clicked(page, node->key, event, post);
        case location_section::remotes:
            // A node without a parent in this section is the remote itself and not one of its
            // branches, so it has no commit to go to.
            return node->parent >= 0 && remote_branch_clicked(page.refs, node->key, event, post);
        case location_section::tags:
            return tag_clicked(page, node->key, event, post);
        case location_section::stashes:
        case location_section::submodules:
            return false; // no ref tree: node() finds none
        }
    }
    if (at.section == location_section::stashes) {
        unhide_group(page.refs, ostrel::ref_kind::stash, post);
        if (!plain_click(event))
            return false;
        // The row's index is not a position in the stash list; stash_entry translates it.
        // Submodules below use their index directly.
        post(browse_messages::navigate_to_commit{page.refs.stashes[rows.stash_entry(at.index)].new_id});
        return true;
    }
    // Only submodule rows get this far. A single click on one is not claimed; just the double
    // click opens it.
    if (plain_click(event) && event.click_count == 2) {
        post(browse_messages::open_submodule{page.refs.submodules[static_cast<size_t>(at.index)].path});
        return true;
    }
    return false;
}

void location_row_expanded(const location_rows& rows, int32_t row, bool expanded,
                           const browse_page_post& post) {
    // The tree also reports the expansions it makes from the stored states when it is made.
    if (expanded == rows.initially_expanded(row))
        return;
    // Row 0 is the only row open by default. Collapsing it gives expanded false against a default
    // of true, so the state is stored; opening it again matches the default and the entry is
    // erased. For any other row it is the other way round.
    const bool by_default = row == 0;
    post(browse_messages::set_ref_expanded{rows.expansion_key(row), expanded == by_default, expanded});
}

const char* location_menu_name(const location_rows& rows, int32_t row) {
    const location_place at = rows.place(row);
    if (!at.valid)
        return nullptr;
    // Indexed by the section's numeric value, so the order must follow location_section.
    static const char* const headings[location_section_count] = {
        "Branch Section.velvane-menu", "Remote Section.velvane-menu", "Tag Section.velvane-menu",
        "Stash Section.velvane-menu", "Submodule Section.velvane-menu"};
    if (at.index < 0)
        return headings[static_cast<size_t>(at.section)];
    // Null for stashes and submodules, so only the cases for branches, remotes and tags may
    // dereference it.
    const location_node* node = rows.node(at);
    switch (at.section) {
    case location_section::branches:
        return node->folder ? "Branch Folder.velvane-menu" : "Branch.velvane-menu";
    case location_section::remotes:
        if (node->parent < 0)
            return "Remote.velvane-menu";
        return node->folder ? "Remote Branch Folder.velvane-menu" : "Remote Branch.velvane-menu";
    case location_section::tags:
        return node->folder ? nullptr : "Tag.velvane-menu";
    case location_section::stashes:
        return "Stash.velvane-menu";
    case location_section::submodules:
        return "Submodule.velvane-menu";
    }
    return nullptr;
}

void location_row_menu(const location_rows& rows, int32_t row, resource_loader* menus, menu_item_t& root,
                       memory_arena& arena) {
    // Without a menu name root is left exactly as it came in.
    const char* name = location_menu_name(rows, row);
    if (!name)
        return;
    // The row's own context variables reach its commands when they run; the menu is read as written.
    value merged;
    load_resource_values(name, menus, merged);
    for (menu_item_t& item : load_menu(merged, arena).children)
        root.children.push_back(std::move(item));
    const location_place at = rows.place(row);
    if (at.section != location_section::tags || at.index < 0)
        return;
    // The node exists here: headings were turned away just above, and tag folders left earlier
    // because they have no menu name.
    const std::string tag = rows.node(at)->key;
    std::vector<menu_item_t> remote_items;
    // The menu file is loaded once for each remote, so that its entries carry that remote's name.
    // For a tag v1.0 the ref is refs/tags/v1.0.
    for (const std::string& remote : rows.page().refs.remotes)
        for (menu_item_t& item : load_expanded_menu_items(
                 menus, "Remote Tag.velvane-menu", {{"ref", "refs/tags/" + tag}, {"remote", remote}}, arena))
            remote_items.push_back(std::move(item));
    // This counts items and not remotes: one remote whose menu file yields two items also gets the
    // submenu. With no remotes nothing is added.
    if (remote_items.size() < 2) {
        for (menu_item_t& item : remote_items)
            root.children.push_back(std::move(item));
        return;
    }
    menu_item_t group;
    // The joined caption is a temporary string, so it is copied into the arena, which must outlive
    // the menu that points to it.
    group.caption = arena.copy_c_str("Delete " + tag + " from remote");
    group.children = std::move(remote_items);
    root.children.push_back(std::move(group));
}

// The history row's context menu: the commit's entries trimmed for the commit and one group per
// ref at the commit, each from its own menu resource filled with that ref's values.
#include "corvane/page_render/menus/history_context_menu.h"

#include "core/concurrency/locks.h"
#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "corvane/browse/model/browse_page.h"
#include "ostrel/config/config.h"
#include "ostrel/refs/refs.h"
#include "platform/menu/menu_item.h"
#include "text/builders/menus/menu_captions.h"
#include "text/builders/menus/menu_expansion.h"
#include "ui/resources/values/load_value_operation.h"
#include "ui/resources/values/menu_items.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Fills the context menu of one history row. The commit's own entries, already in root, are
// trimmed and expanded first and then set aside; one group per branch, stash and tag at the commit
// is loaded from its menu resource and added, and the commit's entries follow after a separator,
// with the visibility entries last. The order matters: trimming and expanding root while it holds
// nothing but the commit's entries keeps both away from the ref groups. Captions and commands
// built here are copied into the caller's arena, which must outlive the menu.
bool starts_with_any(const char* command, std::initializer_list<std::string_view> prefixes) {
    const std::string_view text(command ? command : "");
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; });
}

// Removes, at every depth, the items whose command begins with one of the prefixes.
void remove_items(menu_item_t& item, std::initializer_list<std::string_view> prefixes) {
    if (prefixes.size() == 0)
        return;
    // Commands are matched by their beginning because arguments may follow the name. A null
    // command counts as empty text and matches none of the prefixes used here. Erasing comes
    // before the descent, so the children of a removed item are not visited.
    std::erase_if(item.children,
                  [&](const menu_item_t& child) { return starts_with_any(child.command, prefixes); });
    for (menu_item_t& child : item.children)
        remove_items(child, prefixes);
}

menu_item_t separator() {
    menu_item_t item;
    item.caption = "-";
    return item;
}

void append(std::vector<menu_item_t>& target, std::vector<menu_item_t>&& items) {
    for (menu_item_t& item : items)
        target.push_back(std::move(item));
}

// More than two refs at the commit: each ref's items go into a submenu; otherwise they stand in
// the root after a separator.
void add_group(size_t ref_count, menu_item_t& root, memory_arena& arena, const std::string& caption,
               std::vector<menu_item_t>&& items) {
    if (ref_count > 2) {
        menu_item_t group;
        // The caption may be a temporary string, such as "Tag " + tag, so the item needs a copy
        // that lives in the arena.
        group.caption = arena.copy_c_str(caption);
        group.children = std::move(items);
        root.children.push_back(std::move(group));
        return;
    }
    root.children.push_back(separator());
    append(root.children, std::move(items));
}

std::string trim_message(const std::string& message) {
    const char* blanks = "\n\r \t";
    const size_t first = message.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // The last position is always found, since first already is. For "\n fix\n" first is 2 and the
    // last is 4, which gives 3 characters: "fix".
    return message.substr(first, message.find_last_not_of(blanks) - first + 1);
}

// The short name of HEAD's ref, or the 40 digits of a detached HEAD's commit.
std::string head_name(const browse_repository_state& page) {
    if (page.head_ref.symbolic)
        return ostrel::parse_ref(substring(page.head_ref.target)).name.to_string();
    return ostrel::to_hex(page.head);
}

std::string configured_remote(const browse_location_state& page, const std::string& branch) {
    // Stays empty without a repository configuration, so the lookup of tracked branches then finds
    // no remote name to join.
    std::string remote;
    if (page.repository_config)
        page.repository_config->get_string_copy("branch." + branch + ".remote", &remote);
    return remote;
}

// The JSON arguments of every command at any depth expanded as expand_menu_value does.
void expand_commands(menu_item_t& item, const context_variable_map& variables, memory_arena& arena) {
    const std::string_view command(item.command ? item.command : "");
    const size_t blank = command.find(' ');
    // Commands without arguments or without a '$' have nothing to expand and keep their exact
    // text.
    if (blank != std::string_view::npos && command.find('$') != std::string_view::npos) {
        // Values are put into the parsed document and not into the raw text, so a quote or
        // backslash in a commit message is escaped on writing and cannot break the JSON. Arguments
        // that do not parse leave the command as it was.
        json_parse_result parsed = parse_json(substring(command.substr(blank + 1)));
        if (parsed.ok()) {
            expand_menu_value(parsed.document, variables);
            inline_buffer text;
            // Keeps the command's name together with the blank after it, so the new JSON can
            // follow directly.
            text.append(substring(command.substr(0, blank + 1)));
            parsed.document.write_json(text);
            item.command = arena.copy_c_str(text.view());
        }
    }
    for (menu_item_t& child : item.children)
        expand_commands(child, variables, arena);
}

} // namespace

void history_context_menu(history_menu_reads page, int32_t row, resource_loader* resources, menu_item_t& root,
                          memory_arena& arena) {
    const std::vector<commit_summary*>& rows = shown_rows(page);
    // Takes a row of the model, not of the table. Outside the list, or without a commit record,
    // the menu is left empty instead of showing entries with nothing to act on.
    if (row < 0 || static_cast<size_t>(row) >= rows.size() || !rows[static_cast<size_t>(row)]) {
        root.children.clear();
        return;
    }
    const ostrel::object_id commit = rows[static_cast<size_t>(row)]->id;
    const browse_refs_state& refs = page.refs();

    std::vector<const page_ref*> locals;
    std::vector<const page_ref*> remotes;
    for (const page_ref& ref : refs.local_branches)
        if (ref.id == commit)
            locals.push_back(&ref);
    for (const page_ref& ref : refs.remote_branches)
        if (ref.id == commit)
            remotes.push_back(&ref);
    const size_t branch_count = locals.size() + remotes.size();
    const bool refs_hidden = refs.has_excluded_refs();
    if (branch_count != 0)
        remove_items(root, {"rebase_branch"});
    // The entry that shows all refs stays only while some are hidden.
    if (!refs_hidden)
        remove_items(root, {"show_all_refs"});

    const std::string head = head_name(page);
    // For a detached HEAD "head" holds the commit's digits but "head_ref" the word HEAD; on a
    // branch both hold the short name.
    context_variable_map commit_variables{
        {"commit", ostrel::to_hex(commit)},
        {"short_commit", ostrel::to_short_hex(commit)},
        {"head", head},
        {"head_ref", page.repository().head_ref.symbolic ? head : std::string("HEAD")},
    };
    // The message of the clicked commit, never the selected one: a command that reads both
    // "$commit" and "$commit_message" must see one commit. The commit's own entries get the
    // values now, so that the page's variables (which follow the selection) cannot stand in
    // when the command runs; an unloaded message is empty rather than another commit's.
    const ::commit* loaded = page.delivered().find_loaded_commit(commit);
    commit_variables["commit_message"] = loaded ? trim_message(loaded->message) : std::string();
    expand_menu_captions(commit_variables, root, arena);
    expand_commands(root, commit_variables, arena);

    // Set aside so that the ref groups come first in the menu; the entries return near the end.
    // The clear gives the moved-from list a known empty state before groups are added.
    std::vector<menu_item_t> own = std::move(root.children);
    root.children.clear();

    std::vector<std::string> tags;
    {
        // Tag names are copied so that the lock is released before the menu resources are loaded.
        const locked_graph graph = page.mode().lock_graph();
        for (const tag_record* tag : graph.tags_pointing_at(commit))
            tags.push_back(tag->name.to_string());
    }
    std::vector<size_t> stashes;
    for (size_t i = 0; i < refs.stashes.size(); ++i)
        if (refs.stashes[i].new_id == commit)
            stashes.push_back(i);
    // Counts refs of every kind together and before the first group is added, so all groups get
    // the same layout. One branch and two tags make three, and each goes into a submenu.
    const size_t ref_count = tags.size() + branch_count + stashes.size();

    for (const page_ref* branch : locals) {
        std::vector<menu_item_t> items = load_expanded_menu_items(
            resources, "Branch.velvane-menu",
            {{"branch", branch->name}, {"ref", "refs/heads/" + branch->name}, {"head", head}}, arena);
        menu_item_t holder;
        // remove_items works on the children of an item, so the loaded list needs a temporary
        // parent.
        holder.children = std::move(items);
        remove_items(holder, {"hide_ref", "hide_all_refs_except", "show_all_refs"});
        add_group(ref_count, root, arena, branch->name, std::move(holder.children));
    }

    for (const page_ref* remote_branch : remotes) {
        const std::string& name = remote_branch->name;
        menu_item_t holder;
        holder.children = load_expanded_menu_items(
            resources, "Remote Branch.velvane-menu",
            {{"branch", name}, {"ref", "refs/remotes/" + name}, {"head", head}}, arena);
        // A local branch main whose configured remote is origin gives "origin/main", which is
        // compared with the remote branch's name. Only local branches at this same commit are
        // looked at.
        const bool tracked_here = std::any_of(locals.begin(), locals.end(), [&](const page_ref* local) {
            return configured_remote(page, local->name) + "/" + local->name == name;
        });
        // Cuts at the first slash, so "origin/feature/x" gives "feature/x" and the branch's own
        // slashes survive.
        const size_t slash = name.find('/');
        const std::string after_remote = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        // When the name without its remote leads to the same commit as the remote branch, the
        // entry for checking out a local branch is dropped.
        if (refs.find_ref_commit(name) == refs.find_ref_commit(after_remote))
            remove_items(holder, {"checkout_local_branch"});
        remove_items(holder, {"checkout_branch", "hide_ref", "hide_all_refs_except", "show_all_refs"});
        if (tracked_here)
            remove_items(holder, {"rebase_branch", "merge_branch"});
        add_group(ref_count, root, arena, name, std::move(holder.children));
    }

    for (size_t i : stashes) {
        // Stash numbers count back from the end of the list: of three entries, index 2 is stash 0
        // and index 0 is stash 2.
        const std::string number = std::to_string(refs.stashes.size() - 1 - i);
        add_group(ref_count, root, arena, "Stash",
                  load_expanded_menu_items(resources, "Stash.velvane-menu", {{"stash", number}}, arena));
    }

    for (const std::string& tag : tags) {
        const std::string ref = "refs/tags/" + tag;
        std::vector<menu_item_t> items =
            load_expanded_menu_items(resources, "Tag.velvane-menu", {{"ref", ref}, {"tag_name", tag}}, arena);
        // Each remote's copy is expanded with its own values alone, so no value is expanded twice.
        std::vector<menu_item_t> deletions;
        for (const std::string& remote : refs.remotes)
            append(deletions, load_expanded_menu_items(resources, "Remote Tag.velvane-menu",
                                                       {{"ref", ref}, {"remote", remote}}, arena));
        // One remote's deletion, or none, stands directly among the tag's entries; from two
        // remotes on they share a submenu.
        if (deletions.size() < 2) {
            append(items, std::move(deletions));
        } else {
            menu_item_t group;
            group.caption = arena.copy_c_str("Delete " + tag + " from remote");
            group.children = std::move(deletions);
            items.push_back(std::move(group));
        }
        add_group(ref_count, root, arena, "Tag " + tag, std::move(items));
    }

    root.children.push_back(separator());
    append(root.children, std::move(own));
    root.children.push_back(separator());
    // Expanded with the clicked commit's values, the same map that filled its own entries above.
    append(root.children,
           load_expanded_menu_items(resources, "Commit Visibility.velvane-menu", commit_variables, arena));
}
